/*
 * Works on the ratios P1/P2 and P3/P2, since a common factor only changes the overall scale and
 * can be set at the end. analyseWeights rescales the given scheme, sorts the reflections, cuts
 * them into ranges, shifts the two ratios by linearised least squares until the range means stop
 * improving, and rescales once more. The range helpers fix the cut, and the directive reader fills
 * the control words that steer the fit.
 */
#include "refine/wtanal.h"

#include <algorithm>
#include <cmath>

#include "lists/dataline.h"
#include "lists/matrix.h"

using zix::lists::matinv;
using zix::lists::nxtfld;
using zix::lists::rdint;
using zix::lists::rdrls;
using zix::lists::setDataLine;

namespace zix::refine {
namespace {

// Bounds the halving of a shift: when the ratio itself is negative, halving a negative shift
// cannot bring the sum up to zero, and the loop would not end.
constexpr int kMaxHalvings = 60;

// sum_k P(k)/P2 Fo^(k-1) over every parameter: the denominator of scheme 2
// divided by P2.
double ratioDenominator(const std::vector<double>& ratio, double fo) {
    double s = 0.0, pw = 1.0;
    for (double r : ratio) {
        s += r * pw;
        pw *= fo;
    }
    return s;
}

// d^2 / den, and 0 for a denominator that is not positive: such a
// reflection has no weight, as the refinement's weight routine gives it.
double weighted(double d2, double den) { return den > 0.0 ? d2 / den : 0.0; }

}  // namespace

// Only the first four letters of the keyword count, and a shorter one is filled with blanks, hence
// "end ". A value of 0 restores the default. Words set by earlier lines stay set when a later line
// fails.
int readWeightDirective(const std::string& line, WeightControl& ctl) {
    setDataLine(line);
    std::string field;
    int length = 0;
    if (nxtfld(field, length) != 0) return -1;
    std::string key = field.substr(0, std::min<size_t>(4, field.size()));
    key.resize(4, ' ');
    if (key == "prin") {
        ctl.print = 1;
    } else if (key == "verb") {
        ctl.verbose = true;
    } else if (key == "cycl" || key == "inte") {
        const int v = rdint();
        if (key == "cycl") ctl.cycleLimit = v == 0 ? 5 : v;
        else ctl.ranges = v == 0 ? 8 : v;
    } else if (key == "erro" || key == "fudg") {
        double v = 0.0;
        if (rdrls(&v, 1) == -1) return -1;
        if (key == "erro") ctl.threshold = v > 0.0 ? static_cast<float>(v) : 0.02f;
        else ctl.fudge = v == 0.0 ? 1.0f : static_cast<float>(v);
    } else if (key == "end ") {
        return 1;
    } else {
        return -1;
    }
    return 0;
}

int weightRangeCount(int n, int asked) {
    // Only the default of 8 grows, until a range holds at most 120 reflections: 2000 reflections
    // give 17 ranges, as 2000/16 = 125 and 2000/17 = 117.
    int r = asked;
    if (asked == 8)
        while (n / r > kMaxRanges) ++r;
    // At most the ranges the tables hold, and no range without a reflection.
    r = std::min({r, kMaxRanges, std::max(n, 1)});
    // A count of 0 would make weightRangeStarts divide by zero.
    return std::max(r, 1);
}

std::vector<int> weightRangeStarts(int n, int r) {
    const int nr = n / r;
    const int rem = n - r * nr;
    std::vector<int> start(static_cast<size_t>(r) + 1);
    start[0] = 0;
    // Leftover reflections go one each to the first rem - 1 ranges, and the last range takes the
    // rest: n = 10 and r = 4 give starts 0, 3, 5, 7, 10, so sizes 3, 2, 2, 3.
    for (int i = 2; i <= r; ++i) start[static_cast<size_t>(i - 1)] = start[static_cast<size_t>(i - 2)] + (i <= rem ? nr + 1 : nr);
    start[static_cast<size_t>(r)] = n;
    return start;
}

// The failure returns come before the sort, so a failed analysis leaves the order of refl alone.
WeightAnalysis analyseWeights(std::vector<WeightReflection>& refl, float scale, int refined,
                              const std::vector<float>& params, const WeightControl& ctl, bool analysisOnly) {
    WeightAnalysis out;
    const double k = std::fabs(static_cast<double>(scale));
    const int n = static_cast<int>(refl.size());
    if (params.size() < 2 || params[1] == 0.0f) {
        out.failure = WeightFailure::NoFoTerm;
        return out;
    }
    if (n - refined <= 0) {
        out.failure = WeightFailure::TooFew;
        return out;
    }
    const double dof = static_cast<double>(n - refined);
    auto diff = [&](const WeightReflection& r) { return static_cast<double>(r.fo) - k * static_cast<double>(r.fc); };

    // Rescaling: every parameter times the mean of P2 w d^2.
    std::vector<double> ratio;
    for (float p : params) ratio.push_back(static_cast<double>(p) / static_cast<double>(params[1]));
    double sq = 0.0;
    for (const WeightReflection& r : refl) {
        const double d = diff(r);
        sq += weighted(d * d, ratioDenominator(ratio, r.fo));
    }
    const double m = sq / dof;
    // m becomes the new P2, so it must be positive; the negated test also stops a NaN.
    if (!(m > 0.0)) {
        out.failure = WeightFailure::NoMisfit;
        return out;
    }
    out.goofBefore = static_cast<float>(std::sqrt(m));
    // The ratio of P2 to itself is 1, so P2 becomes m and the sum of w d^2 over dof becomes 1.
    // Parameters 4, 8, 0.04 have ratios 0.5, 1, 0.005, and m = 2 gives 1, 2, 0.01.
    for (double r : ratio) out.rescaled.push_back(static_cast<float>(r * m));
    {
        std::vector<double> p(out.rescaled.begin(), out.rescaled.end());
        double sumD = 0.0, sumFo = 0.0, sumWd2 = 0.0, sumWfo2 = 0.0;
        for (const WeightReflection& r : refl) {
            const double d = diff(r);
            const double den = ratioDenominator(p, r.fo);
            const double w = den > 0.0 ? 1.0 / den : 0.0;
            sumD += std::fabs(d);
            sumFo += std::fabs(static_cast<double>(r.fo));
            sumWd2 += w * d * d;
            sumWfo2 += w * static_cast<double>(r.fo) * r.fo;
        }
        out.r = sumFo > 0.0 ? static_cast<float>(100.0 * sumD / sumFo) : 0.0f;
        out.wr = sumWfo2 > 0.0 ? static_cast<float>(100.0 * std::sqrt(sumWd2 / sumWfo2)) : 0.0f;
        out.s = static_cast<float>(std::sqrt(sumWd2 / dof));
    }
    out.starting = out.rescaled;

    // The fit over ranges of Fo.
    std::stable_sort(refl.begin(), refl.end(), [](const WeightReflection& a, const WeightReflection& b) { return a.fo < b.fo; });
    // Ranges are index blocks, so the sort by Fo must come first.
    const int nRanges = weightRangeCount(n, ctl.ranges);
    out.rangeCount = nRanges;
    const std::vector<int> start = weightRangeStarts(n, nRanges);
    const double p2 = out.rescaled[1];
    double a = out.rescaled[0] / p2;
    // A missing P3 starts at 0 and is fitted too; a fourth parameter takes part only in the
    // rescaling above.
    double c = out.rescaled.size() > 2 ? out.rescaled[2] / p2 : 0.0;
    double fPrev = 99999.0, target = 0.0;
    bool converged = false;
    int limit = ctl.cycleLimit;
    std::vector<double> mi(static_cast<size_t>(nRanges)), d1(static_cast<size_t>(nRanges)), d2(static_cast<size_t>(nRanges));
    for (int cycle = 1;; ++cycle) {
        WeightCycle cy;
        cy.cycle = cycle;
        double minV = 1000.0, maxV = 0.0;
        for (int i = 0; i < nRanges; ++i) {
            const int lo = start[static_cast<size_t>(i)], hi = start[static_cast<size_t>(i) + 1];
            double sq0 = 0.0, s1 = 0.0, s2 = 0.0;
            for (int j = lo; j < hi; ++j) {
                const WeightReflection& r = refl[static_cast<size_t>(j)];
                const double d = diff(r);
                const double fo = r.fo;
                const double den = a + fo + c * fo * fo;
                // A skipped reflection still counts in cnt, so it enters the mean as 0.
                if (den <= 0.0) continue;
                sq0 += d * d / den;
                // s1 and s2 collect the derivatives of d^2/den by a and c, which are -d^2/den^2
                // and -Fo^2 d^2/den^2; the sign is added below.
                s1 += d * d / (den * den);
                s2 += fo * fo * d * d / (den * den);
            }
            const double cnt = hi - lo;
            mi[static_cast<size_t>(i)] = sq0 / cnt;
            d1[static_cast<size_t>(i)] = -s1 / cnt;
            d2[static_cast<size_t>(i)] = -s2 / cnt;
            const double v = mi[static_cast<size_t>(i)] / p2;
            minV = std::min(minV, v);
            maxV = std::max(maxV, v);
            WeightRange wr;
            wr.count = hi - lo;
            wr.foLow = refl[static_cast<size_t>(lo)].fo;
            wr.foHigh = i + 1 < nRanges ? refl[static_cast<size_t>(hi)].fo : refl[static_cast<size_t>(n - 1)].fo;
            wr.v = static_cast<float>(v);
            cy.ranges.push_back(wr);
        }
        // The target is fixed in cycle 1, so that F can be compared between cycles. Means more
        // than half the plain mean away from it are left out: 1, 1.2, 0.8, 5 have plain mean 2, so
        // 1 and 1.2 count and the target is 1.1.
        if (cycle == 1) {
            double plain = 0.0;
            for (double x : mi) plain += x;
            plain /= nRanges;
            double sum = 0.0;
            int inside = 0;
            for (double x : mi)
                if (x >= 0.5 * plain && x <= 1.5 * plain) {
                    sum += x;
                    ++inside;
                }
            // Two means of 0 and 10, say, leave nothing between 2.5 and 7.5. final stays empty
            // then, so badDistribution must be tested before final is read.
            if (inside == 0) {
                cy.shown = true;
                out.cycles.push_back(cy);
                out.badDistribution = true;
                return out;
            }
            target = sum / inside;
        }
        double da = 0.0, dc = 0.0;
        if (!analysisOnly) {
            // Normal equations of m_i + D_i1 da + D_i2 dc = T, columns three apart.
            float mat[9] = {}, rhs[6] = {};
            double m11 = 0, m12 = 0, m22 = 0, b1 = 0, b2 = 0;
            for (size_t i = 0; i < mi.size(); ++i) {
                m11 += d1[i] * d1[i];
                m12 += d1[i] * d2[i];
                m22 += d2[i] * d2[i];
                b1 += d1[i] * (target - mi[i]);
                b2 += d2[i] * (target - mi[i]);
            }
            mat[0] = static_cast<float>(m11);
            mat[1] = mat[3] = static_cast<float>(m12);
            mat[4] = static_cast<float>(m22);
            rhs[0] = static_cast<float>(b1);
            rhs[1] = static_cast<float>(b2);
            float det = 0.0f;
            matinv(mat, 2, rhs, 1, det);
            if (det != 0.0f) {
                da = rhs[0];
                dc = rhs[1];
            }
        }
        // F and the table belong to the ratios before this cycle's shift; the next cycle shows
        // what the shift achieved.
        double f = 0.0;
        for (double x : mi) f += (target - x) * (target - x);
        const double average = target / p2;
        cy.minV = static_cast<float>(minV);
        cy.maxV = static_cast<float>(maxV);
        cy.average = static_cast<float>(average);
        cy.spread = static_cast<float>(50.0 * (maxV - minV) / average);
        cy.f = static_cast<float>(f);
        cy.shown = cycle == 1 || cycle == limit;
        out.cycles.push_back(cy);
        if (!analysisOnly) {
            // A ratio is kept from going negative by halving its shift; one
            // that is negative already keeps its value.
            for (auto [x, dx] : {std::pair<double*, double>{&a, da}, std::pair<double*, double>{&c, dc}}) {
                int halvings = 0;
                // With a = 0.3 and da = -1 the shift is halved twice to -0.25, giving 0.05.
                while (*x + dx < 0.0 && halvings < kMaxHalvings) {
                    dx *= 0.5;
                    ++halvings;
                }
                if (*x + dx < 0.0) dx = 0.0;
                *x += static_cast<double>(ctl.fudge) * dx;
            }
        }
        const double decrease = fPrev - f;
        if (decrease < 0.0 || converged) break;
        // Testing F first avoids a division by zero. A fall from 1.00 to 0.99 is 0.0101 of F,
        // below the default 0.02, so the fit runs one more cycle, even past the limit asked for:
        // convergence in cycle 5 of 5 leads to a sixth.
        if (f <= 0.0 || decrease / f < static_cast<double>(ctl.threshold)) {
            converged = true;
            limit = cycle + 1;
        }
        if (analysisOnly || cycle == limit) break;
        fPrev = f;
    }
    double fin = 0.0;
    for (const WeightReflection& r : refl) {
        const double d = diff(r);
        const double fo = r.fo;
        fin += weighted(d * d, a + fo + c * fo * fo);
    }
    // The shifts changed the overall scale, so the ratios are scaled anew as above, with P2 = mf.
    const double mf = fin / dof;
    out.final = {static_cast<float>(a * mf), static_cast<float>(mf), static_cast<float>(c * mf)};
    double g = 0.0;
    for (const WeightReflection& r : refl) {
        const double d = diff(r);
        const double fo = r.fo;
        // Recomputed from the rounded parameters, so the result can differ slightly from 1.
        g += weighted(d * d, out.final[0] + out.final[1] * fo + out.final[2] * fo * fo);
    }
    out.finalGoof = static_cast<float>(std::sqrt(g / dof));
    return out;
}

}  // namespace zix::refine
