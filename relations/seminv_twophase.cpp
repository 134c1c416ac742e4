// Two-phase seminvariants: pairs of strong reflections k1, k2 whose sum is a
// recognised one-phase seminvariant h, found through sigma2 relations and
// estimated from the representation of h.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

#include "relations/emit.h"
#include "relations/seminv_terms.h"

using zix::platform::FVal;

namespace zix::relations {

namespace {

// Unlike plain %, the result lies in 0..m-1 for negative a as well (m must be positive): mod(-30,
// 360) gives 330. Shifts and phases built from signed terms rely on this.
int mod(int a, int m) { return ((a % m) + m) % m; }

// Zero counts as positive, so the result can always serve as a factor.
int sign(int a) { return a < 0 ? -1 : 1; }

Hkl add(const Hkl& a, const Hkl& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Hkl sub(const Hkl& a, const Hkl& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Hkl neg(const Hkl& a) { return {-a[0], -a[1], -a[2]}; }
Hkl scaled(int s, const Hkl& a) { return {s * a[0], s * a[1], s * a[2]}; }
int compSum(const Hkl& a) { return a[0] + a[1] + a[2]; }

// Restricted-phase angle in whole degrees of a phase-restriction code.
int restrictedDegrees(int code) {
    switch (code) {
        case 3: return 30;
        case 4: return 45;
        case 5: return 60;
        case 7: return 90;
        case 9: return 120;
        case 10: return 135;
        case 11: return 150;
        default: return 0;
    }
}

// Reference phase of a tabulated serial (360 when none is known).
int refPhase(const SemContext& c, int serial) {
    // An entry of cp packs two values, code * 1000 + phase, so 7090 splits into phase 90 here and
    // code 7 in codeOf.
    const int v = c.cp[static_cast<size_t>(serial)];
    return v - 1000 * (v / 1000);
}

int codeOf(const SemContext& c, int serial) { return c.cp[static_cast<size_t>(serial)] / 1000; }

// |E| of v from the E table, -1 when absent; w = E^2 - 1, 0 when absent.
double lookE(const SemContext& c, const Hkl& v, double& w) {
    w = 0.0;
    // A super-index of zero or less means that v has no place in the table, so this test must come
    // before the array access.
    const int s = supidx(c, v);
    if (s <= 0) return -1.0;
    const int t = c.etable[static_cast<size_t>(s)];
    // The absent marker is compared before the absolute value is taken, otherwise it would pass
    // for a magnitude.
    if (t == kSemAbsent) return -1.0;
    // Entries hold 1000 |E|, negative once markeq has used them. The sign is dropped so that a
    // used reflection can still be looked up: -1500 gives e = 1.5 and w = 1.25.
    const double e = std::abs(t) * 0.001;
    w = e * e - 1.0;
    return e;
}

bool inRange(const SemContext& c, const Hkl& v) {
    return std::abs(v[0]) <= c.hmax && std::abs(v[1]) <= c.kmax && std::abs(v[2]) <= c.lmax;
}

// One contributor's share of a pair: a weight q and its direction s. ss2 adds these up as vectors.
struct PairTerm {
    double q = 0.0;
    int s = 0;  // phase shift, steps of 15 degrees
};

// The term of one contributor k of the pair (k1, k2) through matrix m; false
// when the marks overflowed.
bool ss2trm(SemContext& c, const Hkl& k1, const Hkl& k2, const Hkl& k, double ek, int m, int kshift, bool f1,
            bool f2, std::vector<int>& marks, PairTerm& out, std::vector<std::string>* trace) {
    const SemMatrix& mm = c.mat[static_cast<size_t>(m)];
    const Hkl h = add(k1, k2);
    const Hkl k1r = hklTimes(k1, mm.r);
    const Hkl kr = hklTimes(k, mm.r);
    const Hkl v5 = h, v6 = sub(k1, k), v7 = sub(k2, k), v8 = add(k2, k1r);
    const Hkl v9 = add(sub(k1, k), k1r), v10 = sub(h, k), u = add(k1, k1r);
    // The translation part contributes in 24ths of a turn, which is the 15-degree step of
    // PairTerm::s. The difference taken next may be negative (down to -23), which does no harm
    // because only its sine and cosine are used.
    const int kshiftOwn = mod(k[0] * mm.t[0] + k[1] * mm.t[1] + k[2] * mm.t[2], 24);
    out.s = kshiftOwn - kshift;
    if (trace) emit(*trace, "(/)", {});
    if (trace && !f1)
        emit(*trace, "('  controllo su h1*i=-h1*rm ',3I5,10X,3I5)", {-k[0], -k[1], -k[2], kr[0], kr[1], kr[2]});
    if (compSum(add(k, kr)) == 0) f1 = true;
    double wtmp = 0.0;
    const bool v6present = lookE(c, v6, wtmp) >= 0.0;
    // p6 allows the extra lookup built on v6. It needs v6 in the table and is withdrawn when f2
    // holds, which leaves eb and ecc at -1 and their weights at 0.
    bool p6 = v6present;
    const Hkl v6r = hklTimes(neg(v6), mm.r);
    if (v6present) {
        if (trace) {
            emit(*trace, "(/)", {});
            if (!f2)
                emit(*trace, "('  controllo su h2rbeta*i=-h2rbeta*rm ',3I5,4X,3I5)", {v6[0], v6[1], v6[2], v6r[0], v6r[1], v6r[2]});
        }
        if (compSum(sub(v6r, v6)) == 0) f2 = true;
        if (f2) p6 = false;
    }
    if (trace) emit(*trace, "('  u1(i+rm)  ',3I5)", {u[0], u[1], u[2]});
    // rr is the square of the rotation matrix. f3 is set when it differs from the identity, and
    // the terms that need a rotation which undoes itself on a second application are then left
    // out.
    int rr[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            int s = 0;
            for (int q = 0; q < 3; ++q) s += mm.r[i][q] * mm.r[q][j];
            rr[i][j] = s;
        }
    bool f3 = false;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (rr[i][j] != (i == j ? 1 : 0)) f3 = true;
    // An |E| of -1 stands for "absent or not looked up" and goes with a weight of 0, so such a
    // term drops out of the sums at the end without a separate test.
    double ea = -1.0, eb = -1.0, ecc = -1.0, ed = -1.0;
    double wa = 0.0, wb = 0.0, wc = 0.0, wd = 0.0;
    bool lookedA = false, lookedB = false;
    if (!f3) {
        const Hkl y = hklTimes(v7, mm.r);
        if (inRange(c, y)) {
            if (!f1) {
                const Hkl z = add(k, u);
                ea = lookE(c, z, wa);
                lookedA = true;
                // Reflections drawn in here are marked as used, so that forEachRepresentative does
                // not offer them later as contributors of their own and count the same information
                // twice.
                if (!markeq(c, z, marks)) return false;
            } else if (!markeq(c, y, marks)) {
                return false;
            }
        }
        if (v6present) {
            if (trace) emit(*trace, "(' asterisco -u(13,2) ',3I8)", {-v9[0], -v9[1], -v9[2]});
            if (!markeq(c, neg(v9), marks)) return false;
            if (p6 && !f1) {
                eb = lookE(c, add(v6, u), wb);
                lookedB = true;
            }
        }
    }
    // The weight of k comes from the ek passed in. The caller has already marked k, but the
    // magnitude is unaffected by that.
    double w3 = ek * ek - 1.0, w5 = 0.0, w6 = 0.0, w7 = 0.0, w8 = 0.0, w9 = 0.0, w10 = 0.0;
    const double e3 = ek;
    const double e5 = lookE(c, v5, w5);
    const double e6 = lookE(c, v6, w6);
    double e7 = -1.0, e8 = -1.0, e9 = -1.0, e10 = -1.0;
    if (!f1) e7 = lookE(c, v7, w7);
    if (v6present) {
        e8 = lookE(c, v8, w8);
        if (!f2) e9 = lookE(c, v9, w9);
        e10 = lookE(c, v10, w10);
    }
    if (!f3) {
        // These lookups complete the products formed at the end: ecc belongs with eb and ed with
        // ea, so each is made only when its partner was looked up.
        if (lookedB) ecc = lookE(c, add(v9, u), wc);
        if (lookedA) ed = lookE(c, sub(v7, u), wd);
    }
    // When the extra pair repeats the magnitudes of v6 and k it is taken as the same pair again
    // and cleared, so that it is not counted twice. Exact comparison works because equal table
    // entries are scaled by the same factor. At most one of the two extra pairs is cleared.
    if (std::fabs(eb) == std::fabs(e6) && std::fabs(ecc) == std::fabs(e3)) {
        eb = ecc = -1.0;
        wb = wc = 0.0;
    } else if (std::fabs(ea) == std::fabs(e3) && std::fabs(ed) == std::fabs(e6)) {
        ea = ed = -1.0;
        wa = wd = 0.0;
    }
    if (trace) {
        double e1 = 0.0, e2 = 0.0, wdummy = 0.0;
        e1 = std::fabs(lookE(c, k1, wdummy));
        e2 = std::fabs(lookE(c, k2, wdummy));
        const Hkl v3 = neg(k);
        emit(*trace, "(' ',7(3I3,F7.2,'*'),I4,I4)",
             {k1[0], k1[1], k1[2], e1, k2[0], k2[1], k2[2], e2, v3[0], v3[1], v3[2], e3, kr[0], kr[1], kr[2], e3, v5[0],
              v5[1], v5[2], e5, v6[0], v6[1], v6[2], e6, v7[0], v7[1], v7[2], e7, out.s, kshiftOwn});
        if (v6present) {
            emit(*trace, "(' ',4(3I3,7X,'*'),3(3I3,F7.2,'*'),I4)",
                 {k1r[0], k1r[1], k1r[2], k2[0], k2[1], k2[2], v6[0], v6[1], v6[2], v6r[0], v6r[1], v6r[2], v8[0], v8[1],
                  v8[2], e8, v9[0], v9[1], v9[2], e9, v10[0], v10[1], v10[2], e10});
            const Hkl ku = add(k, u), v6u = add(v6, u), v9u = add(v9, u), v7u = sub(v7, u);
            emit(*trace, "(' ',51X,4(3I3,F7.2,'*'))",
                 {ku[0], ku[1], ku[2], ea, v6u[0], v6u[1], v6u[2], eb, v9u[0], v9u[1], v9u[2], ecc, v7u[0], v7u[1], v7u[2], ed});
        }
    }
    // p1 gathers single weights and p2 products of weights. With f1, f2 and f3 all set, w3 = 2, w6
    // = 1, w5 = 0.5 and w8 = 0 give p1 = 3, p2 = (2 + 0.5) * 2 = 5 and q = 8.
    double p1 = w6 + w3;
    if (!f3) p1 += w7 + w9;
    double p2 = (2.0 * w6 + w5) * w3 + w8 * w6;
    if (!f1) p2 += 2.0 * w7 * w3;
    if (!f2) p2 += 2.0 * w9 * w6;
    if (!f3) p2 += 2.0 * ((w7 + wd) * wa + (w9 + wc) * wb);
    out.q = p1 + p2;
    return true;
}

// A pair under consideration: signed serials a and b, the estimated phase and the reference phase
// sum in degrees. The sign of alpha is only a tag, so comparisons of size must use its absolute
// value.
struct Candidate {
    int a = 0, b = 0, phase = 0, refsum = 0;
    double alpha = 0.0;  // negative for a general pair
};

// Sorts candidates by decreasing |alpha| and keeps at most n.
void cndsrt(std::vector<Candidate>& cand, size_t keep) {
    // Sorting works on a separate array of magnitudes, so the sign tag of each alpha survives in
    // the copied candidates.
    std::vector<double> key;
    for (const Candidate& x : cand) key.push_back(std::fabs(x.alpha));
    std::vector<int> order;
    alsort(order, key);
    std::vector<Candidate> out;
    for (size_t n = 0; n < order.size() && n < keep; ++n) out.push_back(cand[static_cast<size_t>(order[n])]);
    cand.swap(out);
}

}  // namespace

SemRelations ss2set(const SemContext& c, const SemSettings& set) {
    SemRelations r;
    const bool show = set.printLevel >= 2;
    if (show) emit(r.lines, "(/,' set up sigma2 relationships')", {});
    const int ntab = std::min(c.nrefl, kSemMaxSerial);
    const int nstrong = std::min(c.searchCount, ntab);
    // Maps a super-index to the strong reflection that has an equivalent there; 0 means none. This
    // turns the search for the third reflection of a relation into a single lookup.
    std::vector<int> index(static_cast<size_t>(c.smax + 1), 0);
    std::vector<int> shift(static_cast<size_t>((nstrong + 1) * c.nop + 1), 0);
    auto shiftOf = [&](int k, int p) -> int& { return shift[static_cast<size_t>(k * c.nop + p - 1)]; };
    for (int k = 1; k <= nstrong; ++k)
        for (int p = 1; p <= c.nop; ++p) {
            Hkl e = c.eqv(k, p);
            // An equivalent with a first index of 500 or more carries an offset of 1000 on all
            // three indices. It is removed here to get a usable shift, whereas the search loop
            // below skips such equivalents.
            if (std::abs(e[0]) >= 500)
                for (int& x : e) x -= 1000;
            const int* t = c.mat[static_cast<size_t>(p)].t;
            shiftOf(k, p) = mod(e[0] * t[0] + e[1] * t[1] + e[2] * t[2], 24);
            bool flipped = false;
            const int s = supidx(c, e, &flipped);
            // Serial and operator are packed as 32 * k + p, negative when supidx flipped the
            // indices: k = 5, p = 3 gives 163, and 163 / 32 = 5, 163 % 32 = 3 recover them. This
            // needs p below 32. The first entry wins, so a position shared by several keeps the
            // lowest serial and operator.
            if (s > 0 && index[static_cast<size_t>(s)] == 0) index[static_cast<size_t>(s)] = (32 * k + p) * (flipped ? -1 : 1);
        }
    std::vector<int> counts(c.recognised.size(), 0);
    bool full = false;
    for (size_t n = 0; n < c.recognised.size() && !full; ++n) {
        const Recognised& rc = c.recognised[n];
        const int e = rc.serial;
        // Leaving the loop here keeps the counts of the remaining seminvariants at zero, so they
        // end up with empty ranges in r.first.
        if (e >= 14350) break;
        const Hkl& h = rc.h;
        const double eh = rc.ecode * 0.001;
        int phih = rc.phaseword % 1000;
        if (phih >= 360) phih -= 360;
        // 360 stands for an unknown phase. It adds nothing to the sum taken modulo 360 below.
        if (!c.known) phih = 360;
        if (show)
            emit(r.lines, "(/,' reflection ',3I4,10X,'code = ',I8,10X,'e = ',F7.2,10X,'phase =',I7,/)",
                 {h[0], h[1], h[2], e, eh, phih});
        const size_t firstRel = r.rel.size();
        for (int i = 1; i <= nstrong && !full; ++i) {
            if (i == e) continue;
            // Partners already found for this i. Several operators or signs can lead to the same
            // j, and only the first such relation is kept.
            std::set<int> paired;
            for (int p = 1; p <= c.nop && !full; ++p) {
                const Hkl& ei = c.eqv(i, p);
                if (std::abs(ei[0]) >= 500) continue;
                for (int sg = -1; sg <= 1 && !full; sg += 2) {
                    // Looks for h = -sg * ei + u, where u has to be an equivalent of another
                    // strong reflection or its negative.
                    const Hkl u = add(h, scaled(sg, ei));
                    if (!inRange(c, u) || (u[0] == 0 && u[1] == 0 && u[2] == 0)) continue;
                    bool flipped = false;
                    const int s = supidx(c, u, &flipped);
                    if (s <= 0) continue;
                    const int ent = index[static_cast<size_t>(s)];
                    if (ent == 0) continue;
                    const int j = std::abs(ent) / 32, q = std::abs(ent) % 32;
                    // tau is +1 when u equals the stored equivalent of j and -1 when it is its
                    // negative. Two flips cancel, because both then reduce to the table position
                    // in the same way.
                    const int tau = (ent < 0 ? -1 : 1) * (flipped ? -1 : 1);
                    // Requiring j < i finds each pair from its larger serial only, and also rules
                    // out pairing a reflection with itself. h may not be its own contributor.
                    if (j >= i || j == e || paired.count(j)) continue;
                    paired.insert(j);
                    SemRelation rel;
                    rel.e = e;
                    // si and tj hold the opposite of the signs with which the two reflections
                    // enter h. ss2 turns them round again to rebuild k1 and k2, so both places
                    // must change together.
                    rel.si = sg * i;
                    rel.p = p;
                    rel.tj = -tau * j;
                    rel.q = q;
                    // The combined translation shift in 15-degree steps, reduced to 0..23; the
                    // next line multiplies it by 15 to get degrees.
                    rel.shift = mod(tau * shiftOf(j, q) - sg * shiftOf(i, p) + 48, 24);
                    rel.s = mod(phih + sg * refPhase(c, i) + 15 * rel.shift - tau * refPhase(c, j), 360);
                    const double ei2 = std::abs(c.ee[static_cast<size_t>(i)]) * 0.001;
                    const double ej2 = std::abs(c.ee[static_cast<size_t>(j)]) * 0.001;
                    rel.kappa = std::min(2.0 * eh * ei2 * ej2 / c.invs, 20.47);
                    r.rel.push_back(rel);
                    ++counts[n];
                    // The count was raised before this test, so the ranges stay in step with the
                    // stored relations when the limit ends every loop.
                    if (static_cast<int>(r.rel.size()) >= kSemMaxRelations) full = true;
                }
            }
        }
        if (show) {
            std::vector<FVal> row;
            for (size_t k = firstRel; k < r.rel.size(); ++k) {
                const SemRelation& x = r.rel[k];
                for (FVal v : {FVal(-x.si), FVal(-x.tj), FVal(x.kappa), FVal(x.s)}) row.push_back(v);
                // Five relations of four values fill a printed row; the last, shorter row is
                // written as well.
                if (row.size() == 20 || k + 1 == r.rel.size()) {
                    emit(r.lines, "(5(3X,2I5,F7.2,I5))", std::span<const FVal>(row));
                    row.clear();
                }
            }
            emit(r.lines, "(' number of contributors =',I6)", {static_cast<int>(r.rel.size() - firstRel)});
        }
    }
    // Running totals: the relations of seminvariant n occupy first[n] up to but not including
    // first[n + 1]. Counts 2, 0, 3 give 0, 2, 2, 5.
    r.first.assign(c.recognised.size() + 1, 0);
    for (size_t n = 0; n < c.recognised.size(); ++n) r.first[n + 1] = r.first[n] + counts[n];
    return r;
}

// Works in two passes. Each relation is first turned into a candidate by summing vector terms over
// the matrices of h and the representatives of each; the candidates are then cut, rescaled against
// the sigma2 kappas, sorted and, with known phases, checked. The E table in c is altered during
// the first pass and restored after each pair.
TwoPhaseResult ss2(SemContext& c, const SemSettings& s, const SemRelations& rels,
                   const std::vector<List26Entry>& list26, std::vector<double>& kappaKeep) {
    TwoPhaseResult res;
    res.searchCount = c.searchCount;
    res.searchThreshold = c.searchThreshold;
    // Degrees per radian, about 57.3: angles are divided by it before sin and cos and multiplied
    // by it after atan2.
    const double rad = 45.0 / std::atan2(1.0, 1.0);
    // A restricted one-phase seminvariant of list 26 is restricted here too.
    std::vector<int> restricted(static_cast<size_t>(kSemMaxSerial + 1), 0);
    for (const List26Entry& l : list26)
        if (!l.general && l.serial >= 1 && l.serial <= kSemMaxSerial) restricted[static_cast<size_t>(l.serial)] = 1;
    auto isGeneral = [&](int serial) { return codeOf(c, serial) == 1 && restricted[static_cast<size_t>(serial)] == 0; };

    std::vector<Candidate> cand;
    std::vector<int> marks;
    for (size_t n = 0; n < c.recognised.size() && n + 1 < rels.first.size(); ++n) {
        const Recognised& rc = c.recognised[n];
        const Hkl& h = rc.h;
        const double eh = rc.ecode * 0.001;
        for (int ri = rels.first[n]; ri < rels.first[n + 1]; ++ri) {
            const SemRelation& rel = rels.rel[static_cast<size_t>(ri)];
            const int sg = sign(rel.si), i = std::abs(rel.si);
            const int tau = -sign(rel.tj), j = std::abs(rel.tj);
            // With these signs k1 + k2 = h, which ss2trm relies on when it forms h again from the
            // pair.
            const Hkl k1 = scaled(-sg, c.eqv(i, rel.p));
            const Hkl k2 = scaled(tau, c.eqv(j, rel.q));
            const int a = -sg * i, b = tau * j;
            // One general reflection is enough to make the pair general; its phase is then not
            // confined to two values.
            const bool general = isGeneral(i) || isGeneral(j);
            const double e1 = std::abs(c.ee[static_cast<size_t>(i)]) * 0.001;
            const double e2 = std::abs(c.ee[static_cast<size_t>(j)]) * 0.001;
            const bool traced = std::abs(a) == s.trace[0] && std::abs(b) == s.trace[1];
            if (traced)
                emit(res.trace, "(' ',I5,')',3I4,F8.3,8X,2(I5,')',3I4,F8.3,I3,5X),I5)",
                     {rc.serial, h[0], h[1], h[2], eh, a, k1[0], k1[1], k1[2], e1, rel.p, b, k2[0], k2[1], k2[2], e2, rel.q,
                      rel.shift});
            double ss = 0.0, sc = 0.0;
            bool rejected = false, overflow = false;
            for (int mi = 0; mi < rc.nmat && !rejected && !overflow; ++mi) {
                const int m = rc.mats[mi];
                const SemMatrix& mm = c.mat[static_cast<size_t>(m)];
                const bool f1 = compSum(add(k1, hklTimes(k1, mm.r))) == 0;
                const bool f2 = compSum(add(k2, hklTimes(k2, mm.r))) == 0;
                const CongSolution sol = congsl(mm.smith, h);
                if (!sol.ok) continue;
                double wx = 0.0;
                // k1 * R + k2 is another sum that the same pair can form. If its |E| equals or
                // exceeds that of h, the pair is dropped for this h. Marks set for earlier
                // matrices do not hide it, since lookE ignores the sign.
                const double ex = lookE(c, add(hklTimes(k1, mm.r), k2), wx);
                if (ex >= 0.0 && ex >= eh) {
                    rejected = true;
                    break;
                }
                forEachRepresentative(c, sol, [&](const Hkl& k, int entry) {
                    const double ek = entry * 0.001;
                    // k is marked before its term is computed, so its equivalents are not visited
                    // again, neither in this enumeration nor through a later matrix of the same
                    // pair.
                    if (!markeq(c, k, marks)) {
                        overflow = true;
                        return false;
                    }
                    PairTerm t;
                    if (!ss2trm(c, k1, k2, k, ek, m, rel.shift, f1, f2, marks, t, traced ? &res.trace : nullptr)) {
                        // Returning false ends only the enumeration; the overflow flag also stops
                        // the matrix loop. What was summed up to then still goes into the
                        // estimate.
                        overflow = true;
                        return false;
                    }
                    // Each term is a vector of length q at angle 15 * s degrees: s = 6 is 90
                    // degrees and adds to ss alone, s = 0 adds to sc alone.
                    const double d = 15.0 * t.s / rad;
                    ss += t.q * std::sin(d);
                    sc += t.q * std::cos(d);
                    if (traced && s.printLevel > 0)
                        emit(res.trace, "('0  qj, deltaj ',2F10.3,' ssin,scos ',2F10.3)", {t.q, 15.0 * t.s, ss, sc});
                    return true;
                });
            }
            // This has to precede both continue statements. Entries left negative would be missing
            // from the enumeration for the next pair.
            unmark(c, marks);
            if (rejected) continue;
            // A zero vector has no direction, so no phase could be derived from it.
            if (ss == 0.0 && sc == 0.0) continue;
            double alpha = std::fabs(e1 * e2) / c.invs2 * std::sqrt(ss * ss + sc * sc);
            if (!general) alpha *= 2.0;
            double ph = sc == 0.0 ? (ss > 0.0 ? 90.0 : 270.0) : std::atan2(ss, sc) * rad;
            // Phases are kept in 1..360, with 360 in place of 0: ss = -1, sc = 1 gives -45 degrees
            // and so 315.
            int pp = mod(static_cast<int>(std::lround(ph)), 360);
            if (pp == 0) pp = 360;
            if (!general) {
                // A restricted pair can only have the phase g or g + 180. The estimate is
                // projected on that axis: with g = 360 and alpha = 2, a phase of 120 gives ca =
                // -1, hence alpha = 1 and phase 180.
                int g = restrictedDegrees(codeOf(c, i)) * sign(a) + restrictedDegrees(codeOf(c, j)) * sign(b);
                g = mod(g, 360);
                if (g == 0) g = 360;
                const double ca = std::cos((pp - g) / rad) * alpha;
                alpha = std::fabs(ca);
                pp = mod(ca < 0.0 ? g + 180 : g, 360);
                if (pp == 0) pp = 360;
            }
            int ref = mod(sign(b) * refPhase(c, j) + sign(a) * refPhase(c, i), 360);
            if (ref == 0) ref = 360;
            // Tested after the projection, so a restricted pair whose estimate lies nearly at
            // right angles to its axis is dropped.
            if (alpha > 0.4) {
                if (traced)
                    emit(res.trace, "(/,' *** code *** ',I4,2(I4,'* (',3I3,')',F6.2,I5),'  alfa ',E12.5,' phic = ',I5,' phiv = ',I5)",
                         {rc.serial, a, k1[0], k1[1], k1[2], e1, rel.p, b, k2[0], k2[1], k2[2], e2, rel.q, alpha, pp, ref});
                // Cutting the list when it is full bounds its size. A candidate lost here already
                // has kSemKeptCandidates others at least as large, so it would not have outranked
                // them in the final cut.
                if (cand.size() >= kSemMaxCandidates) cndsrt(cand, kSemKeptCandidates);
                cand.push_back({a, b, pp, ref, general ? -alpha : alpha});
                ++res.candidates;
            }
        }
    }
    if (rels.rel.empty()) res.noRelations = true;
    cndsrt(cand, kSemKeptCandidates);
    double sumAlpha = 0.0;
    for (const Candidate& x : cand) sumAlpha += std::fabs(x.alpha);
    // Fresh kappas, rounded to two decimals (3.456 becomes 3.46), replace the caller's only when
    // nopt is 0. Otherwise the values already in kappaKeep set the scale.
    if (s.nopt == 0) {
        kappaKeep.clear();
        for (const SemRelation& rel : rels.rel) kappaKeep.push_back(std::floor(100.0 * rel.kappa + 0.5) * 0.01);
    }
    std::vector<double> kap = kappaKeep;
    std::vector<int> korder;
    alsort(korder, kap);
    double sumKappa = 0.0;
    // At most as many kappas are summed as there are candidates, so that the two totals can be
    // compared.
    for (size_t n = 0; n < kap.size() && n < cand.size(); ++n) sumKappa += kap[n];
    // Without any kappa the ratio has nothing to scale by.
    const double ratio = sumKappa > 0.0 ? sumAlpha / sumKappa : 0.0;
    // r is at least 2, so the rescaling always reduces alpha. With ratio = 3 and fac = 0.8, an
    // alpha of 12 becomes 12 / 6 * 0.8 = 1.6.
    const double r = std::max(1.0, ratio) * 2.0;
    const double fac = c.ic == 2 ? 0.6 : 0.8;
    std::vector<Candidate> kept;
    for (Candidate x : cand) {
        double a = x.alpha / r * fac;
        // The limit is applied to the magnitude and keeps the sign, which still marks a general
        // pair.
        if (std::fabs(a) > 6.0) a = a < 0.0 ? -6.0 : 6.0;
        if (std::fabs(a) < 0.4) continue;
        x.alpha = a;
        kept.push_back(x);
    }
    // The pairs in order of decreasing alpha.
    std::vector<double> key;
    for (const Candidate& x : kept) key.push_back(std::fabs(x.alpha));
    std::vector<int> order;
    alsort(order, key);
    double ariSum = 0.0, fomNum = 0.0, fomDen = 0.0;
    res.stats.known = c.known;
    // The statistics are set up by the routine that matches the relad call used in the loop below,
    // so both choices must follow c.ic in the same way.
    if (c.known) {
        if (c.ic == 2) res.stats.relin2();
        else res.stats.relin1();
    }
    for (size_t n = 0; n < order.size(); ++n) {
        const Candidate& x = kept[static_cast<size_t>(order[n])];
        TwoPhaseItem it;
        it.a = x.a;
        it.b = x.b;
        it.alpha = std::fabs(x.alpha);
        it.phase = x.phase;
        it.refsum = x.refsum;
        // The sign tag is decoded here, after which alpha is stored as a plain magnitude.
        it.general = x.alpha < 0.0;
        if (it.general) ++res.general;
        else ++res.restricted;
        if (c.known) {
            // The cosine makes 0 and 360 equivalent. An estimate counts as wrong when it is more
            // than 90 degrees from the reference.
            const double cd = std::cos((it.phase - it.refsum) / rad);
            it.wrong = cd < 0.0;
            // firstWrong is a rank counted from 1 in order of decreasing alpha; 0 means that no
            // wrong estimate was met.
            if (it.wrong && res.firstWrong == 0) res.firstWrong = static_cast<int>(n) + 1;
            if (!it.general) {
                // p is the probability that the favoured one of the two values is right. For alpha
                // = 1 it is about 0.88, so the pair adds 0.38 when right and subtracts 0.38 when
                // wrong.
                const double p = 0.5 + 0.5 * std::tanh(it.alpha);
                ariSum += (p - 0.5) * (it.wrong ? -1.0 : 1.0);
            }
            const double al = it.alpha;
            if (c.ic == 2) {
                res.stats.relad2(al, al * cd, 1);
            } else {
                // remainder brings the difference into -180..180, so phases 350 and 10 differ by
                // 20 degrees and not by 340.
                double e = std::fabs(std::remainder(static_cast<double>(it.phase - it.refsum), 360.0));
                res.stats.relad1(al, cd, e, 1);
            }
            // A rational approximation to the Bessel ratio I1(al) / I0(al), the cosine expected
            // for this alpha. The figure of merit compares the observed cosines with it, weighted
            // by alpha, and is near 1 when they agree.
            const double dal = std::min(al * (al + 0.4807) / (al * al + 0.8636 * al + 1.3943), 1.0);
            fomNum += al * cd;
            fomDen += al * dal;
        }
        if (it.alpha >= s.glim) ++res.reliable;
        res.stored.push_back(it);
    }
    // Both divisions are guarded: without restricted pairs, or with a negligible denominator, the
    // result fields keep their initial values.
    if (res.restricted > 0) res.ari = ariSum / res.restricted;
    if (fomDen >= 0.0001) res.foms2 = fomNum / fomDen;
    return res;
}

}  // namespace zix::relations
