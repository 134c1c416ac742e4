// Triplet generation (sigma2 and psi-zero), the triplet sort and the
// weakest-record search of a full table.
#include <algorithm>
#include <cmath>

#include "lists/invariant_lists.h"
#include "lists/refl_lists.h"
#include "relations/emit.h"
#include "relations/invariants/invar.h"
#include "relations/invariants/weakest.h"

using zix::lists::phaseRestrictionText;
using zix::platform::FVal;

namespace zix::relations {

namespace {

// Rounds halves away from zero, since the cast cuts toward zero: -2.5 becomes -3.0 and then -3,
// where a plain cast of x + 0.5 would give -2.
int nint(double x) { return static_cast<int>(x < 0.0 ? x - 0.5 : x + 0.5); }

// Multiplies the indices, as a row vector, by the matrix of operator o (counted from 0). out must
// not be the same array as h, because h is read again after out[0] has been written.
void rotate(const lists::SpaceGroup& sym, int o, const int h[3], int out[3]) {
    const auto& r = sym.rot[o];
    for (int j = 0; j < 3; ++j) out[j] = h[0] * r[0][j] + h[1] * r[1][j] + h[2] * r[2][j];
}

}  // namespace

// Gives reflections 1 to npos a run of nop entries each, so entry (p - 1) * nop + o is form o of
// reflection p. A form that repeats an earlier one of the same reflection keeps its indices and
// shift but gets s = 0, which fillFormTable and searchFirst skip. With friedelRepeats a form and
// its negative count as repeats too.
void buildEquivalents(InvWork& w, int npos, bool withIsr, bool friedelRepeats) {
    const int nop = w.group.nsym;
    w.eqv.assign(static_cast<size_t>(std::max(npos, 0) * nop), EqvEntry{});
    for (int p = 1; p <= npos; ++p) {
        int h[3];
        w.rflhkl(p, h[0], h[1], h[2]);
        for (int o = 0; o < nop; ++o) {
            int hp[3];
            rotate(w.group, o, h, hp);
            EqvEntry& e = w.eqv[static_cast<size_t>((p - 1) * nop + o)];
            e.h = hp[0];
            e.k = hp[1];
            e.l = hp[2];
            e.s = w.superIndex(hp[0], hp[1], hp[2]);
            const double th = w.group.trn[o][0] * h[0] + w.group.trn[o][1] * h[1] + w.group.trn[o][2] * h[2];
            // The shift in 24ths of a cycle, brought into 0 to 23 because % keeps the sign of a
            // negative number: th = -0.25 gives -6 and then 18. tryThird counts one unit as 15
            // degrees.
            e.t = ((nint(24.0 * th) % 24) + 24) % 24;
            for (int q = 0; q < o; ++q) {
                const int ps = w.eqv[static_cast<size_t>((p - 1) * nop + q)].s;
                if (ps != 0 && (friedelRepeats ? std::abs(ps) == std::abs(e.s) : ps == e.s)) {
                    e.s = 0;
                    break;
                }
            }
            // A form outside the index range of list 7 has no place of its own in isr.
            if (withIsr && e.s != 0 && std::abs(e.s) <= w.smax && std::abs(e.k) <= w.kmax && std::abs(e.l) <= w.lmax) {
                // The first form to claim a slot keeps it, so the lower reflection number wins and
                // isr must be cleared before the call. The code packs reflection, operator and
                // sign: p = 12, o = 3 with a negative s is stored as -1204. Operator numbers must
                // stay below 100 to be read back.
                int& slot = w.isr[static_cast<size_t>(std::abs(e.s))];
                if (slot == 0) slot = (e.s > 0 ? 1 : -1) * (100 * p + o + 1);
            }
        }
    }
}

// Fills isr with codes from the two callbacks. Reflections 1 to nrtr go first and a filled slot is
// not overwritten, so a strong reflection has precedence over a later one. isr and eqv are shared
// with the triplet search, so running either one destroys what the other left there.
void fillFormTable(InvWork& w, const std::function<int(int, const EqvEntry&)>& strong,
                   const std::function<int(int, const InvRefl&)>& other) {
    std::fill(w.isr.begin(), w.isr.end(), 0);
    const int nop = w.group.nsym;
    // No isr entries are asked for here: the slots are to hold the callback's codes, and a code
    // already in place would block them.
    buildEquivalents(w, w.set.nrtr, false, false);
    for (int p = 1; p <= w.set.nrtr; ++p)
        for (int o = 0; o < nop; ++o) {
            const EqvEntry& e = w.eqv[static_cast<size_t>((p - 1) * nop + o)];
            if (e.s == 0) continue;
            const int s = w.slotOf(e.h, e.k, e.l);
            if (s != 0 && w.isr[static_cast<size_t>(s)] == 0) w.isr[static_cast<size_t>(s)] = strong(p, e);
        }
    for (int n = w.set.nrtr + 1; n <= w.nrefl; ++n) {
        const InvRefl& r = w.refl[static_cast<size_t>(n - 1)];
        int code = 0;
        for (int o = 0; o < nop; ++o) {
            int hv[3] = {r.h, r.k, r.l}, f[3];
            rotate(w.group, o, hv, f);
            const int s = w.slotOf(f[0], f[1], f[2]);
            if (s == 0 || w.isr[static_cast<size_t>(s)] != 0) continue;
            // The code is fetched when the reflection first meets a free slot and then serves its
            // further forms. A code of 0 leaves the slot free and is asked for again at the next
            // form.
            if (code == 0) code = other(n, r);
            w.isr[static_cast<size_t>(s)] = code;
        }
    }
}

// Exchange sort of places 1 to n, largest key first, with gaps n/2, n/4 and so on down to 1; n =
// 10 uses 5, 2 and 1. Passes at one gap repeat until nothing moves, and the last gap of 1
// guarantees the full order. Equal keys may change their relative order.
void srtrel(InvWork& w, int n) {
    if (n <= 1) return;
    for (int d = 2;; d *= 2) {
        const int gap = std::max(1, n / d);
        for (bool swapped = true; swapped;) {
            swapped = false;
            for (int i = 1; i <= n - gap; ++i) {
                const size_t a = static_cast<size_t>(i), b = static_cast<size_t>(i + gap);
                // The comparison must stay strict: swapping equal keys would keep swapped true and
                // the passes would not end.
                if (w.key[b] > w.key[a]) {
                    std::swap(w.key[a], w.key[b]);
                    std::swap(w.trp[a], w.trp[b]);
                    std::swap(w.par[a], w.par[b]);
                    swapped = true;
                }
            }
        }
        if (gap == 1) break;
    }
}

// Counts the operators under which all three reflections meet every pseudotranslation condition at
// once. The result lies between 0 and nopall, and pseudoWeight uses it as a share of nopall.
double pstest(const InvWork& w, const int h1[3], const int h2[3], const int h3[3]) {
    int count = 0;
    for (int o = 0; o < w.group.nopall; ++o) {
        bool pass = true;
        for (const int* h : {h1, h2, h3}) {
            int v[3];
            rotate(w.group, o, h, v);
            for (int p = 0; p < w.npseudo && pass; ++p) {
                const int* c = &w.pcond[static_cast<size_t>(4 * p)];
                // Four numbers make a condition: three coefficients and a modulus. With 1 0 0 2, h
                // = 4 or -4 passes and h = 3 fails. A zero modulus is skipped, which also avoids a
                // division by zero.
                if (c[3] != 0 && (c[0] * v[0] + c[1] * v[1] + c[2] * v[2]) % c[3] != 0) pass = false;
            }
            if (!pass) break;
        }
        if (pass) ++count;
    }
    return count;
}

TripletView trpunp(const InvWork& w, int pos) {
    TripletView v;
    const lists::TripletItem r = lists::TripletItem::unpack(w.trp[static_cast<size_t>(pos)].data());
    // The packed weight is in hundredths and was capped at 20.47 by tryThird, so a stronger
    // triplet shows its true weight in key alone.
    v.g = static_cast<float>(r.nprime) / 100.0f;
    v.m = r.shift;
    v.k = r.reference;
    const int signed3[3] = {r.i, r.sj, r.m3};
    for (int q = 0; q < 3; ++q) {
        v.p[q] = std::abs(signed3[q]);
        v.sign[q] = signed3[q] < 0 ? -1 : 1;
    }
    // The search takes the first reflection as it stands and rotates the other two, so its
    // operator is the fixed number 1.
    v.op[0] = 1;
    v.op[1] = r.op2;
    v.op[2] = r.op3;
    for (int q = 0; q < 3; ++q) {
        const double e = w.eOf(v.p[q]);
        v.eps[q] = static_cast<float>(e * e - 1.0);
    }
    return v;
}

namespace {

// The triplets a pass generates.
enum class TripletKind { sigma2, psiZero };

// One pass of triplet generation, sigma2 or psi-zero: the settings, the
// running counts and the table being filled.
class TripletSearch {
public:
    // The group, the pseudotranslation state and s are copied here, so they must be set in w
    // before the search is built. w itself is held by reference and must outlive it.
    TripletSearch(InvWork& w, TripletKind kind)
        : w_(w), st_(w.set), sigma2_(kind == TripletKind::sigma2), nop_(w.group.nsym), centric_(w.group.centric != 0),
          pseudo_(w.npseudo > 0), s_(w.s) {}

    // Prepares the tables, runs over every first reflection and stores the result.
    void run() {
        begin();
        // A sigma2 triplet has i < j < m within the nrtr strong reflections, so i ends two places
        // before the last; with nrtr = 100 the last one is 98, 99, 100. For psi-zero, i runs over
        // the nrps reflections that follow the strong ones.
        const int ifirst = sigma2_ ? 1 : st_.nrtr + 1;
        const int ilast = sigma2_ ? st_.nrtr - 2 : st_.nrtr + st_.nrps;
        for (int i = ifirst; i <= ilast && !stop_; ++i) {
            const double ei = w_.eOf(i);
            if (sigma2_ && stored_ == limit_) {
                if (static_cast<int>(100.0f * w_.key[static_cast<size_t>(limit_)]) > nint(100.0 * s_ * ei * ei * ei)) break;
            }
            searchFirst(i, ei);
        }
        finish();
    }

private:
    // The first reflection of the triplets being sought.
    struct First {
        // ci is the phase restriction code: 1 is treated as unrestricted, and another code c as a
        // phase of 15 * (c - 1) degrees, give or take 180.
        int i;
        double ei;
        int hi[3];
        int si, bi, ci;
    };
    // The second reflection.
    struct Second {
        // The indices are not kept here, because they change with the operator and come from the
        // eqv entry.
        int j;
        double ej;
        int bj, cj;
    };
    // What the search does after a candidate: the next one, the next second
    // reflection, or stop (the psi-zero table is full).
    enum class Verdict { Next, NextSecond, Stop };

    // The statistics, the equivalents, the limit and the empty table.
    void begin() {
        // The statistics routines go in sets that do not share one number: a centric group uses
        // swin1, swadd1 and swprt1 with relin2, relad2 and relpr2, an acentric group the opposite
        // numbers. The condition here must match those in pseudoWeight and finish, or sums would
        // be added or printed without a start.
        if (pseudo_ && w_.known) {
            if (centric_) w_.stats.relin2();
            else w_.stats.relin1();
        }
        std::fill(w_.isr.begin(), w_.isr.end(), 0);
        buildEquivalents(w_, st_.nrtr, true, false);

        limit_ = sigma2_ ? kTripletCap : 8000;
        // For sigma2 a nonzero big is the limit itself, held to the table size. For psi-zero it is
        // just a switch from 8000 to the full table, and its value is not used.
        if (st_.big != 0) limit_ = sigma2_ ? std::min(st_.big, kTripletCap) : kTripletCap;
        jmax_ = sigma2_ ? st_.nrtr - 1 : st_.psiStrong - 1;
        if (st_.print >= 1)
            emit(w_.lines, sigma2_ ? "(/,' set up sigma2 relationships')" : "(/,' set up psi-zero relationships')", {});
        if (centric_) w_.stats.swin1();
        else w_.stats.swin2();

        // Places count from 1, hence the extra element; place 0 stays unused.
        w_.trp.assign(static_cast<size_t>(kTripletCap) + 1, {0, 0, 0});
        w_.key.assign(static_cast<size_t>(kTripletCap) + 1, 0.0f);
        w_.par.assign(static_cast<size_t>(kTripletCap) + 1, 0);
        usedStamp_.assign(static_cast<size_t>(std::max(st_.nrtr, 1)) + 2, 0);
    }

    // Every triplet of reflection i with two later (or stronger) ones.
    void searchFirst(int i, double ei) {
        First a{i, ei, {0, 0, 0}, 0, 0, 0};
        w_.rflhkl(i, a.hi[0], a.hi[1], a.hi[2]);
        if (st_.print >= 2)
            emit(w_.lines, "(/,' reflection ',3I4,10X,'code = ',I4,10X,'e = ',F7.2,10X,'phase =',I7,/)",
                 {a.hi[0], a.hi[1], a.hi[2], i, static_cast<float>(ei), w_.refPhase(i)});
        a.si = w_.superIndex(a.hi[0], a.hi[1], a.hi[2]);
        a.bi = w_.refPhase(i);
        a.ci = w_.rcode[static_cast<size_t>(i)];
        int contrib = 0;
        // Starting after i, together with the test m > j in tryThird, finds a sigma2 triplet once
        // and not in each order of its members. A psi-zero i lies outside the strong set, so j
        // starts at 1.
        const int jfirst = sigma2_ ? i + 1 : 1;
        for (int j = jfirst; j <= jmax_ && !stop_; ++j) {
            const Second b{j, w_.eOf(j), w_.refPhase(j), w_.rcode[static_cast<size_t>(j)]};
            // A new stamp makes all marks in usedStamp_ stale at once, without clearing the array
            // for each pair i, j. It is raised before use, so the initial zeros never match.
            ++stamp_;
            bool nextJ = false;
            for (int o = 0; o < nop_ && !nextJ && !stop_; ++o) {
                const EqvEntry& e = w_.eqv[static_cast<size_t>((j - 1) * nop_ + o)];
                if (e.s == 0) continue;
                for (int sigma = -1; sigma <= 1; sigma += 2) {
                    const Verdict v = tryThird(a, b, e, o, sigma, contrib);
                    if (v == Verdict::NextSecond) {
                        nextJ = true;
                        break;
                    }
                    if (v == Verdict::Stop) {
                        stop_ = true;
                        break;
                    }
                }
            }
        }
        if (st_.print >= 2) {
            flushCollected(true);
            emit(w_.lines, "(' number of contributors =',I6)", {contrib});
        }
    }

    // The triplet of a, the equivalent e (operator o) of b with sign sigma,
    // and the third reflection that closes them, if one is among the set.
    Verdict tryThird(const First& a, const Second& b, const EqvEntry& e, int o, int sigma, int& contrib) {
        // One packed index is added in place of three, which relies on superIndex being linear in
        // h, k and l. The sum is the form the third reflection must have, up to sign.
        const int s3 = a.si + sigma * e.s;
        if (s3 == 0) return Verdict::Next;
        const int a3 = std::abs(s3);
        if (a3 > w_.smax) return Verdict::Next;
        const int ent = w_.isr[static_cast<size_t>(a3)];
        if (ent == 0) return Verdict::Next;
        // A k or l beyond its range can carry into a neighbouring index and make the packed sum
        // equal that of another reflection. With kmax = 10, for example, 7 + 6 = 13 has to be
        // refused here.
        if (std::abs(a.hi[1] + sigma * e.k) > w_.kmax || std::abs(a.hi[2] + sigma * e.l) > w_.lmax) return Verdict::Next;
        // tau tells whether the sum is the stored form of m or its negative. The slot is shared by
        // both, so the sign of the sum and the sign kept in the code are combined.
        const int tau = (s3 > 0 ? 1 : -1) * (ent > 0 ? 1 : -1);
        const int m = std::abs(ent) / 100, o3 = std::abs(ent) % 100;
        if (m <= b.j || m > jmax_ + 1) return Verdict::Next;
        // A third reflection is taken once per pair i, j, by the first operator and sign that
        // reach it. The mark is set before the tests below, so a triplet they refuse is not tried
        // again under another operator.
        if (usedStamp_[static_cast<size_t>(m)] == stamp_) return Verdict::Next;
        usedStamp_[static_cast<size_t>(m)] = stamp_;
        const int t3 = w_.eqv[static_cast<size_t>((m - 1) * nop_ + o3 - 1)].t;
        // The combined shift in 24ths. The difference is at least -46, so adding 48 makes it
        // positive: tau * t3 = 6 and sigma * e.t = 18 give 36 and then 12, which is 180 degrees.
        const int mm = ((tau * t3 - sigma * e.t + 48) % 24 + 24) % 24;
        // The phase sum in degrees from the reference phases, reduced to 0 to 359. Multiples of
        // 360 are added first because % would leave a negative rest: 30 - 200 - 100 = -270 becomes
        // 3330 and then 90.
        int kk = a.bi + sigma * b.bj - tau * w_.refPhase(m) + 15 * mm;
        if (kk < 0) kk += 3600;
        kk %= 360;
        const double em = w_.eOf(m);
        if (!symmetryConsistent(a, b, m, sigma, tau, mm)) return Verdict::Next;
        double g = s_ * a.ei * b.ej * em;
        if (pseudo_ && !pseudoWeight(a, b, e, o, sigma, tau, m, o3, kk, em, g)) return Verdict::Next;
        // The acentric factor 2 comes after pseudoWeight, so the statistics gathered there hold
        // the undoubled weight, while the 0.2 test, the record and the key see the doubled one.
        if (!centric_) g *= 2.0;
        // For psi-zero a weight above 0.2 drops the triplet: 0.15 passes in a centric group but is
        // 0.30 in an acentric one. A sigma2 triplet is counted and goes on.
        if (pseudo_ && g > 0.2) {
            ++rejected_;
            if (!sigma2_) return Verdict::Next;
        }
        // The cap keeps the packed weight at 2047 or less. The key receives g uncapped, so a
        // triplet of 25.3 still sorts above one of 21.
        const int nn = nint(100.0 * std::min(g, 20.47));
        ++contrib;
        // contrib runs on over all j of one first reflection, so after 80 contributors nothing
        // more is stored for it; each remaining j is left at the first triplet that gets this far.
        if (!sigma2_ && contrib > 80) return Verdict::NextSecond;
        if (st_.print >= 2) {
            // The listing expresses the first reflection through the other two, so its signs are
            // opposite to those of the record below, where the three members sum to zero.
            coll_.push_back({static_cast<double>(-sigma * b.j), static_cast<double>(tau * m), g, static_cast<double>(kk)});
            flushCollected(false);
        }
        const std::array<int, 3> rec = lists::TripletItem{a.i, sigma * b.j, -tau * m, nn, nn, mm, o + 1, o3, kk}.pack();
        return keep(rec, g);
    }

    // Whether the phase restrictions of an acentric triplet agree with its
    // symmetry; an inconsistent one is counted and the first ten listed.
    bool symmetryConsistent(const First& a, const Second& b, int m, int sigma, int tau, int mm) {
        const int cm = w_.rcode[static_cast<size_t>(m)];
        if (centric_ || a.ci == 1 || b.cj == 1 || cm == 1) return true;
        // Restricted phases are known up to 180 degrees, so their sum with the shift must be a
        // multiple of 180. Codes 7, 13 and 7 with sigma = tau = 1 give 90 + 180 - 90 = 180 and
        // agree; a shift of mm = 6 makes it 270 and the triplet is refused.
        const int x = 15 * ((a.ci - 1) + sigma * (b.cj - 1) - tau * (cm - 1)) + 15 * mm;
        if (x % 180 == 0) return true;
        ++inconsistent_;
        if (w_.known || st_.print != 0) {
            // The flag lives in the work area and not in the search, so a later pass over the same
            // work area does not print the heading again.
            if (w_.headerFlag == 0) {
                w_.headerFlag = 1;
                emit(w_.lines,
                     "(/,/,' The following triplets are symmetry inconsistent;',/,' they have been excluded from the procedure.',/,/,10X,3('code',2X,'ph.rest.',5X),/)",
                     {});
            }
            if (inconsistent_ <= 10)
                emit(w_.lines, "(10X,3(1X,I3,1X,A9,5X))",
                     {a.i, phaseRestrictionText(a.ci), b.j, phaseRestrictionText(b.cj), m, phaseRestrictionText(cm)});
            if (inconsistent_ == 10) emit(w_.lines, "(10X,' ..... and so on',/)", {});
        }
        return false;
    }

    // The weight g of a triplet under the pseudotranslation, with the known
    // phases' statistics; false for a triplet left out (three weak members
    // of a psi-zero triplet, a sigma2 weight below 0.001).
    bool pseudoWeight(const First& a, const Second& b, const EqvEntry& e, int o, int sigma, int tau, int m, int o3,
                      int kk, double em, double& g) {
        const int i = a.i, j = b.j;
        int hj[3] = {sigma * e.h, sigma * e.k, sigma * e.l};
        const EqvEntry& e3 = w_.eqv[static_cast<size_t>((m - 1) * nop_ + o3 - 1)];
        int hm[3] = {-tau * e3.h, -tau * e3.k, -tau * e3.l};
        const int* hi = a.hi;
        // Checks with true indices what tryThird found with packed ones. A sum other than zero
        // means the tables disagree, and the run is aborted by an exception.
        if (hi[0] + hj[0] + hm[0] != 0 || hi[1] + hj[1] + hm[1] != 0 || hi[2] + hj[2] + hm[2] != 0) {
            emit(w_.lines, "(1X,3I6,2I4,9I5)",
                 {i, j, m, o + 1, o3, hi[0], hi[1], hi[2], hj[0], hj[1], hj[2], hm[0], hm[1], hm[2]});
            emit(w_.lines, "(' ****  programming  error  ****')", {});
            emit(w_.lines, "(' zix ends in error')", {});
            throw InvarAbort{1234};
        }
        const double wi = w_.word3[static_cast<size_t>(i)] / 1000.0;
        const double wj = w_.word3[static_cast<size_t>(j)] / 1000.0;
        const double wm = w_.word3[static_cast<size_t>(m)] / 1000.0;
        const double cnt = pstest(w_, hi, hj, hm);
        const int nweak = (wi < 0.0001) + (wj < 0.0001) + (wm < 0.0001);
        const double p = (wi * w_.psSlope + w_.psIntercept) * (wj * w_.psSlope + w_.psIntercept) *
                         (wm * w_.psSlope + w_.psIntercept);
        // The numerator grows with the share of operators passing pstest, and the root normalizes
        // by the three members. With slope 0 and intercept 1 the factor is 1. A product p that is
        // not positive gives weight 0, which the sigma2 test below drops.
        const double al = p > 0.0 ? ((w_.psSlope / w_.group.nopall) * w_.prodd2 * cnt + w_.psIntercept) / std::sqrt(p) : 0.0;
        g = a.ei * b.ej * em * al;
        if (!sigma2_ && nweak == 3) return false;
        if (sigma2_ && std::fabs(g) < 0.001) return false;
        if (w_.known) {
            const double ck = std::cos(kk * std::acos(-1.0) / 180.0);
            // The cosine is the same for kk and 360 - kk, so the phase is folded into 0 to 180:
            // 300 counts as 60.
            const double fold = kk > 180 ? 360 - kk : kk;
            if (sigma2_) {
                if (centric_) w_.stats.swadd1(g, g * ck, nweak + 1);
                else w_.stats.swadd2(g, ck, fold, nweak + 1);
            }
            if (centric_) w_.stats.relad2(g, g * ck, 1);
            else w_.stats.relad1(g, ck, fold, 1);
        }
        return true;
    }

    // Stores a triplet: in a free place, else (sigma2) over the weakest
    // stored when it is no weaker; a full psi-zero table stops the search.
    Verdict keep(const std::array<int, 3>& rec, double g) {
        if (stored_ < limit_) {
            ++stored_;
            w_.trp[static_cast<size_t>(stored_)] = rec;
            w_.key[static_cast<size_t>(stored_)] = static_cast<float>(g);
            w_.par[static_cast<size_t>(stored_)] = 0;
            return Verdict::Next;
        }
        if (!sigma2_) return Verdict::Stop;
        ++extra_;
        // The tracker is built at the first overflow, since free places need no weakest record. It
        // reads the keys through a pointer, so the key array must not be reallocated from here on.
        if (!sortedOnce_) {
            sortedOnce_ = true;
            srtrel(w_, limit_);
            weakest_.reset(w_.key.data(), limit_);
        }
        const int wp = weakest_.position();
        // g is narrowed to float so that it is compared in the precision of the stored keys. An
        // equal weight replaces the old record.
        if (static_cast<float>(g) >= w_.key[static_cast<size_t>(wp)]) {
            w_.trp[static_cast<size_t>(wp)] = rec;
            w_.key[static_cast<size_t>(wp)] = static_cast<float>(g);
            w_.par[static_cast<size_t>(wp)] = 0;
            // Must follow the new key, because the tree compares the keys as they stand.
            weakest_.update(wp);
        }
        return Verdict::Next;
    }

    // Lists the contributors collected, three to a line (all: the last line too).
    void flushCollected(bool all) {
        while (coll_.size() >= 3 || (all && !coll_.empty())) {
            const size_t n = std::min<size_t>(3, coll_.size());
            std::vector<FVal> items;
            for (size_t q = 0; q < n; ++q) {
                items.emplace_back(static_cast<int>(coll_[q][0]));
                items.emplace_back(static_cast<int>(coll_[q][1]));
                items.emplace_back(static_cast<float>(coll_[q][2]));
                items.emplace_back(static_cast<int>(coll_[q][3]));
            }
            emit(w_.lines, "(3(2X,2I4,F7.2,I5))", std::span<const FVal>(items));
            coll_.erase(coll_.begin(), coll_.begin() + static_cast<long>(n));
        }
    }

    // The counts, the table sorted (sigma2) or copied (psi-zero).
    void finish() {
        const int calculated = stored_ + extra_;
        if (sigma2_) {
            if (st_.print >= 1) emit(w_.lines, "(I8,' triplet(s) calculated and',I6,' stored')", {calculated, stored_});
            w_.relcnt[1] = {calculated, stored_};
            srtrel(w_, stored_);
            // Needs the sort above: the last place then holds the smallest weight, kept in
            // thousandths and cut, so 0.4567 gives 456.
            w_.gminStored = stored_ > 0 ? static_cast<int>(1000.0f * w_.key[static_cast<size_t>(stored_)]) : 0;
            w_.nposStored = stored_;
            w_.ntrip = stored_;
            if (pseudo_ && w_.known) {
                if (centric_) {
                    w_.stats.swprt1(w_.lines);
                    w_.stats.relpr2(w_.lines);
                } else {
                    w_.stats.swprt2(w_.lines);
                    w_.stats.relpr1(w_.lines);
                }
            }
        } else {
            w_.psiCount = stored_;
            if (st_.print >= 1)
                emit(w_.lines, "(I8,' psi-zero triplet(s) calculated and',I6,' stored',I6,' rejected')",
                     {calculated, stored_, rejected_});
            w_.relcnt[4] = {calculated, stored_};
            // Copied in the order found, since a later pass empties trp. Place 0 is left out, so
            // psi counts from 0.
            w_.psi.assign(w_.trp.begin() + 1, w_.trp.begin() + 1 + stored_);
            w_.ntrip = stored_;
        }
    }

    InvWork& w_;
    const InvSettings& st_;
    const bool sigma2_;
    const int nop_;
    const bool centric_;
    const bool pseudo_;
    const double s_;
    int limit_ = 0, jmax_ = 0;
    int rejected_ = 0, inconsistent_ = 0;
    // extra_ counts the sigma2 triplets met after the table was full, kept or not, so the two
    // together are the number calculated.
    int stored_ = 0, extra_ = 0;
    WeakestTracker weakest_;
    bool sortedOnce_ = false;
    std::vector<int> usedStamp_;
    int stamp_ = 0;
    bool stop_ = false;
    std::vector<std::array<double, 4>> coll_;
};

}  // namespace

// Mode 0 is sigma2 and any other value is psi-zero. If the zero-sum check throws, finish is not
// reached and the counts in w are not updated.
void trpgen(InvWork& w, int mode) { TripletSearch(w, mode == 0 ? TripletKind::sigma2 : TripletKind::psiZero).run(); }

}  // namespace zix::relations
