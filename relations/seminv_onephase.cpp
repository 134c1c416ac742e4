// One-phase seminvariants: the phase of each selected seminvariant from its
// representation (the reflections k whose magnitudes, with the symmetry,
// determine it), by the first or the second representation formula.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "relations/emit.h"
#include "relations/seminv_terms.h"

namespace zix::relations {

namespace {

// Restricted-phase angle (radians) of a phase-restriction code.
double restrictedAngle(int code) {
    const double step = 8.0 * std::atan2(1.0, 1.0) / 24.0;  // 15 degrees
    // The listed codes stand for code - 1 steps, so code 7 gives 90 degrees and code 11 gives 150;
    // any other code, the general code 1 included, gives 0.
    switch (code) {
        case 3: return 2.0 * step;
        case 4: return 3.0 * step;
        case 5: return 4.0 * step;
        case 7: return 6.0 * step;
        case 9: return 8.0 * step;
        case 10: return 9.0 * step;
        case 11: return 10.0 * step;
        default: return 0.0;
    }
}

// Free-vector cells of the second formula: E and E^2 - 1 of sigma v R_p + h.
struct FreeCells {
    // Serials count from 1, so slot 0 is unused and 100 free vectors fit. The second index is the
    // sign sigma (0 for +1, 1 for -1) and the third is p - 1, up to the 24 operators semrec
    // allows. nsign tells how many of the two signs were filled.
    int nsign[101] = {};
    double a[101][2][24] = {};
    double wa[101][2][24] = {};
};

// The sums of one estimate.
struct OneSums {
    double x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0;
    int contributors = 0;
};

// The cells depend on h but not on k, so ss1 calls this once for each h and all contributors k
// then share the result.
void ss1fv(const SemContext& c, const Hkl& h, FreeCells& fc) {
    // ss1sec works out this same limit for itself. The two must agree, or it would read cells left
    // over from another h.
    const int nf = std::min({c.freeCount, 100, std::min(c.nrefl, kSemMaxSerial)});
    for (int v = 1; v <= nf; ++v) {
        // A negative ee is how semrec flags a restricted reflection in a non-centrosymmetric
        // group; such a v is used with the plus sign alone.
        fc.nsign[v] = (c.ee[static_cast<size_t>(v)] < 0) ? 1 : 2;
        for (int si = 0; si < fc.nsign[v]; ++si) {
            const int sg = si == 0 ? 1 : -1;
            for (int p = 1; p <= c.nop; ++p) {
                const Hkl& k = c.eqv(v, p);
                double e = 0.0, w = 0.0;
                esum(c, {sg * k[0], sg * k[1], sg * k[2]}, h, e, w);
                fc.a[v][si][p - 1] = e;
                fc.wa[v][si][p - 1] = w;
            }
        }
    }
}

// Records v in a series unless it is zero or an earlier cell recorded it.
double series(std::vector<double>& seen, double v) {
    if (v == 0.0) return 0.0;
    for (double x : seen)
        if (x == v) return 0.0;
    seen.push_back(v);
    return v;
}

// The second-formula term of one contributor k of the seminvariant h.
void ss1sec(const SemContext& c, const FreeCells& fc, int ownSerial, int m, const Hkl& h, const Hkl& k, double eh,
            double ek, double w, double f, double cs, double sn, OneSums& sums, std::vector<std::string>* out) {
    const double kap = (2.0 * w + 1.0) * f;
    if (out)
        emit(*out, "(1X,'&&&&',2(3I4,2F9.3,5X),' &&&& nmat=',I2,' &&&&',I5,F9.3)",
             {h[0], h[1], h[2], eh, eh * eh - 1.0, k[0], k[1], k[2], ek, w, m, kSemMaxSerial, c.freeThreshold});
    const double t2 = c.freeThreshold;
    const double n = c.invs2;
    double cx = 0.0, cy = 0.0;
    const int nf = std::min({c.freeCount, 100, std::min(c.nrefl, kSemMaxSerial)});
    for (int v = 1; v <= nf; ++v) {
        if (v == ownSerial) continue;
        const double ev = std::abs(c.ee[static_cast<size_t>(v)]) * 0.001;
        // Both sides are a whole number of thousandths times 0.001, so the equality is reliable.
        // It drops any free vector whose |E| equals that of k, not just k itself.
        if (ev == ek) continue;
        const double wv = ev * ev - 1.0;
        std::vector<double> s1seen, s2seen, s3seen, s4seen;
        double s1 = 0.0, s2 = 0.0, s3 = 0.0, s4 = 0.0;
        bool abandon = false;
        for (int si = 0; si < fc.nsign[v] && !abandon; ++si) {
            const int sg = si == 0 ? 1 : -1;
            for (int p = 1; p <= c.nop && !abandon; ++p) {
                const Hkl& vr = c.eqv(v, p);
                // semrec adds 1000 to all three indices of a repeat, so testing the first is
                // enough: -3 becomes 997. The test works as long as true indices stay below 500 in
                // size.
                if (std::abs(vr[0]) >= 500) continue;  // a repeated equivalent
                const Hkl sv = {sg * vr[0], sg * vr[1], sg * vr[2]};
                const double a = fc.a[v][si][p - 1];
                const double wa = fc.wa[v][si][p - 1];
                double b = 0.0, wb = 0.0;
                esum(c, sv, k, b, wb);
                double f2 = 1.0, f3 = 1.0, f4 = 1.0;
                if (wa == 0.0 && wb == 0.0) continue;
                if (a > t2 && a > ev) f2 = f3 = 0.0;
                if (wb == wa) continue;
                if (b > t2 && b > ev) continue;
                // v R_c + k with R_c the product of sigma R_p and R_m.
                const int sp = sg > 0 ? p : c.nop + p;
                const int rc = c.mult[static_cast<size_t>(sp)][static_cast<size_t>(m)];
                double cc = 0.0, wc = 0.0;
                if (rc > 0) {
                    const Hkl vrc = hklTimes(c.eqv(v, 1), c.mat[static_cast<size_t>(rc)].r);
                    esum(c, vrc, k, cc, wc);
                }
                if (cc > ev) f4 = 0.0;
                // An absent reflection has magnitude 0, so the tests against ek leave out zero. A
                // match discards v altogether, including what its earlier cells added.
                if ((ek == a && a != 0.0) || (ek == b && b != 0.0) || eh == b || a == ev) {
                    abandon = true;
                    break;
                }
                if (b == cc && b != 0.0) continue;
                s1 += series(s1seen, wa);
                // series runs even when its factor is 0, so the value is still recorded and a
                // later equal one in the same series adds nothing.
                s2 += f2 * series(s2seen, wa * wb);
                s3 += f3 * series(s3seen, wb);
                s4 += f4 * series(s4seen, wb * wc);
            }
        }
        if (abandon) continue;
        const double q1 = (s2 + s4) * wv * kap - 0.5 * (wv * s3 + s2);
        const double q2 = (wv * s1 + s4) * (eh * eh - 1.0) + (wv * s3 + s2) * w;
        // Clamping at 0 keeps the divisor 1 + cp at 1 or more, so a negative q2 cannot enlarge the
        // term or change its sign.
        const double cp = std::max(q2 / (2.0 * n), 0.0);
        const double ep = q1 / n;
        cx += cs * ep / (1.0 + cp);
        cy += sn * ep / (1.0 + cp);
    }
    sums.x2 += w * cs + cx;
    sums.y2 += w * sn + cy;
    if (out)
        emit(*out, "('  eps2,coef,codh,sr2,sum      ',9X,8F10.4)", {w, f, cs, sn, sums.x2, sums.y2, cx, cy});
}

// The representation of h through matrix m in one-phase mode. Returns false
// when the marks overflowed.
bool addOnePhaseRepresentation(SemContext& c, const SemSettings& s, const FreeCells& fc, int serial, int m, const Hkl& h, double eh,
             double theta, const CongSolution& sol, std::vector<int>& marks, OneSums& sums,
             std::vector<std::string>* out) {
    const double twopi = 8.0 * std::atan2(1.0, 1.0);
    const SemMatrix& mm = c.mat[static_cast<size_t>(m)];
    bool ok = true;
    forEachRepresentative(c, sol, [&](const Hkl& k, int entry) {
        const double ek = entry * 0.001;
        // Marking comes first: it negates the entries of k and its equivalents, and the
        // enumeration reads the table afresh at each step, so it passes over them from here on.
        if (!markeq(c, k, marks)) {
            ok = false;
            return false;
        }
        ++sums.contributors;
        double w = ek * ek - 1.0;
        // A contributor with the same |E| as h gets (ek^2 - 3) / 3 in place of ek^2 - 1: for ek =
        // 3 that is 2, not 8.
        if (ek == eh) w = (w - 2.0) / 3.0;
        // Translations are in 24ths of a cell edge, so k = (1,0,0) with t = (12,0,0) gives psi =
        // pi.
        const double psi = twopi * (k[0] * mm.t[0] + k[1] * mm.t[1] + k[2] * mm.t[2]) / 24.0;
        const double cs = std::cos(theta - psi), sn = std::sin(theta - psi);
        double f = 1.0;
        if (ek <= 0.4 || ek >= 0.9) {
            if (h[0] / 2 == k[0] && h[1] / 2 == k[1] && h[2] / 2 == k[2]) f = 0.5;
            // The product of the two index sums picks the treatment under the second formula. For
            // h = (2,0,4), k = (1,0,2) gives 6 * 3 = 18 and a direct sum, with f = 0.5 because h
            // is 2k; k = (1,1,2) gives 24 and goes to ss1sec.
            const int z = (std::abs(h[0]) + std::abs(h[1]) + std::abs(h[2])) * (std::abs(k[0]) + std::abs(k[1]) + std::abs(k[2]));
            if (z > 20 && s.formula == 2) {
                ss1sec(c, fc, serial, m, h, k, eh, ek, w, f, cs, sn, sums, out);
            } else if (z <= 20) {
                sums.x2 += w * f * cs;
                sums.y2 += w * f * sn;
            }
        } else {
            sums.x2 += w * f * cs;
            sums.y2 += w * f * sn;
        }
        sums.x1 += w * f * cs;
        sums.y1 += w * f * sn;
        if (s.formula == 1) {
            sums.x2 += w * f * cs;
            sums.y2 += w * f * sn;
        }
        return true;
    });
    return ok;
}

}  // namespace

// Looks up |E| and E^2 - 1 at u + v. Both stay 0 when the sum is the origin, lies outside the
// index limits or has no entry, so callers read 0 as no contribution.
void esum(const SemContext& c, const Hkl& u, const Hkl& v, double& e, double& w) {
    e = 0.0;
    w = 0.0;
    const int s = supidx(c, {u[0] + v[0], u[1] + v[1], u[2] + v[2]});
    if (s <= 0) return;
    // A negative sign is just the mark set by markeq, so a used reflection still supplies its
    // magnitude here. kSemAbsent has to be ruled out before abs is taken.
    const int t = c.etable[static_cast<size_t>(s)];
    if (t == kSemAbsent) return;
    e = std::abs(t) * 0.001;
    w = e * e - 1.0;
}

// Negates the table entries of k and its equivalents and lists their positions in marks. Entries
// already negative are left alone, so no position is listed twice when two operators give the same
// reflection.
bool markeq(SemContext& c, const Hkl& k, std::vector<int>& marks) {
    for (int p = 1; p <= c.nop; ++p) {
        const int s = supidx(c, hklTimes(k, c.mat[static_cast<size_t>(p)].r));
        if (s <= 0) continue;
        int& t = c.etable[static_cast<size_t>(s)];
        if (t == kSemAbsent || t <= 0) continue;
        // Checked before the sign changes, so whatever has been negated is also in marks and
        // unmark can restore it.
        if (static_cast<int>(marks.size()) >= kSemMaxMarks) return false;
        t = -t;
        marks.push_back(s);
    }
    return true;
}

void unmark(SemContext& c, std::vector<int>& marks) {
    for (int s : marks) {
        int& t = c.etable[static_cast<size_t>(s)];
        if (t != kSemAbsent) t = std::abs(t);
    }
    marks.clear();
}

// Walks x plus whole multiples of up to three free directions and hands fn each point whose entry
// is present and unmarked. fn may change the table between calls, and ends the walk by returning
// false.
void forEachRepresentative(const SemContext& c, const CongSolution& sol,
                           const std::function<bool(const Hkl&, int)>& fn) {
    const int lim = std::max({c.hmax, c.kmax, c.lmax});
    const int x0 = std::max({std::abs(sol.x[0]), std::abs(sol.x[1]), std::abs(sol.x[2])});
    const int nfree = std::min(static_cast<int>(sol.free.size()), 3);
    // The box is generous; points beyond the index limits are filtered out below. A largest limit
    // of 10, x0 = 2 and two free directions give -24 to 24 for each; with no free direction, x is
    // the one candidate.
    const int bound = nfree == 0 ? 0 : nfree * (lim + x0);
    int t[3] = {0, 0, 0};
    int lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    for (int j = 0; j < nfree; ++j) {
        lo[j] = -bound;
        hi[j] = bound;
    }
    for (t[0] = lo[0]; t[0] <= hi[0]; ++t[0])
        for (t[1] = lo[1]; t[1] <= hi[1]; ++t[1])
            for (t[2] = lo[2]; t[2] <= hi[2]; ++t[2]) {
                Hkl k = sol.x;
                for (int j = 0; j < nfree; ++j)
                    for (int q = 0; q < 3; ++q) k[static_cast<size_t>(q)] += t[j] * sol.free[static_cast<size_t>(j)][static_cast<size_t>(q)];
                if (std::abs(k[0]) > c.hmax || std::abs(k[1]) > c.kmax || std::abs(k[2]) > c.lmax) continue;
                // supidx folds k and -k onto one entry, so marking one of them removes the other
                // as well.
                const int sidx = supidx(c, k);
                if (sidx <= 0) continue;
                const int entry = c.etable[static_cast<size_t>(sidx)];
                if (entry < 0) continue;  // absent or already used
                if (!fn(k, entry)) return;
            }
}

// Shell sort into decreasing order. key is rearranged in place, and index[i] receives the original
// position of the key now at i; equal keys may change their relative order.
void alsort(std::vector<int>& index, std::vector<double>& key) {
    const int n = static_cast<int>(key.size());
    index.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) index[static_cast<size_t>(i)] = i;
    if (n < 2) return;
    // The first gap is the largest power of two below n, 8 for n = 10. The last pass, with gap 1,
    // is a plain insertion sort that completes the order.
    int gap = 1;
    while (gap * 2 < n) gap *= 2;
    for (; gap >= 1; gap /= 2)
        for (int start = 0; start < gap; ++start)
            for (int i = start + gap; i < n; i += gap) {
                const double k = key[static_cast<size_t>(i)];
                const int ix = index[static_cast<size_t>(i)];
                int j = i;
                while (j - gap >= 0 && k > key[static_cast<size_t>(j - gap)]) {
                    key[static_cast<size_t>(j)] = key[static_cast<size_t>(j - gap)];
                    index[static_cast<size_t>(j)] = index[static_cast<size_t>(j - gap)];
                    j -= gap;
                }
                key[static_cast<size_t>(j)] = k;
                index[static_cast<size_t>(j)] = ix;
            }
}

namespace {

// The result of a one-phase run that ends on an internal inconsistency: the
// lines so far, then the stop lines and the stop code.
OnePhaseResult programmingError(OnePhaseResult r, const char* where, const char* what) {
    r.stopLines = {where, what, " zix ends in error"};
    r.stopCode = 1234;
    return r;
}

}  // namespace

// Needs the tables of semrec and the E table of semetb. For each h the representations of its
// matrices add into one OneSums, which yields an alpha for both formulas; the formula asked for
// then decides acceptance.
OnePhaseResult ss1(SemContext& c, const SemSettings& s) {
    OnePhaseResult r;
    const double rad = 45.0 / std::atan2(1.0, 1.0);
    r.formula = s.formula;
    r.searchCount = c.searchCount;
    r.searchThreshold = c.searchThreshold;
    if (c.searchCount >= 1 && c.searchCount <= 199)
        r.searchThreshold = std::abs(c.ee[static_cast<size_t>(c.searchCount)]) * 0.001;
    r.freeCount = c.freeCount;
    r.freeThreshold = c.freeThreshold;
    const int nsel = static_cast<int>(c.selected.size());
    r.estimates.assign(static_cast<size_t>(nsel), OnePhaseEstimate{});
    const auto fc = std::make_unique<FreeCells>();
    std::vector<int> marks;
    const int chosen = s.formula == 1 ? 0 : 1;
    for (int d = 0; d < nsel; ++d) {
        const int i = c.selected[static_cast<size_t>(d)];
        OnePhaseEstimate& est = r.estimates[static_cast<size_t>(d)];
        est.serial = i;
        est.h = c.eqv(i, 1);
        const double eh = std::abs(c.ee[static_cast<size_t>(i)]) * 0.001;
        est.e = eh;
        // Leaves the loop rather than skipping one entry, so later selections get no estimate and
        // keep their initial values.
        if (eh < r.searchThreshold) break;
        // cp packs 1000 * code + phase: 7090 is code 7 with reference phase 90.
        const int code = c.cp[static_cast<size_t>(i)] / 1000;
        est.code = code;
        est.phaseRef = c.cp[static_cast<size_t>(i)] - 1000 * code;
        const double theta = code == 1 ? 0.0 : restrictedAngle(code);
        OneSums sums;
        const Recognised& rc = c.recognised[static_cast<size_t>(c.selectedEntry[static_cast<size_t>(d)])];
        if (s.formula == 2) ss1fv(c, est.h, *fc);
        for (int mi = 0; mi < rc.nmat; ++mi) {
            const int m = rc.mats[mi];
            // the recognition gave this seminvariant its matrices and passed
            // their congruences: a missing matrix or one h does not satisfy
            // is a fault of the program
            if (m == 0) return programmingError(std::move(r), "**** subroutine ss1 (kkk) ****", "****  programming  error  ****");
            const CongSolution sol = congsl(c.mat[static_cast<size_t>(m)].smith, est.h);
            if (!sol.ok)
                return programmingError(std::move(r), "**** subroutine ss1 (idiof) ****", " ****  programming  error  ****");
            if (s.printLevel >= 3) r.detail.push_back(matchLine(i, est.h, m, c.mat[static_cast<size_t>(m)].r, sol));
            addOnePhaseRepresentation(c, s, *fc, i, m, est.h, eh, theta, sol, marks, sums, s.printLevel >= 1 ? &r.detail : nullptr);
        }
        // Done after the last matrix, not between matrices, so that a k counts once for this h and
        // is available again to the next.
        unmark(c, marks);
        est.contributors = sums.contributors;
        if (sums.contributors == 0) continue;
        double phi[2] = {0.0, 0.0};
        const double xs[2] = {sums.x1, sums.x2}, ys[2] = {sums.y1, sums.y2};
        if (code != 1) {
            ++r.restrictedCount;
            for (int f = 0; f < 2; ++f) {
                // The sign carries the result: negative means the phase is theta plus 180 degrees.
                // prob is the confidence in that choice, from 0.5 at alpha = 0 to about 0.88 at
                // |alpha| = 1.
                est.alpha[f] = 0.5 * eh * xs[f] / c.invs;
                est.prob[f] = 0.5 + 0.5 * std::tanh(std::fabs(est.alpha[f]));
            }
        } else {
            ++r.generalCount;
            for (int f = 0; f < 2; ++f) {
                est.alpha[f] = 0.5 * eh * std::sqrt(xs[f] * xs[f] + ys[f] * ys[f]) / c.invs;
                phi[f] = std::atan2(ys[f], xs[f]);
            }
        }
        double estimate[2] = {0.0, 0.0};
        const int nf = (s.formula == 1 && c.known) ? 1 : 2;
        for (int f = 0; f < nf; ++f) {
            est.mark[f] = ' ';
            double e = code == 1 ? phi[f] : theta;
            if (est.alpha[f] < 0.0) e += std::atan2(0.0, -1.0);
            est.alpha[f] = std::fabs(est.alpha[f]);
            r.alphaSum[f] += est.alpha[f];
            e *= rad;
            estimate[f] = e;
            // A restricted phase has two possible values 180 degrees apart, so a negative cosine
            // against the reference means that the other one was picked.
            if (c.known && code != 1 && std::cos((e - est.phaseRef) / rad) < 0.0) est.mark[f] = '*';
        }
        // A weak estimate is taken out of the count made above, but its alpha remains in alphaSum
        // and so still affects the scale of the stored list.
        if (est.alpha[chosen] < 0.2) {
            if (code != 1) --r.restrictedCount;
            else --r.generalCount;
            continue;
        }
        double e = estimate[chosen];
        // One turn is enough: atan2 gives -180 to 180, and a restricted phase reaches at most 150
        // + 180.
        if (e < 0.0) e += 360.0;
        if (e >= 360.0) e -= 360.0;
        est.rejected = false;
        // The sign is reused to record a wrong choice; the stored list turns it into the wrong
        // flag and keeps the magnitude.
        est.alphaChosen = est.mark[chosen] == '*' ? -est.alpha[chosen] : est.alpha[chosen];
        est.phase = static_cast<int>(e + 0.5);
        if (s.both != 0) {
            const std::string m0(1, est.mark[0]), m1(1, est.mark[1]);
            if (code != 1)
                emit(r.detail, "(1X,I5,')',3I4,F8.3,F6.1,I4,1X,2(F7.3,1X,F5.3,A1),7X,I5,8X,I3,2X,'  ')",
                     {est.serial, est.h[0], est.h[1], est.h[2], est.e, static_cast<double>(est.phaseRef), est.contributors,
                      est.alpha[0], est.prob[0], m0, est.alpha[1], est.prob[1], m1, est.phase, code});
            else
                emit(r.detail, "(1X,I5,')',3I4,F8.3,F6.1,I4,1X,2(F7.3,1X,5X,A1),7X,I5,8X,I3,'  ')",
                     {est.serial, est.h[0], est.h[1], est.h[2], est.e, static_cast<double>(est.phaseRef), est.contributors,
                      est.alpha[0], m0, est.alpha[1], m1, est.phase, code});
            emit(r.detail, "(1X,104('-'))", {});
        }
    }

    // The stored list: |alpha| of the accepted estimates, scaled with the
    // second formula by the ratio of the two sums (at most 1).
    double scale = 1.0;
    if (s.formula == 2 && r.alphaSum[1] > 0.0) scale = std::min(r.alphaSum[0] / r.alphaSum[1], 1.0);
    std::vector<double> key;
    std::vector<int> which;
    for (int d = 0; d < nsel; ++d) {
        const OnePhaseEstimate& est = r.estimates[static_cast<size_t>(d)];
        if (est.rejected || est.alphaChosen == 0.0) continue;
        key.push_back(std::fabs(est.alphaChosen) * scale);
        which.push_back(d);
    }
    std::vector<int> order;
    // order[n] is a position in which, and which gives the estimate, so two steps lead from a
    // sorted key back to its seminvariant.
    alsort(order, key);
    double psum = 0.0;
    for (size_t n = 0; n < order.size(); ++n) {
        const double a = key[n];
        if (a == 0.0) break;
        const OnePhaseEstimate& est = r.estimates[static_cast<size_t>(which[static_cast<size_t>(order[n])])];
        OnePhaseItem it;
        it.serial = est.serial;
        it.h = est.h;
        it.e = est.e;
        it.alpha = a;
        it.phase = est.phase;
        it.code = est.code;
        it.general = est.code == 1;
        it.wrong = est.alphaChosen < 0.0;
        if (a >= 0.8) ++r.reliable;
        if (it.general) {
            r.anyGeneral = true;
        } else if (c.known) {
            // a = 1 gives p = 0.881, which adds 0.381 to psum for a right phase and -0.381 for a
            // wrong one.
            double p = 0.5 + 0.5 * std::tanh(a);
            if (it.wrong) p = 1.0 - p;
            psum += p - 0.5;
            ++r.ariCount;
        }
        r.stored.push_back(it);
    }
    // Twice the mean excess over 0.5, so it lies between -1 and 1; max prevents a division by zero
    // when nothing was counted.
    r.ari = 2.0 * psum / std::max(r.ariCount, 1);
    r.noneSelected = nsel == 0;
    r.calculated = nsel;
    return r;
}

}  // namespace zix::relations
