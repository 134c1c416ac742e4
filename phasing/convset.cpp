/*
 * Turns packed relationship lists and reflection records into the PhaseSetup work area from which
 * phasing starts. loadRelationships repacks the usable relationships into one word store and
 * indexes them by member; depacc reads one back as seen from a given reflection, and alfest adds
 * or subtracts its contribution to the alphas. convsetEstimate sets the order: fix nref, size the
 * arrays, load, estimate, eliminate weak reflections, choose the origin. The steps communicate
 * through the sign of mark and through nonzero weight and assigned values. With a partial
 * structure the run ends early with its own starting set.
 */
#include "phasing/convset.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "control/numeric.h"
#include "control/section.h"
#include "lists/symmetry.h"
#include "phasing/convset_work.h"
#include "phasing/partial.h"
#include "relations/emit.h"
#include "relations/seminv.h"

using zix::control::besrat;
using zix::control::programmingError;
using zix::control::unpk3;
using zix::platform::formatText;
using zix::platform::FVal;

namespace zix::phasing {

using detail::at;
using detail::dumpVectors;
using relations::emit;

namespace {

// 2^30, one bit above the highest field of a packed word, so plainWord can subtract it without
// touching the three packed values.
constexpr int kGroupFlag = 1073741824;

int plainWord(int w) { return w >= kGroupFlag ? w - kGroupFlag : w; }

// Rational approximation of the Bessel ratio I1(t)/I0(t), which turns a concentration into a
// weight; t = 2 gives 4.9614 / 7.1215 = 0.70.
double rationalBessel(double t) { return std::min(1.0, t * (t + 0.4807) / (t * t + 0.8636 * t + 1.3943)); }

int signOf(int v) { return v < 0 ? -1 : 1; }

bool contains(const std::vector<int>& v, int r) { return std::find(v.begin(), v.end(), r) != v.end(); }

// Gives the per-reflection vectors nref + 1 entries, so that reflection numbers index them
// directly. nref must have its final value by then; relstore, start and contrib are sized by
// loadRelationships instead.
void sizeArrays(PhaseSetup& s) {
    const size_t n = static_cast<size_t>(std::max(s.nref, 0)) + 1;
    s.iorde.assign(n, 0);
    s.alpha.assign(n, 0.0);
    s.psi.assign(n, 0.0);
    s.sumsq.assign(n, 0.0);
    s.phase.assign(n, 0.0);
    s.assigned.assign(n, 0.0);
    s.weight.assign(n, 0.0);
    s.code.assign(n, 0);
    s.ref.assign(n, 0);
    s.mark.assign(n, 0);
    s.state.assign(n, 0);
    s.cls.assign(n, 0);
    s.mapValue.assign(n, 1e20);
    s.e.assign(n, 0.0);
    s.hkl.assign(n, {0, 0, 0});
    s.pe.assign(n, 0.0);
    s.pep.assign(n, 0.0);
    s.pphi.assign(n, 0);
}

// Whether every member of a relationship lies among the reflections to phase.
bool membersInRange(std::initializer_list<int> members, int nref) {
    // The sign is part of the relationship and not of the position, so it is ignored; a member
    // field of 0 passes.
    for (int m : members)
        if (std::abs(m) > nref) return false;
    return true;
}

// The table of estimated alphas ("tabl").
struct AlphaTable {
    bool print = false;
    bool known = false;
    std::vector<FVal> items;
    int entries = 0;
    void add(const PhaseSetup& s, int r, std::vector<std::string>& lines) {
        items.push_back(r);
        for (int j = 0; j < 3; ++j) items.push_back(at(s.hkl, r)[static_cast<size_t>(j)]);
        // Integer division by 2000000 strips the super-index (when it is not negative) and leaves
        // E in hundredths.
        items.push_back(0.01 * (at(s.code, r) / 2000000));
        if (known) items.push_back(at(s.ref, r));
        items.push_back(at(s.alpha, r));
        if (++entries == (known ? 3 : 4)) flush(lines);
    }
    void flush(std::vector<std::string>& lines) {
        if (print && !items.empty())
            emit(lines, known ? "(3(I6,')',3I4,F6.2,I5,1X,F9.3))" : "(4(I4,')',3I4,F6.2,F6.1))", items);
        // The items are dropped even when printing is off, so the buffer stays at one row at most.
        items.clear();
        entries = 0;
    }
};

// One pass of the alpha estimate (mode 1 or 5) over every reflection.
double estimatePass(PhaseSetup& s, int mode, AlphaTable* table, std::vector<std::string>& lines) {
    // alfest adds into accAlpha and accPsi, which are cleared here for each reflection, and also
    // into sumsq, which is not cleared here. Weights stay fixed during the pass, so the order of
    // the reflections does not affect the alphas. The sum of the alphas is returned for the
    // elimination threshold.
    double sum = 0.0;
    for (int r = 1; r <= s.nref; ++r) {
        s.accAlpha = 0.0;
        s.accPsi = 0.0;
        alfest(s, mode, r);
        at(s.alpha, r) = std::fabs(s.accAlpha);
        at(s.psi, r) = std::fabs(s.accPsi);
        sum += at(s.alpha, r);
        if (table) table->add(s, r, lines);
    }
    if (table) table->flush(lines);
    return sum;
}

// Replaces the sums of squares by their roots in place, so it belongs once after an estimatePass
// and not before the sums are complete.
void rootSums(PhaseSetup& s) {
    s.sumRootSq = 0.0;
    s.sumPsi = 0.0;
    for (int r = 1; r <= s.nref; ++r) {
        at(s.sumsq, r) = std::sqrt(at(s.sumsq, r));
        s.sumRootSq += at(s.sumsq, r);
        s.sumPsi += at(s.psi, r);
    }
}

void jumpLine(const PhaseSetup& s, int error, const std::array<int, 3>& list, std::vector<std::string>& lines) {
    if (s.dir.printLevel >= 2)
        emit(lines, "(' jump=',I4,I6,I6,' igin=',3I8,10X,'  k  ',I8)",
             {error, s.origin.nfix, s.origin.norig, list[0], list[1], list[2], s.next});
}

// The user's origin reflections ("orig"): checked, then fixed.
bool userOrigin(PhaseSetup& s, ConvsetResult& res) {
    const PhaseDirectives& d = s.dir;
    // Too few user reflections end the run (fatal), whereas a set that orgfix rejects further down
    // gives a warning and the set-up goes on.
    if (d.norigin < s.origin.nfix) {
        res.status = -1;
        res.fatal = true;
        res.message = formatText("(' The number of reflections given in input',' is not sufficient to fix the origin.',"
                             "' the program is killed')",
                             {});
        return false;
    }
    if (d.printLevel >= 2)
        emit(res.lines, "(5X,'igin',3I6,'   ipigin',3I6)",
             {d.origR[0], d.origR[1], d.origR[2], d.origPhi[0], d.origPhi[1], d.origPhi[2]});
    const int nfix = s.origin.nfix;
    auto userChosen = [&](int r) {
        for (int j = 0; j < nfix; ++j)
            if (d.origR[static_cast<size_t>(j)] == r) return true;
        return false;
    };
    // Hides the unassigned reflections that the user did not choose from orgfix by negating their
    // marks. Reflections with an assigned phase are left out because the caller has already
    // negated those that carry a weight.
    for (int r = 1; r <= s.nref; ++r)
        if (at(s.assigned, r) == 0.0 && !userChosen(r)) at(s.mark, r) = -at(s.mark, r);
    std::array<int, 3> work{};
    for (int j = 0; j < nfix; ++j) work[static_cast<size_t>(j)] = d.origR[static_cast<size_t>(j)];
    const int error = orgfix(s, true, 0, work);
    jumpLine(s, error, work, res.lines);
    if (error != 0)
        emit(res.lines, "(/,/,5X,' ****  warning  :  input reflexions',' do not properly fix the origin  ****',/)", {});
    // orgfix takes the set-up as const, so this second negation restores the hidden reflections
    // and leaves the chosen ones negative, which marks them as fixed. With mark 5, a hidden
    // reflection goes 5, -5, 5 and a chosen one goes from 5 to -5.
    for (int r = 1; r <= s.nref; ++r)
        if (at(s.assigned, r) == 0.0) at(s.mark, r) = -at(s.mark, r);
    if (d.printLevel >= 2) {
        std::vector<FVal> items;
        for (int r = 1; r <= s.nref; ++r) {
            items.push_back(r);
            items.push_back(at(s.mark, r));
            items.push_back(at(s.phase, r));
            items.push_back(at(s.assigned, r));
        }
        emit(res.lines, "(4(I4,'*',I3,2F10.5))", items);
    }
    for (int j = 0; j < d.norigin; ++j) s.originRefl[static_cast<size_t>(j)] = d.origR[static_cast<size_t>(j)];
    return true;
}

// The program's origin, after the elimination.
void programOrigin(PhaseSetup& s, ConvsetResult& res) {
    // Each failed search allows one more general reflection by raising norig, until it reaches
    // nfix. Starting from norig 1 with nfix 3, orgfix is tried with 1, 2 and 3 before giving up.
    for (;;) {
        const int error = orgfix(s, true, 0, s.originRefl);
        jumpLine(s, error, s.originRefl, res.lines);
        if (error == 0) return;
        if (s.origin.norig >= s.origin.nfix) break;
        ++s.origin.norig;
    }
    // Without a valid origin the set is dropped and two more symbols are asked for, up to 12: 6
    // becomes 8 and 11 becomes 12. The number still cannot exceed the nleft reflections that
    // survived the elimination.
    s.origin.nfix = 0;
    s.originRefl = {0, 0, 0};
    emit(res.lines, "(/,' ****  warning : the origin can not be fixed correctly','  ****')", {});
    s.originNotice = true;
    s.symbols = std::min(s.symbols + 2, 12);
    if (s.nleft < s.symbols) {
        s.symbolsLimited = true;
        s.symbols = s.nleft;
    } else if (!s.dir.random) {
        emit(res.lines, "(/,' **** the number of selected symbols will be increased','  ****')", {});
    }
}

// The first reflection named by "phas", "orig", "perm" or "enan" that is
// not among the reflections to phase; none when all are.
std::optional<int> outOfRange(const PhaseDirectives& d, int nref) {
    auto bad = [nref](int r) { return r < 1 || r > nref; };
    for (int r : d.phasR)
        if (bad(r)) return r;
    for (int j = 0; j < d.norigin; ++j)
        if (bad(d.origR[static_cast<size_t>(j)])) return d.origR[static_cast<size_t>(j)];
    for (int r : d.perm)
        if (bad(r)) return r;
    // The enantiomorph word may be negative, so its magnitude is tested while the value as given
    // is reported; 0 means that none was named.
    if (d.enan != 0 && bad(std::abs(d.enan))) return d.enan;
    return std::nullopt;
}

// The relationships into the store, the reflections into the table.
bool loadRelationships(const ConvsetInput& in, PhaseSetup& s, ConvsetResult& res) {
    const PhaseDirectives& d = s.dir;
    const StoredRelations& L = in.lists;
    auto& lines = res.lines;
    // Entry 0 is a placeholder, so that positions in the store start at 1 and 0 is free to mean no
    // relationship.
    s.relstore.assign(1, 0);

    // One-phase seminvariants.
    int items26 = static_cast<int>(L.l26.size());
    if (L.has26 && !s.partial) {
        for (int i = 1; i <= items26 && i <= s.onep; ++i) {
            int a = 0, b = 0, c = 0;
            unpk3(plainWord(at(L.l26, i - 1)), a, b, c);
            double g = b * 0.01;
            double w = 0.0;
            int r = 0;
            // The sign of the first field selects the weight formula as well as carrying the
            // reflection number. For G = 1 a negative or zero field gives about 0.70 from the
            // Bessel ratio, a positive one 0.5 + 0.5 tanh(1) = 0.88.
            if (a <= 0) {
                w = rationalBessel(2.0 * g);
                r = -a;
            } else {
                w = 0.5 + 0.5 * std::tanh(std::fabs(g));
                r = a;
            }
            if (r < 1 || r > s.nref) continue;
            if (contains(d.perm, r)) {
                emit(lines, "(/,' ****  warning : reflection with code ',I3,' is a seminvariant to be used in active way "
                            "but it will be permuted  ****',/)",
                     {r});
                continue;
            }
            // A phase given by the user takes precedence over the seminvariant; skipping it here
            // also keeps the reflection from being entered in iorde twice.
            if (contains(d.phasR, r)) continue;
            if (d.printLevel == 1)
                emit(lines, "(' ',' code=',I8,'  g=',F6.2,'  p+=',F6.2,'  dshift=',I6)", {r, c >= 12 ? -g : g, w, c});
            at(s.iorde, s.next++) = r;
            ++s.nOnePhase;
            // The shift counts steps of 15 degrees, so c = 6 gives 90. A phase of 0 is stored as
            // 360 because 0 in assigned means that there is no phase, and later tests depend on
            // that.
            at(s.assigned, r) = c == 0 ? 360.0 : 15.0 * c;
            at(s.weight, r) = w;
        }
    }

    // Known phases.
    for (size_t j = 0; j < d.phasR.size() && !s.partial; ++j) {
        const int r = d.phasR[j];
        if (contains(d.perm, r)) {
            emit(lines, "(/,' ****  warning  :  reflection with code ',I3,' has a ','known phase but it will be permuted  **** ',/)",
                 {r});
            continue;
        }
        at(s.iorde, s.next++) = r;
        at(s.assigned, r) = d.phasPhi[j] == 0 ? 360.0 : d.phasPhi[j];
        at(s.weight, r) = d.phasW[j];
    }
    // next points one past the last entry, so next - 1 counts the seminvariants and known phases
    // at the front of iorde. With a partial structure both loops are skipped and the count is 0.
    s.kKnown = s.next - 1;
    if (d.printLevel == 2) {
        if (s.nOnePhase > 0)
            emit(lines, "(/,/,/,10X,I6,' one phase seminvariants read ',I6,' of which are used ')", {items26, s.nOnePhase});
        else
            emit(lines, "(/,/,/,10X,' no one phase seminvariants accepted ')", {});
        std::vector<int> front(s.iorde.begin() + 1, s.iorde.begin() + s.next);
        emit(lines, "(/,/,'  contenuto iorde dopo  lettura seminvarianti',/,30(20I4,/))", {FVal::ints(front)});
    }

    // Two-phase seminvariants.
    const int limit = static_cast<int>(100.0 * s.twop);
    if (L.has27 && !s.partial) {
        const int m = std::min({L.l27Reliable, 170, static_cast<int>(L.l27.size())});
        if (d.printLevel == 1 && m > 0)
            emit(lines, "(6X,'  list of  two phase seminvariants',' with /alpha/ greater than ',F6.2,/,/)", {s.twop});
        for (int i = 1; i <= m; ++i) {
            const int w1 = plainWord(at(L.l27, i - 1)[0]);
            int a2 = 0, b2 = 0, c2 = 0;
            unpk3(plainWord(at(L.l27, i - 1)[1]), a2, b2, c2);
            // Reading stops at the first item below the limit, so stronger items after it would be
            // missed: the list has to be in decreasing order of G.
            if (b2 < limit) break;
            int a1 = 0, b1 = 0, c1 = 0;
            unpk3(w1, a1, b1, c1);
            // The third member field is left out of the test because it holds the pair sentinel
            // 1500, which lies above the largest possible nref and would reject the item.
            if (!membersInRange({a1, b1}, s.nref)) continue;
            ++s.nTwoPhase;
            b2 = std::min(b2, 600);
            s.relstore.push_back(w1);
            s.relstore.push_back(packRelation(a2, b2, c2));
            if (d.printLevel == 1)
                emit(lines, "(10X,I6,')',5X,3(I4,'*'),'  arg=',F8.2,'  dshift=',I5)", {s.nTwoPhase, a1, b1, c1, 0.01 * b2, c2});
        }
        if (s.nTwoPhase > 0)
            emit(lines, "(/,/,/,I6,'  Two-phase structure seminvariants (with alpha',' greater than ',F5.2,' )',/,8X,"
                        "'are used in active way',/,/)",
                 {s.nTwoPhase, s.twop});
    }

    // Triplets: the positive ones, then the accepted negative ones.
    std::vector<std::array<int, 2>> triplets = L.l8;
    if (d.nnegFlag == 1 && L.has10) {
        for (const auto& t : L.l10) {
            int a2 = 0, b2 = 0, c2 = 0;
            unpk3(plainWord(t[1]), a2, b2, c2);
            // Negative triplets need G of at least 0.60. The coefficient is stored negated and the
            // shift moves by 12 steps, or 180 degrees, modulo 24: (80, 18) becomes (-80, 6).
            if (b2 > 59) triplets.push_back({t[0], packRelation(a2, -b2, (c2 + 12) % 24)});
        }
    }

    // The reflection table.
    const std::vector<PhaseTableEntry> table = ldphsr(in.refl, s.nref, 0, s.kmax, s.lmax);
    for (int i = 1; i <= s.nref; ++i) {
        const NormalizedReflection& x = at(in.refl, i - 1);
        const PhaseTableEntry& t = at(table, i - 1);
        // The code word must stay within 32 bits: int((E + 0.005) 100)
        // 2000000 passes 2^31 from E = 10.74, so the E of the code word (only
        // the listings read it back) is held at 10.73; s.e keeps the true E.
        at(s.code, i) = static_cast<int>((std::min(x.e, kLargestCodedE) + 0.005) * 100.0) * 2000000 + t.superIndex;
        at(s.e, i) = x.e;
        at(s.hkl, i) = {x.h, x.k, x.l};
        at(s.ref, i) = t.ref;
        at(s.mark, i) = t.mark;
        if (s.partial) {
            // word 5: 32768 x the partial phase + the signed low part
            const int pw = static_cast<int>(std::floor((x.phaseWord + 16384.0) / 32768.0));
            // Rounding to the nearest multiple of 32768 lets the low part be negative. For 3929275
            // the phase is 120 and the low part -2885, which splits into reference phase -90 and
            // mark -5. This replaces the values from ldphsr, which does not separate a signed low
            // part.
            const int low = x.phaseWord - 32768 * pw;
            at(s.ref, i) = signOf(low) * (std::abs(low) / 32);
            at(s.mark, i) = signOf(low) * (std::abs(low) & 31);
            at(s.pe, i) = x.u;
            at(s.pep, i) = x.v;
            // The partial phase is kept in 1..360, so 0 becomes 360.
            at(s.pphi, i) = pw < 1 ? pw + 360 : pw;
        }
    }

    // A value of -1, where the group fixes the enantiomorph, counts as not centrosymmetric, so
    // coefficients are doubled for 1 but not for -1.
    const bool centric = s.centric > 0;
    double scale = 1.0;
    if (s.partial) scale = rescaleTriplets(s, triplets, lines);
    for (const auto& t : triplets) {
        int a1 = 0, b1 = 0, c1 = 0, a2 = 0, b2 = 0, c2 = 0;
        unpk3(plainWord(t[0]), a1, b1, c1);
        unpk3(plainWord(t[1]), a2, b2, c2);
        if (!membersInRange({a1, b1, a2}, s.nref)) continue;
        if (s.partial) {
            // rescaled with the partial structure: the new coefficient over the scale
            b2 = static_cast<int>(100.0 * std::clamp(0.01 * b2 / scale, 0.01, 20.47));
        } else if (centric) {
            b2 *= 2;
        }
        // the coefficient field holds -2047..2047 (a doubled negative triplet stays in it)
        b2 = std::clamp(b2, -2047, 2047);
        // The third field -1 tells depacc that another word follows. The last word of a
        // relationship holds the shift there, which is not negative.
        s.relstore.push_back(packRelation(a1, b1, -1));
        s.relstore.push_back(packRelation(a2, b2, c2));
        ++s.nTriplets;
    }

    // Negative quartets.
    if (d.nngqFlag == 1 && L.has20) {
        const int count = std::min(static_cast<int>(L.l20.size()), 1000);
        for (int i = 0; i < count; ++i) {
            const auto& q = at(L.l20, i);
            int q1 = 0, q2 = 0, q3 = 0, q4 = 0, x = 0, n = 0, c = 0;
            unpk3(plainWord(q[0]), q1, q2, x);
            unpk3(plainWord(q[1]), q3, q4, x);
            unpk3(plainWord(q[2]), x, n, c);
            if (n < 20) continue;
            if (!membersInRange({q1, q2, q3, q4}, s.nref)) continue;
            if (centric) n = 2 * n;
            n = std::min(n, 2047);
            // Quartets enter with 0.8 of their coefficient, taken after the doubling and the cap:
            // 100 is stored as -80, or as -160 in a centrosymmetric group.
            n = static_cast<int>(0.8 * n);
            s.relstore.push_back(packRelation(q1, q2, -1));
            s.relstore.push_back(packRelation(q3, q4, -1));
            s.relstore.push_back(packRelation(0, -n, (c + 12) % 24));
            ++s.nQuartets;
        }
    }
    s.relLength = static_cast<int>(s.relstore.size()) - 1;

    // Contributor lists.
    s.start.assign(static_cast<size_t>(s.nref) + 1, 0);
    std::vector<int> count(static_cast<size_t>(s.nref) + 1, 0);
    std::vector<int> firsts;
    for (int p = 1; p <= s.relLength;) {
        Unpacked u = depacc(s, 0, p);
        int m1 = 0, m2 = 0, c = 0;
        unpk3(at(s.relstore, p), m1, m2, c);
        for (int m : {m1, m2, u.m[2], u.m[3]})
            if (m != 0) ++at(count, std::abs(m));
        firsts.push_back(p);
        // Relationships differ in length, so the store can be walked only from the start of one to
        // the start of the next.
        p += u.nwords == 3 ? 3 : 2;
    }
    for (int r = 1; r <= s.nref; ++r) at(s.start, r) = at(s.start, r - 1) + at(count, r);
    s.contrib.assign(static_cast<size_t>(at(s.start, s.nref)) + 1, 0);
    // A copy of start serves as the moving cursors: entry r - 1 begins at the end of the previous
    // list and is advanced before each write. start itself must stay intact for alfest.
    std::vector<int> fill(s.start.begin(), s.start.end());
    for (int p : firsts) {
        Unpacked u = depacc(s, 0, p);
        int m1 = 0, m2 = 0, c = 0;
        unpk3(at(s.relstore, p), m1, m2, c);
        for (int m : {m1, m2, u.m[2], u.m[3]})
            if (m != 0) at(s.contrib, ++at(fill, std::abs(m) - 1)) = p;
    }
    return true;
}

}  // namespace

// The per-reflection line of the print-level-2 dumps, three to a line.
void detail::dumpVectors(const PhaseSetup& s, std::vector<std::string>& lines) {
    std::vector<FVal> items;
    for (int r = 1; r <= s.nref; ++r) {
        items.push_back(r);
        items.push_back(at(s.alpha, r));
        items.push_back(at(s.phase, r));
        items.push_back(at(s.mark, r));
        items.push_back(at(s.weight, r));
    }
    if (!items.empty()) emit(lines, "(' ',3(I4,'*',2E12.3,I4,F5.2))", items);
}

// The fields take 12, 12 and 5 bits, so a and b must lie in -2048..2047 and c in -1..30. Nothing
// is checked here, and a larger b would spill into a, hence the clamps in the callers.
// packRelation(1, 2, -1) is 268632128.
int packRelation(int a, int b, int c) { return (a + 2048) * 131072 + (b + 2048) * 32 + (c + 1); }

// Adding off makes the k and l parts non-negative, so that plain division separates them for h of
// 0 or more. With kmax 2 and lmax 3, (1, -1, 2) has super-index 30; 30 + 17 = 47 gives h = 47 / 35
// = 1, then 12 / 7 - 2 = -1 and 12 % 7 - 3 = 2.
void supdec(const PhaseSetup& s, int superIndex, int& h, int& k, int& l) {
    const int lr = 2 * s.lmax + 1;
    const int klr = (2 * s.kmax + 1) * lr;
    const int off = s.kmax * lr + s.lmax;
    h = (superIndex + off) / klr;
    const int t = (superIndex + off) % klr;
    k = t / lr - s.kmax;
    l = t % lr - s.lmax;
}

Unpacked depacc(const PhaseSetup& s, int r, int p) {
    Unpacked u;
    int m1 = 0, m2 = 0, c = 0;
    unpk3(at(s.relstore, p), m1, m2, c);
    // The first word of a relationship has a negative third field, so any other value means that p
    // does not point to the start of one.
    if (c >= 0) programmingError("depacc");
    int m3 = 0, m4 = 0;
    unpk3(at(s.relstore, p + 1), m3, m4, c);
    u.nwords = 2;
    if (c < 0) {
        int x = 0, b = 0;
        unpk3(at(s.relstore, p + 2), x, b, c);
        u.nwords = 3;
        u.g = 0.01 * b;
    } else {
        // In a two-word relationship the fourth field is the coefficient and not a member, so it
        // is moved to g and cleared.
        u.g = 0.01 * m4;
        m4 = 0;
        if (m3 >= kPairSentinel) {
            m3 = 0;
            u.pair = true;
        }
    }
    u.shift = c;
    u.m = {m1, m2, m3, m4};
    if (r == 0) return u;
    int found = -1;
    for (int j = 0; j < 4; ++j)
        if (std::abs(u.m[static_cast<size_t>(j)]) == r) {
            found = j;
            break;
        }
    if (found < 0) programmingError("depacc");
    // Solves the phase sum for reflection r: the other members and the shift change sign when r is
    // stored positive and keep it when r is negative. Triplet (5, -7, 9) with shift 6 becomes (7,
    // -9) with shift 18 seen from 5, and (5, 9) with shift 6 seen from 7.
    const int sigma = signOf(u.m[static_cast<size_t>(found)]);
    std::array<int, 4> o{};
    int n = 0;
    for (int j = 0; j < 4; ++j)
        if (j != found) o[static_cast<size_t>(n++)] = -sigma * u.m[static_cast<size_t>(j)];
    // The other members are packed to the front, so callers can tell the kind by the first zero:
    // entry 1 for a pair, entry 2 for a triplet, entry 3 for a quartet.
    o[3] = 0;
    if (u.pair) o[1] = 0;
    u.m = o;
    u.shift = -sigma * u.shift;
    if (u.shift < 0) u.shift += 24;
    return u;
}

// Goes through the relationships of r. Modes 1 and 5 sum their contributions into the accumulators
// for r itself, modes 2 and 4 take them away from the alphas of the other members when r is
// eliminated, and mode 3 adds them to the one member still unknown when r is included.
void alfest(PhaseSetup& s, int mode, int r) {
    std::vector<FVal> kept;  // mode 2: the relationships taken, for the trace
    for (int q = at(s.start, r - 1) + 1; q <= at(s.start, r); ++q) {
        const int p = at(s.contrib, q);
        const Unpacked u = depacc(s, r, p);
        double w = 1.0;
        bool weighted = mode == 1;  // contribution of form 3a
        int unknown = 0, lastUnknown = 0;
        bool skip = false;
        if (mode == 2 || mode == 4 || mode == 5) {
            for (int m : u.m) {
                if (m == 0) continue;
                // Elimination turns a mark m into -m - 20, so a magnitude above 20 identifies an
                // eliminated member. Its relationships were already subtracted when it was removed
                // and must not count again.
                if (std::abs(at(s.mark, std::abs(m))) > 20) {
                    skip = true;
                    break;
                }
                w *= at(s.weight, std::abs(m));
            }
        } else if (mode == 3) {
            w = at(s.weight, r);
            for (int m : u.m) {
                if (m == 0) continue;
                // In mode 3 a positive mark stands for a known member, whose weight enters the
                // product.
                if (at(s.mark, std::abs(m)) > 0) {
                    w *= at(s.weight, std::abs(m));
                } else {
                    ++unknown;
                    lastUnknown = std::abs(m);
                }
            }
            if (unknown == 0) {
                // kept for the listing of the first "list" inclusions, at most 80 of a kind
                const int kind = u.m[1] == 0 ? 0 : (u.m[2] == 0 ? 1 : 2);
                int same = 0;
                for (const auto& c : s.contributors)
                    if ((c.m[1] == 0 ? 0 : (c.m[2] == 0 ? 1 : 2)) == kind) ++same;
                if (s.dir.list + s.startLength >= s.next && same < 80) s.contributors.push_back({u.m, u.shift, u.g});
                continue;
            }
            // With two or more unknown members the relationship cannot yet give a phase for
            // either, so it adds nothing.
            if (unknown > 1) continue;
            if (s.next > s.protectedLength) {
                weighted = false;
            } else {
                if (detail::inFront(s, lastUnknown, s.protectedLength)) continue;
                weighted = true;
            }
        }
        if (skip) continue;
        double c = 0.0, coef = 0.0;
        // The weighted form puts w inside the Bessel ratio as well as outside, which damps
        // uncertain relationships more strongly. In mode 1 w is 1 and c is the same in both forms;
        // the difference there is coef, G itself instead of its Bessel ratio, which goes into
        // sumsq.
        if (weighted) {
            c = besrat(u.g * w) * std::fabs(u.g) * w;
            coef = u.g;
        } else {
            coef = besrat(u.g);
            c = coef * std::fabs(u.g) * w;
        }
        if (mode == 1 || mode == 5) {
            s.accAlpha += c;
            // A zero second member means a two-phase seminvariant; psi and sumsq leave those out
            // and count triplets and quartets.
            if (u.m[1] != 0) {
                s.accPsi += c;
                at(s.sumsq, r) += coef * coef;
            }
        } else if (mode == 3) {
            at(s.alpha, lastUnknown) += c;
        } else {
            for (int m : u.m) {
                if (m == 0) continue;
                const int a = std::abs(m);
                // Members that are fixed or eliminated keep their alpha, and one already driven
                // below zero is not lowered further.
                if (at(s.mark, a) >= 0 && at(s.alpha, a) >= 0.0) at(s.alpha, a) -= c;
            }
            if (mode == 2 && s.dir.printLevel >= 1 && kept.size() < 4 * 80)
                for (FVal v : {FVal(u.m[0]), FVal(u.m[1]), FVal(u.shift), FVal(std::fabs(u.g))}) kept.push_back(v);
        }
    }
    if (mode == 2 && s.dir.printLevel >= 2 && !kept.empty()) emit(s.trace, "((20X,4(2I5,I4,F7.2,3X)))", kept);
}

// The map is skipped after a failure, and also for a partial structure, where convsetEstimate has
// already built the starting set.
ConvsetResult convset(const ConvsetInput& in) {
    ConvsetResult res = convsetEstimate(in);
    if (res.status >= 0 && !res.setup.partial) divmap(res);
    return res;
}

ConvsetResult convsetEstimate(const ConvsetInput& in) {
    ConvsetResult res;
    PhaseSetup& s = res.setup;
    auto& lines = res.lines;
    s.dir = in.dir;
    PhaseDirectives& d = s.dir;
    s.group = in.group;
    s.centric = in.group.centric;
    s.known = in.known;
    s.hmax = in.hmax;
    s.kmax = in.kmax;
    s.lmax = in.lmax;
    s.firstListing = in.firstListing;
    s.seed = in.seed;
    s.partial = in.partial;
    s.partialS = in.partialS;
    s.nref = std::min({in.nref, kMaxPhased, static_cast<int>(in.refl.size())});

    if (d.mixe == 1 || d.numb != 0) {
        d.random = 1;
        d.maxt = 400;
        d.testFlag = 0;
    }
    if (d.numb != 0) emit(lines, "(10X,' set di fasi numero =',I8)", {d.numb});
    s.onep = d.onep;
    s.twop = d.twop;
    const StoredRelations& L = in.lists;
    if (L.has26) s.onep = std::min(s.onep, L.l26Reliable);
    if (!L.has8 || L.l8Count < 1) {
        res.status = -1;
        res.message = formatText("(' No triplets calculated.',' Try using more active reflections.')", {});
        return res;
    }
    // The strong-reflection count of the triplet list replaces the first nref, so this has to come
    // before the range check, the array sizes and the member tests that use it.
    s.nref = std::min({L.l8Strong, kMaxPhased, static_cast<int>(in.refl.size())});
    if (s.twop == 0.0) s.twop = 0.001 * L.l8SmallestG;
    // Must precede loadRelationships, which uses the user's reflection numbers as indices into the
    // per-reflection vectors.
    if (const std::optional<int> r = outOfRange(d, s.nref)) {
        res.status = -1;
        res.message = formatText("(' Reflexion number',I5,' is out of range.')", {*r});
        return res;
    }
    sizeArrays(s);
    s.next = 1;
    if (!loadRelationships(in, s, res)) return res;

    // Origin analysis; the run words of the enantiomorph and the origin.
    orgcls(s);
    d.list = std::abs(d.list);
    s.nant = {0, 0, 0, 0};
    if (d.origFlag == 0) {
        d.norigin = 0;
        d.origR = {0, 0, 0};
        d.origPhi = {0, 0, 0};
    }

    if (s.partial) {
        // the partial structure gives the starting set
        const PartialEstimate est = partph(s, lines);
        partsel(s, est, d.symb - d.specialSymbols, 0, -s.origin.norig, lines);
        partialStartingSet(s, est, lines);
        return res;
    }

    // Alpha estimates.
    for (int r = 1; r <= s.nref; ++r)
        if (at(s.weight, r) != 0.0) at(s.mark, r) = -at(s.mark, r);
    if (d.enan != 0) s.nant[0] = d.enan;
    if (d.origFlag != 0 && !userOrigin(s, res)) return res;

    AlphaTable table;
    table.print = d.tabl != 0;
    table.known = s.known;
    if (table.print) {
        if (s.known)
            emit(lines, "(/,/,/,/,47X,'table of estimated alpha''s',/,/,3('   code   h   k   l    E   phi   alpha   '),/,/)", {});
        else
            emit(lines, "(/,/,/,/,47X,'table of estimated alpha''s',/,/,4('  code  h   k   l    E  alpha'),/,/)", {});
    }
    double sum = estimatePass(s, 1, &table, lines);
    rootSums(s);
    for (int pass = 0; pass < 2; ++pass) {
        for (int r = 1; r <= s.nref; ++r) {
            // Reflections that already hold a weight keep it. The others get one from half their
            // alpha, and the mode 5 pass then scales each contribution by the weights of its
            // members.
            if (at(s.weight, r) > 0.0) continue;
            at(s.sumsq, r) = 0.0;
            at(s.psi, r) = 0.0;
            at(s.alpha, r) *= 0.5;
            at(s.weight, r) = besrat(at(s.alpha, r));
        }
        sum = estimatePass(s, 5, nullptr, lines);
        rootSums(s);
    }
    if (d.printLevel == 2) dumpVectors(s, lines);
    for (int r = 1; r <= s.nref; ++r) {
        if (at(s.mark, r) > 0) continue;
        if (at(s.weight, r) == 0.0) {
            at(s.phase, r) = 0.0;
        } else {
            at(s.phase, r) = at(s.assigned, r);
            at(s.alpha, r) = 0.0;
        }
    }
    if (d.printLevel == 2) {
        emit(lines, "(/,/,' contenuto dei vettori  z  e  zp ',/,/)", {});
        dumpVectors(s, lines);
    }

    // Elimination.
    const double threshold = s.nref > 0 ? sum / (4.0 * s.nref) : 0.0;
    s.nleft = s.nref;
    for (int r = 1; r <= s.nref; ++r) {
        at(s.alpha, r) = std::fabs(at(s.alpha, r));
        if (at(s.mark, r) >= 0 && at(s.alpha, r) <= threshold) {
            // The mark is changed before alfest runs, so the reflection already counts as
            // eliminated. It goes to the back of iorde: with nref 100 the first one takes position
            // 100, the next 99. Lowering its partners can bring later ones under the threshold
            // within this same loop, but earlier ones are not looked at again.
            at(s.mark, r) = -at(s.mark, r) - 20;
            at(s.iorde, s.nleft--) = r;
            alfest(s, 4, r);
        }
    }
    // Drops the weight of eliminated reflections and of fixed ones without a phase; a known phase
    // of 0 survives because it is stored as 360.
    for (int r = 1; r <= s.nref; ++r)
        if (at(s.mark, r) <= 0 && at(s.phase, r) <= 0.0) at(s.weight, r) = 0.0;
    if (d.printLevel == 2) {
        emit(lines, "(/,/,'  contenuto dei vettori z  e  zp dopo aver','  eliminato i riflessi con alfa troppo basso ',/,/)", {});
        dumpVectors(s, lines);
    }

    s.symbols = d.symb;
    // Saved first because programOrigin may raise norig during its search.
    s.savedNorig = s.origin.norig;
    if (s.nleft < s.symbols) {
        s.symbolsLimited = true;
        s.symbols = s.nleft;
    } else if (d.origFlag == 0) {
        programOrigin(s, res);
    }
    return res;
}

std::vector<PhaseTableEntry> ldphsr(const std::vector<NormalizedReflection>& records, int nref, int weakest, int kmax, int lmax) {
    const int lr = 2 * lmax + 1;
    const int klr = (2 * kmax + 1) * lr;
    const int count = static_cast<int>(records.size());
    std::vector<PhaseTableEntry> out;
    for (int i = 1; i <= count; ++i) {
        // Keeps the head and the tail of the list without repeating records where they overlap: of
        // 100 records, nref 20 and weakest 10 keep 1 to 20 and 91 to 100.
        if (i > nref && i < count - weakest + 1) continue;
        const NormalizedReflection& x = at(records, i - 1);
        const int w5 = x.phaseWord;
        PhaseTableEntry t;
        t.record = i;
        t.superIndex = x.h * klr + x.k * lr + x.l;
        t.e = static_cast<int>((x.e + 0.005) * 100.0) * 0.01;
        // The low 15 bits hold the phase times 32 plus the mark, and the sign applies to both:
        // 2885 gives 90 and 5, -2885 gives -90 and -5.
        t.ref = signOf(w5) * ((std::abs(w5) & 32767) / 32);
        t.mark = signOf(w5) * (std::abs(w5) & 31);
        out.push_back(t);
    }
    return out;
}

std::vector<int> semref(const PhaseSetup& s) {
    std::vector<int> out;
    int sem[3][3];
    s.group.seminvariantMatrix(sem);
    // A semtst result of 0 selects the reflection; the list stops growing at kPhaseCapacity
    // entries.
    for (int i = 1; i <= s.nref && static_cast<int>(out.size()) < kPhaseCapacity; ++i)
        if (relations::semtst(sem, at(s.hkl, i)) == 0) out.push_back(i);
    return out;
}

PhaseProblem phaseProblem(const PhaseSetup& s) {
    PhaseProblem p;
    p.nr = s.nref;
    p.emod = s.e;
    p.rcode.assign(static_cast<size_t>(s.nref) + 1, 1);
    for (int r = 1; r <= s.nref; ++r) at(p.rcode, r) = detail::restriction(at(s.mark, r));
    // The copy starts at entry 1, so the order becomes zero-based here while the reflection
    // numbers in it still count from 1.
    p.iorde.assign(s.iorde.begin() + 1, s.iorde.end());
    for (int pos = 1; pos <= s.relLength;) {
        const Unpacked u = depacc(s, 0, pos);
        p.relations.push_back({u.m, u.g, u.shift});
        pos += u.nwords == 3 ? 3 : 2;
    }
    // Runs last because it works on the relations gathered in the loop above.
    buildContributors(p);
    return p;
}

}  // namespace zix::phasing
