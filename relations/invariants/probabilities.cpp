// Triplet probabilities by the P10 formula (K free vectors) or the P3
// formula (K = 0), with and without pseudotranslation, the classification
// into positive, enantiomorph-sensitive and negative triplets, and the
// statistics of the triplet table against reference phases.
#include <algorithm>
#include <cmath>

#include "control/numeric.h"
#include "lists/invariant_lists.h"
#include "platform/workers.h"
#include "relations/emit.h"
#include "relations/invariants/invar.h"

using zix::control::besrt1;
using zix::platform::formatText;

namespace zix::relations {

namespace {

constexpr double kPi = 3.14159265358979323846;

// The three vectors y1 + y2 + y3 = 0 of a triplet and their super-indices.
struct TripletVectors {
    int v[3][3];
    int s[3];
};

// The equivalents table holds nsym entries per position; with nsym 4, position 3 and operator 2
// give entry 9. The super-index is computed afresh from the signed indices because the table has 0
// in s for a repeated form.
TripletVectors vectorsOf(const InvWork& w, const TripletView& t) {
    TripletVectors y{};
    const int nop = w.group.nsym;
    for (int r = 0; r < 3; ++r) {
        const EqvEntry& e = w.eqv[static_cast<size_t>((t.p[r] - 1) * nop + t.op[r] - 1)];
        y.v[r][0] = t.sign[r] * e.h;
        y.v[r][1] = t.sign[r] * e.k;
        y.v[r][2] = t.sign[r] * e.l;
        y.s[r] = w.superIndex(y.v[r][0], y.v[r][1], y.v[r][2]);
    }
    return y;
}

// Super-index entry of y +- k, or 0 when that reflection is outside the
// table's range.
int crossEntry(const InvWork& w, int sy, const int* y, int sign, const EqvEntry& k) {
    const int s = sy + sign * k.s;
    if (s == 0) return 0;
    const int a = std::abs(s);
    if (a > w.smax) return 0;
    // Super-indices are unique only while |k| and |l| stay in range. With lmax 3, d2 is 7, and (0,
    // 0, 4) and (0, 1, -3) both give S = 4; without this test the first would borrow the entry of
    // the second.
    if (std::abs(y[1] + sign * k.k) > w.kmax || std::abs(y[2] + sign * k.l) > w.lmax) return 0;
    return w.isr[static_cast<size_t>(a)];
}

// Scaling, sorting and classification shared by both formulas. Returns the
// number of positive triplets.
int classify(InvWork& w, double sumG, double sumAbs, int kfree, float gmin, float neg, float es, bool warn) {
    const int n = w.ntrip;
    // f brings the mean |G'| back to the mean of the unmodified G: sums of 300 and 400 give 0.75.
    // The P3 case has nothing to rescale, and for neff above 200 a factor of 0.6 or less is
    // discarded as well. A zero sum keeps f at 1 and avoids a division by zero.
    double f = sumAbs > 0.0 ? sumG / sumAbs : 1.0;
    if (kfree <= 0 || (w.neff > 200 && f <= 0.6)) f = 1.0;
    for (int t = 1; t <= n; ++t) {
        float g = static_cast<float>(f * w.key[static_cast<size_t>(t)]);
        // The record holds 100 |G'| in a limited field, so values beyond 20.47 are cut to it
        // before packing. The fraction is truncated and the sign is left to w.key: -1.239 is
        // packed as 123.
        g = std::clamp(g, -kLargestG, kLargestG);
        w.key[static_cast<size_t>(t)] = g;
        auto& r = w.trp[static_cast<size_t>(t)];
        lists::TripletItem item = lists::TripletItem::unpack(r.data());
        item.nprime = std::abs(static_cast<int>(100.0f * g));
        r = item.pack();
    }
    // After this sort by decreasing G' each class is one unbroken block, positive triplets at the
    // front and negative ones at the end, so a first position and a count describe it. Everything
    // below depends on that order.
    srtrel(w, n);

    int npos = 0, nes = 0, nneg = 0, firstEs = 0, firstNeg = 0;
    for (;;) {
        npos = nes = nneg = firstEs = firstNeg = 0;
        for (int t = 1; t <= n; ++t) {
            const float g = w.key[static_cast<size_t>(t)];
            if (g >= gmin) ++npos;
            if (std::fabs(g) <= es) {
                if (nes++ == 0) firstEs = t;
            }
            if (g <= neg) {
                if (nneg++ == 0) firstNeg = t;
            }
        }
        const float ratio = w.set.nrtr > 0 ? static_cast<float>(npos) / static_cast<float>(w.set.nrtr) : 0.0f;
        if (warn && ratio < 8.0f && w.warnFlag == 0) {
            w.notice = formatText(
                "('Only ',I1,' triplets per reflection. IN CASE OF FAILURE ','use directive NREF in %NORMAL command to increase this ','value. Actual value of NREF is ',I4)",
                {static_cast<int>(std::lround(ratio)), w.nstrong});
            w.warnFlag = 1;
        }
        // With fewer than ten positive triplets per strong reflection the threshold drops by 0.1
        // and all is counted again, as long as it is above 0.4: a start at 0.6 tries 0.5 and then
        // 0.4. A threshold of 0, as used for P3, is left alone.
        if (ratio < 10.0f && gmin > 0.4f) {
            gmin -= 0.1f;
            continue;
        }
        break;
    }
    w.set.gmin = gmin;
    const int negFound = nneg, esFound = nes;
    if (nneg > kMaxNeg) {
        // The most negative G' stand last, so the surplus is cut from the front: 620 triplets from
        // position 1000 on become 500 from position 1120 on.
        firstNeg += nneg - kMaxNeg;
        nneg = kMaxNeg;
    }
    // The band around zero is narrowed in steps of 0.02 until at most 500 triplets are left. Each
    // pass searches just the block found before, since a narrower band lies inside it. The loop
    // must end, because a negative es matches nothing.
    while (nes > kMaxEnant) {
        es -= 0.02f;
        const int from = firstEs, to = firstEs + nes - 1;
        nes = 0;
        for (int t = from; t <= to; ++t)
            if (std::fabs(w.key[static_cast<size_t>(t)]) <= es) {
                if (nes++ == 0) firstEs = t;
            }
    }
    w.npos = npos;
    w.nneg = nneg;
    w.firstNeg = firstNeg;
    w.nes = w.group.centric ? 0 : nes;
    w.firstEs = firstEs;
    w.relcnt[1] = {npos, npos};
    w.relcnt[2] = {negFound, nneg};
    w.relcnt[3] = {w.group.centric ? 0 : esFound, w.nes};
    w.c4 = npos > 0 ? static_cast<int>(1000.0f * w.key[static_cast<size_t>(npos)]) : 0;
    return npos;
}

// Sets the class limits for the formula and symmetry in use. For P3 a G' from 0 up is positive and
// one of 0 or below negative; -10000 switches the enantiomorph class off, as no |G'| is that
// small. A centrosymmetric group has no such class either, but with P10 it keeps its gmin.
void thresholds(const InvWork& w, float& gmin, float& neg, float& es) {
    gmin = w.set.gmin;
    neg = w.set.negThreshold;
    es = w.set.esThreshold;
    if (w.set.numk <= 0) {
        gmin = 0.0f;
        neg = 0.0f;
        es = -10000.0f;
    }
    if (w.group.centric) {
        es = -10000.0f;
        neg = 0.0f;
    }
}

}  // namespace

namespace {

// The six cross reflections y_r +- R_j k of a triplet, a free vector and an
// operator: their table entries and E^2 - 1 (0 for a reflection not found).
struct CrossSix {
    int ent[3][2] = {};
    double eps[3][2] = {};
};

// The sums of the P10 formula over all triplets, free vectors and operators.
// eOfEntry gives |E| of a positive isr entry; begin(v, y, ctx) starts a
// triplet in its own context (false ends the run); term(ctx, v, y, kp, kv,
// epk, six, q1, q2) adds one operator's terms; freeVector(ctx, v, q1, q2)
// gives R_k; strengthened(ctx, v, sumR) gives G'. The keys of the table get
// G', the parallel words G. The triplets are shared out among the threads in
// chunks; sumG and sumAbs are summed in triplet order afterwards.
template <class Ctx, class EOf, class Begin, class Term, class Free, class Final>
bool p10Sums(InvWork& w, int kfree, double& sumG, double& sumAbs, EOf eOfEntry, Begin begin, Term term,
             Free freeVector, Final strengthened) {
    const int nop = w.group.nsym;
    const int n = w.ntrip;
    std::vector<float> g(static_cast<size_t>(n) + 1), gp(static_cast<size_t>(n) + 1);
    // char is used since the elements of a vector<bool> share bytes, and threads writing
    // neighbouring triplets would then race. As it is, each triplet has its own element in all
    // three vectors.
    std::vector<char> started(static_cast<size_t>(n) + 1, 1);
    auto one = [&](int t) {
        const TripletView v = trpunp(w, t);
        g[static_cast<size_t>(t)] = v.g;
        const TripletVectors y = vectorsOf(w, v);
        Ctx ctx{};
        if (!begin(v, y, ctx)) {
            started[static_cast<size_t>(t)] = 0;
            return;
        }
        double sumR = 0.0;
        for (int kp = 1; kp <= kfree; ++kp) {
            if (kp == v.p[0] || kp == v.p[1] || kp == v.p[2]) continue;
            const double ek = w.eOf(kp);
            const double epk = ek * ek - 1.0;
            double q1 = 0.0, q2 = 0.0;
            for (int o = 0; o < nop; ++o) {
                bool excluded = true;
                for (int r = 0; r < 3 && excluded; ++r)
                    excluded = w.eqv[static_cast<size_t>((v.p[r] - 1) * nop + o)].s == 0;
                if (excluded) continue;
                const EqvEntry& kv = w.eqv[static_cast<size_t>((kp - 1) * nop + o)];
                if (kv.s == 0) continue;
                CrossSix six;
                bool drop = false;
                for (int r = 0; r < 3 && !drop; ++r)
                    for (int sg = 0; sg < 2 && !drop; ++sg) {
                        const int ent = crossEntry(w, y.s[r], y.v[r], sg == 0 ? 1 : -1, kv);
                        six.ent[r][sg] = ent;
                        double e = 0.0;
                        if (ent < 0) {
                            const int p = -ent;
                            // One unsuitable cross reflection rejects the whole operator, not just
                            // its own term. With free vector 5, a hit on strong position 3 rejects
                            // it, since positions up to 5 have already been reached as free
                            // vectors, while position 9 outside the triplet is accepted with its
                            // |E|.
                            if (p <= kp || p == v.p[0] || p == v.p[1] || p == v.p[2]) drop = true;
                            e = w.eOf(p);
                        } else if (ent > 0) {
                            e = eOfEntry(ent);
                        } else {
                            continue;
                        }
                        six.eps[r][sg] = e * e - 1.0;
                    }
                if (drop) continue;
                term(ctx, v, y, kp, kv, epk, six, q1, q2);
            }
            sumR += freeVector(ctx, v, q1, q2);
        }
        gp[static_cast<size_t>(t)] = static_cast<float>(strengthened(ctx, v, sumR));
    };
    constexpr int kChunk = 32;
    parallelInHundredths(w, (n + kChunk - 1) / kChunk, [&](int c) {
        for (int t = c * kChunk + 1; t <= std::min(n, (c + 1) * kChunk); ++t) one(t);
    });
    // The sums are taken serially after all threads are done, so their rounding does not depend on
    // the number of threads. If begin refused a triplet, the function fails here and the keys from
    // that triplet on keep their old values.
    sumG = sumAbs = 0.0;
    for (int t = 1; t <= n; ++t) {
        const size_t ts = static_cast<size_t>(t);
        w.par[ts] = static_cast<int>(std::lround(100.0f * g[ts]));
        sumG += g[ts];
        if (!started[ts]) return false;
        w.key[ts] = gp[ts];
        sumAbs += std::fabs(gp[ts]);
    }
    return true;
}

}  // namespace

void parallelInHundredths(const InvWork& w, int n, const std::function<void(int)>& work) {
    if (!w.progress) {
        platform::parallelFor(0, n, w.threads, work);
        return;
    }
    // Each piece starts where the previous one ended, so every i runs exactly once: for n = 250
    // the first pieces are 0 to 1 and 2 to 4. With n below 100 some pieces are empty but are still
    // reported. The long long product keeps n * k from overflowing.
    for (int k = 1; k <= 100; ++k) {
        platform::parallelFor(static_cast<int>(static_cast<long long>(n) * (k - 1) / 100),
                              static_cast<int>(static_cast<long long>(n) * k / 100), w.threads, work);
        w.progress(k, 100);
    }
}

// Gives each triplet G' = G * (1 + the sum of R_k) and sorts the table into classes. A sum below
// -1 turns the sign: G = 1.5 with a sum of -1.4 gives -0.6, a negative estimate. With numk at 0 or
// -1 no free vector is used and G' equals G before clamping.
int p10(InvWork& w, std::string& errorText) {
    float gmin, neg, es;
    thresholds(w, gmin, neg, es);
    const int kfree = std::max(w.set.numk, 0);
    w.set.listCount = std::min(w.set.listCount, w.ntrip);
    // The table gets two kinds of entry. Strong reflections give minus their position, which
    // p10Sums needs for its exclusion test; the others give 100 |E| directly, 1.234 as 123. The
    // floor of 0.01 makes the least entry 1, because 0 would read as not found.
    fillFormTable(w, [](int p, const EqvEntry&) { return -p; },
                  [](int, const InvRefl& r) { return static_cast<int>(0.05f + 100.0f * std::max(r.e, 0.01f)); });
    const double s2 = w.s * w.s;
    double sumG = 0.0, sumAbs = 0.0;
    struct NoContext {};
    p10Sums<NoContext>(
        w, kfree, sumG, sumAbs, [](int ent) { return ent / 100.0; },
        [](const TripletView&, const TripletVectors&, NoContext&) { return true; },
        [&](NoContext&, const TripletView& v, const TripletVectors&, int, const EqvEntry&, double epk,
            const CrossSix& x, double& q1, double& q2) {
            const double e1 = v.eps[0], e2 = v.eps[1], e3 = v.eps[2];
            const double ap = x.eps[0][0], am = x.eps[0][1], bp = x.eps[1][0], bm = x.eps[1][1], cp = x.eps[2][0],
                         cm = x.eps[2][1];
            // Each product pairs a +k cross reflection with a -k one of another vector, because
            // (y1 + k) + (y2 - k) = -y3 closes a triplet with the third vector; two +k reflections
            // would not.
            const double t1 = epk * ((bm + cm) * ap + (bm + am) * cp + (cm + am) * bp);
            const double t2 = e3 * ((cm + cp) * epk + bm * ap + bp * am) + e1 * ((ap + am) * epk + cm * bp + bm * cp) +
                              e2 * ((bm + bp) * epk + cm * ap + cp * am);
            q1 += s2 * t1;
            q2 += s2 / 2.0 * t2;
        },
        [&](NoContext&, const TripletView& v, double q1, double q2) {
            // The triplet's own product is added once per free vector. Clamping q2 at 0 keeps the
            // divisor at 1 or more, so a negative sum cannot blow up the quotient or reverse its
            // sign.
            q2 += s2 / 2.0 * v.eps[0] * v.eps[1] * v.eps[2];
            if (q2 < 0.0) q2 = 0.0;
            return q1 / (1.0 + q2);
        },
        [](NoContext&, const TripletView& v, double sumR) { return v.g * (1.0 + sumR); });
    const int npos = classify(w, sumG, sumAbs, kfree, gmin, neg, es, true);
    if (npos == 0) {
        errorText = "Sorry, no triplets found.";
        return -1;
    }
    tristat(w);
    return 0;
}

namespace {

// Finds the weighting coefficients of p10ps. With two distinct weights there are just three cases,
// computed once into cls; otherwise pstest has to be run for each combination of vectors. cls must
// be filled before psalfa is called with c = -1.
struct PsCoeff {
    const InvWork& w;
    double cls[3] = {};  // class values: all weights non-zero, some, none
    bool twoClasses = false;

    // The squared pseudotranslation coefficient of three reflections
    // ("psalfa"); c = -1 selects a class value.
    double psalfa(double wa, double wb, double wc, double c) const {
        if (c == -1.0) {
            const int nz = (wa >= 0.0001) + (wb >= 0.0001) + (wc >= 0.0001);
            return nz == 3 ? cls[0] : nz > 0 ? cls[1] : cls[2];
        }
        const double a = w.psSlope, b = w.psIntercept;
        // The <E**2> line at the three weights normalises the numerator. With slope 1, intercept
        // 0.5, all weights 1, prodd2 1 and c = nopall, p is 3.375 and the result 2.25 / 3.375 =
        // 0.667. A product of 0 or less returns 0 before the square root is reached.
        const double p = (wa * a + b) * (wb * a + b) * (wc * a + b);
        if (!(p > 0.0)) return 0.0;
        const double x = ((c / w.group.nopall) * a * w.prodd2 + b) / std::sqrt(p);
        return x * x;
    }
    // The coefficient of a cross triplet of three vectors with their weights
    // (a weight below 0 marks a reflection not found; "psalf2").
    double cross(const int* va, double wa, const int* vb, double wb, const int* vc, double wc) const {
        if (wa < 0.0 || wb < 0.0 || wc < 0.0) return 0.0;
        if (twoClasses) {
            if (wa < 0.0001 && wb < 0.0001 && wc < 0.0001) return 1.0e-10;
            return psalfa(wa, wb, wc, -1.0);
        }
        return psalfa(wa, wb, wc, pstest(w, va, vb, vc));
    }
};

}  // namespace

int p10ps(InvWork& w, std::string& errorText) {
    float gmin, neg, es;
    thresholds(w, gmin, neg, es);
    const int kfree = std::max(w.set.numk, 0);
    w.set.listCount = std::min(w.set.listCount, w.ntrip);
    // Here the other reflections give their record number instead of 100 |E|, since their weight
    // is needed as well: ent - 1 indexes both re100 and rweight. The record numbers count from 1,
    // so 0 still means not found.
    fillFormTable(w, [](int p, const EqvEntry&) { return -p; }, [](int rec, const InvRefl&) { return rec; });

    PsCoeff pc{w};
    if (w.ndistinct < 2) {
        emit(w.lines, "(' errore nel calcolo degli alfa')", {});
        errorText = "errore nel calcolo degli alfa";
        return -1;
    }
    pc.twoClasses = w.ndistinct == 2;
    if (pc.twoClasses) {
        pc.cls[0] = pc.psalfa(w.prodd, w.prodd, w.prodd, w.group.nopall);
        pc.cls[1] = pc.psalfa(w.prodd, 0, 0, 0);
        pc.cls[2] = pc.psalfa(0, 0, 0, 0);
    }
    auto weightOf = [&](int p) { return w.word3[static_cast<size_t>(p)] / 1000.0; };
    // a triplet's own weights and coefficient
    struct Context {
        double wy[3] = {}, a0 = 0.0;
    };
    double sumG = 0.0, sumAbs = 0.0;
    const bool ok = p10Sums<Context>(
        w, kfree, sumG, sumAbs, [&](int ent) { return w.re100[static_cast<size_t>(ent - 1)] / 100.0; },
        [&](const TripletView& v, const TripletVectors& y, Context& c) {
            for (int r = 0; r < 3; ++r) c.wy[r] = weightOf(v.p[r]);
            const int nweak = (c.wy[0] < 0.0001) + (c.wy[1] < 0.0001) + (c.wy[2] < 0.0001);
            // With two classes a triplet with exactly one zero-weight reflection is refused. That
            // makes p10Sums return false, and the whole function ends with an error.
            if (pc.twoClasses && nweak == 1) return false;
            c.a0 = pc.twoClasses ? pc.psalfa(c.wy[0], c.wy[1], c.wy[2], -1.0)
                                 : pc.psalfa(c.wy[0], c.wy[1], c.wy[2], pstest(w, y.v[0], y.v[1], y.v[2]));
            return true;
        },
        [&](Context& c, const TripletView& v, const TripletVectors& y, int kp, const EqvEntry& kv, double epk,
            const CrossSix& x, double& q1, double& q2) {
            const double* wy = c.wy;
            const double e1 = v.eps[0], e2 = v.eps[1], e3 = v.eps[2];
            const double wk = weightOf(kp);
            double wx[3][2];
            int cv[3][2][3];
            const int kvec[3] = {kv.h, kv.k, kv.l};
            const int mk[3] = {-kv.h, -kv.k, -kv.l};
            for (int r = 0; r < 3; ++r)
                for (int sg = 0; sg < 2; ++sg) {
                    const int ent = x.ent[r][sg];
                    wx[r][sg] = ent < 0 ? weightOf(-ent) : ent > 0 ? w.rweight[static_cast<size_t>(ent - 1)] : -1.0;
                    for (int c = 0; c < 3; ++c) cv[r][sg][c] = y.v[r][c] + (sg == 0 ? 1 : -1) * kvec[c];
                }
            // alpha(r, +-) of (y_r, +-k, the cross reflection y_r +- k).
            double al[3][2];
            for (int r = 0; r < 3; ++r)
                for (int sg = 0; sg < 2; ++sg) {
                    int neg3[3];
                    for (int c = 0; c < 3; ++c) neg3[c] = -cv[r][sg][c];
                    al[r][sg] = pc.cross(y.v[r], wy[r], sg == 0 ? kvec : mk, wk, neg3, wx[r][sg]);
                }
            // The six triplets of one y and two cross reflections.
            auto six = [&](int r, int ra, int sa, int rb, int sb) {
                int na[3], nb[3];
                for (int c = 0; c < 3; ++c) {
                    na[c] = -cv[ra][sa][c];
                    nb[c] = -cv[rb][sb][c];
                }
                return pc.cross(y.v[r], wy[r], na, wx[ra][sa], nb, wx[rb][sb]);
            };
            const double a3pm = six(2, 0, 0, 1, 1), a3mp = six(2, 0, 1, 1, 0);
            const double a2pm = six(1, 0, 0, 2, 1), a2mp = six(1, 0, 1, 2, 0);
            const double a1pm = six(0, 1, 0, 2, 1), a1mp = six(0, 1, 1, 2, 0);
            const double ap = x.eps[0][0], am = x.eps[0][1], bp = x.eps[1][0], bm = x.eps[1][1], cp = x.eps[2][0],
                         cm = x.eps[2][1];
            // The same six products as in p10, each under the root of the coefficients of the
            // three triplets involved. The division by the root of a0 follows in the last
            // callback. No coefficient is negative, being a square, 0 or 1.0e-10, so the roots are
            // real.
            q1 += epk * (ap * bm * std::sqrt(al[0][0] * al[1][1] * a3pm) + ap * cm * std::sqrt(al[0][0] * al[2][1] * a2pm) +
                         bp * am * std::sqrt(al[1][0] * al[0][1] * a3mp) + bp * cm * std::sqrt(al[1][0] * al[2][1] * a1pm) +
                         cp * am * std::sqrt(al[2][0] * al[0][1] * a2mp) + cp * bm * std::sqrt(al[2][0] * al[1][1] * a1mp));
            q2 += e3 * ((al[2][1] * cm + al[2][0] * cp) * epk + a3pm * ap * bm + a3mp * am * bp) +
                  e2 * ((al[1][1] * bm + al[1][0] * bp) * epk + a2pm * ap * cm + a2mp * am * cp) +
                  e1 * ((al[0][0] * ap + al[0][1] * am) * epk + a1pm * bp * cm + a1mp * bm * cp);
        },
        [&](Context& c, const TripletView& v, double q1, double q2) {
            q2 += c.a0 * v.eps[0] * v.eps[1] * v.eps[2];
            if (q2 < 0.0) q2 = 0.0;
            return q1 / (1.0 + q2 / 2.0);
        },
        [&](Context& c, const TripletView& v, double sumR) {
            // A coefficient of 0 would divide by zero, so such a triplet keeps its plain G.
            return v.g * (1.0 + (c.a0 > 0.0 ? sumR / std::sqrt(c.a0) : 0.0));
        });
    if (!ok) {
        emit(w.lines, "(' ATTENZIONE CI SONO TRIPLETTI SSW !!!!!')", {});
        errorText = "ATTENZIONE CI SONO TRIPLETTI SSW !!!!!";
        return -1;
    }
    classify(w, sumG, sumAbs, kfree, gmin, neg, es, false);
    tristat(w);
    return 0;
}

void tristat(InvWork& w) {
    const bool centric = w.group.centric != 0;
    RefStats& st = w.stats;
    if (centric) {
        if (w.known) st.relin2();
        st.ginit1();
    } else {
        if (w.known) st.relin1();
        st.ginit2();
    }
    const int listCount = w.set.listCount;
    if (listCount > 0)
        emit(w.lines, "(/,/,10X,'code',14X,'g(2r)',5X,'g(1r)',3X,'phi(calc)',4X,'phi(ver)',7X,'dphi',/)", {});
    int firstWrong = 0;
    double means[3][2] = {};
    int counts[3] = {};
    const int from[3] = {1, w.firstEs, w.firstNeg};
    const int num[3] = {w.npos, centric ? 0 : w.nes, w.nneg};
    for (int kind = 0; kind < 3; ++kind) {
        if (kind == 1 && centric) continue;
        double sd = 0.0, sa = 0.0;
        for (int c = 1; c <= num[kind]; ++c) {
            const int pos = from[kind] + c - 1;
            const double g0 = w.key[static_cast<size_t>(pos)];
            const TripletView v = trpunp(w, pos);
            const double phi = v.k * kPi / 180.0;
            const double cphi = std::cos(phi);
            double d = 0.0, g = 0.0;
            if (centric) {
                // The phases are 0 or 180 here, so g is positive when the sign of G' agrees with
                // the reference phase: G' = -0.8 at 180 degrees gives 0.8. Through d = 1 or -1 the
                // calculated phase becomes 0 or 180.
                g = g0 * cphi;
                if (w.known) st.relad2(g0, g, 1);
                st.gcount1(g0, g);
                d = g0 < 0.0 ? -1.0 : 1.0;
            } else {
                besrt1(g0, d);
                const double e = v.k > 180 ? 360 - v.k : v.k;
                if (w.known) st.relad1(g0, cphi, e, 1);
                st.gcount2(g0, d, cphi);
                g = d * cphi;
            }
            // Keeps the rank of the first positive triplet whose reference phase contradicts its
            // estimate, or 0 if there is none. The block runs from the largest G' down, so a high
            // rank means that the strongest estimates hold.
            if (kind == 0 && g < 0.0 && firstWrong == 0) firstWrong = c;
            if (w.known) {
                const double pc = std::acos(std::clamp(d, -1.0, 1.0));
                double dd = pc - phi;
                if (std::fabs(dd) > kPi) dd = -(2.0 * kPi - std::fabs(dd));
                sd += dd;
                sa += std::fabs(dd);
                if (w.set.print >= 1 && (c <= listCount || kind == 2))
                    emit(w.lines, "(4X,3I5,4X,2F10.2,3F12.2)",
                         {v.sign[0] * v.p[0], v.sign[1] * v.p[1], v.sign[2] * v.p[2], static_cast<float>(g0),
                          static_cast<float>(w.par[static_cast<size_t>(pos)] / 100.0), static_cast<float>(pc * 180.0 / kPi),
                          static_cast<float>(v.k), static_cast<float>(dd * 180.0 / kPi)});
            }
        }
        counts[kind] = num[kind];
        if (w.known && num[kind] > 0) {
            means[kind][0] = sd * 180.0 / (num[kind] * kPi);
            means[kind][1] = sa * 180.0 / (num[kind] * kPi);
        }
    }
    if (w.known) emit(w.lines, "(/,/,1X,'serial number of the first wrong triplet =',I5)", {firstWrong});
    emit(w.lines, "(/,20X,'            Triplets statistic')", {});
    // The printing calls must match the counters started at the top: ginit1 goes with gcount1 and
    // gprt1, ginit2 with gcount2 and gprt2, and the relin, relad and relpr calls pair up by number
    // in the same way.
    if (centric) {
        if (w.known) st.relpr2(w.lines);
        st.gprt1(w.lines);
    } else {
        if (w.known) {
            emit(w.lines,
                 "(/,/,49X,'<dphi>',5X,'</dphi/>',/,2X,I6,' positive relationships ',12X,2F10.3,/,2X,I6,' enantiomorph sensitive rel. ',7X,2F10.3,/,2X,I6,' negative relationships ',12X,2F10.3,/,/)",
                 {counts[0], static_cast<float>(means[0][0]), static_cast<float>(means[0][1]), counts[1],
                  static_cast<float>(means[1][0]), static_cast<float>(means[1][1]), counts[2],
                  static_cast<float>(means[2][0]), static_cast<float>(means[2][1])});
            st.relpr1(w.lines);
        }
        st.gprt2(w.lines);
    }
}

}  // namespace zix::relations
