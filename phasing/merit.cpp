/*
 * Scores the phases of one trial: it rebuilds alpha for the strong reflections, compares it with
 * expected values, tests the phase sums of the invariant tables and the resultants of the weak
 * reflections, and folds the outcome into a combined figure. trialMerit runs the helpers in a
 * fixed order, because trialAlphas first clears poorly weighted phases in the caller's arrays,
 * alphaStatistics then derives mabs from the new alphas, and psiZeroFigures divides by that mabs.
 * Phases are whole degrees in which 0 means "no phase". Reflection numbers start at 1, so element
 * 0 of the per-reflection arrays is unused, and a negative member enters with its phase reversed.
 */
#include "phasing/merit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "control/numeric.h"

using zix::control::besrat;

namespace zix::phasing {

namespace {

constexpr double kDegree = M_PI / 180.0;


// The remainder keeps the sign of a, so -390 becomes -30; the cosine and sine are the same for
// either angle.
double cosDegrees(long a) { return std::cos(static_cast<double>(a % 360) * kDegree); }
double sinDegrees(long a) { return std::sin(static_cast<double>(a % 360) * kDegree); }

// Product of the E of the members other than h (the first occurrence of h
// is h's own) and the sum of their signed phases plus the shift, seen from
// h; false when a member has no phase of weight above 0.1.
bool othersOf(const PhaseProblem& p, const Relation& rel, int h, const std::vector<int>& phi,
              const std::vector<double>& wgt, double& eprod, long& sum) {
    // The relation is read as a phase sum that should vanish, solved for the phase of h. With
    // members -5, 7, 9, shift 2 and phases 100 and 50 for 7 and 9, h = 5 gives -(-1) * (150 + 30)
    // = 180, and indeed -180 + 100 + 50 + 30 = 0. When the result is false, eprod and sum may be
    // half built and must not be used.
    bool own = false;
    int sh = 1;
    eprod = 1.0;
    sum = 0;
    for (int m : rel.members) {
        if (m == 0) continue;
        int k = std::abs(m);
        // A second occurrence of h falls through and is treated like any other member, so its own
        // phase and weight are then needed.
        if (k == h && !own) {
            own = true;
            sh = m < 0 ? -1 : 1;
            continue;
        }
        // The range test has to come first, since it guards the array accesses after it.
        if (k > p.nr || wgt[static_cast<size_t>(k)] <= 0.1 || phi[static_cast<size_t>(k)] == 0) return false;
        eprod *= p.emod[static_cast<size_t>(k)];
        sum += (m < 0 ? -1 : 1) * phi[static_cast<size_t>(k)];
    }
    sum = -sh * (sum + 15L * rel.shift);
    return own;
}

// Sum of the signed phases of every member plus 15 shift; false when one
// has no phase. With unsignedFirst the first member enters without its sign.
bool phaseSum(const Relation& rel, const std::vector<int>& phi, int nr, bool unsignedFirst, long& sum) {
    // A false return can leave a partial sum behind, so callers skip the relation without reading
    // it.
    sum = 15L * rel.shift;
    bool first = true;
    for (int m : rel.members) {
        if (m == 0) continue;
        int k = std::abs(m);
        if (k > nr || phi[static_cast<size_t>(k)] == 0) return false;
        int sign = (m < 0 && !(unsignedFirst && first)) ? -1 : 1;
        sum += sign * phi[static_cast<size_t>(k)];
        first = false;
    }
    return true;
}

// Denominators up to 1e-5 leave the numerator undivided, so an empty table, with both sums 0,
// yields 0 instead of a division by zero.
double ratio(double num, double den) { return den > 1e-5 ? num / den : num; }

// Resultant of the strong pairs of weak reflection j over its relations
// whose two phases are present, with the sum of the squared moduli.
struct WeakSum {
    double c = 0.0, s = 0.0, e2 = 0.0;
    int n = 0;
};
// The relations of j are psi[weakFirst[j-1]] up to but not including psi[weakFirst[j]]. The
// members index phi and emod without a range test, so they must lie within those arrays.
WeakSum weakResultant(const PhaseProblem& p, double f, const std::vector<int>& phi, int j) {
    WeakSum w;
    for (int q = p.weakFirst[static_cast<size_t>(j - 1)]; q < p.weakFirst[static_cast<size_t>(j)]; ++q) {
        const PsiRelation& r = p.psi[static_cast<size_t>(q)];
        const int pa = phi[static_cast<size_t>(std::abs(r.a))], pb = phi[static_cast<size_t>(std::abs(r.b))];
        if (pa == 0 || pb == 0) continue;
        const double e = p.emod[static_cast<size_t>(std::abs(r.a))] * p.emod[static_cast<size_t>(std::abs(r.b))] * f;
        // 36000 is a hundred full turns and does not change the cosine or sine.
        const long t = (r.a < 0 ? -pa : pa) + (r.b < 0 ? -pb : pb) + 15L * r.shift + 36000;
        w.c += e * cosDegrees(t);
        w.s += e * sinDegrees(t);
        w.e2 += e * e;
        ++w.n;
    }
    return w;
}

// E.1: alpha of every reflection from its triplets and quartets with the
// phases of the trial; clears the phases of weight 0.1 or less. Fills
// fm.alpha, nund, err and werr; `computed` marks the reflections whose
// alpha was computed.
void trialAlphas(const PhaseProblem& p, double f, double f4, std::vector<int>& phi, std::vector<double>& wgt,
                 const std::vector<int>& refphi, TrialMerit& fm, std::vector<char>& computed) {
    const size_t size = static_cast<size_t>(p.nr) + 1;
    const bool withRef = !refphi.empty();
    std::vector<double> alpha(size, 0.0);
    computed.assign(size, 0);
    double errSum = 0.0, werrSum = 0.0, alphaRef = 0.0;
    int ncomputed = 0;
    for (int h = 1; h <= p.nr; ++h) {
        const size_t hs = static_cast<size_t>(h);
        // Without contributions no alpha can be formed. This test precedes the weight test, so
        // such a reflection keeps its phase and weight even when the weight is low.
        if (p.first[hs] == p.first[hs - 1]) {
            ++fm.nund;
            continue;
        }
        // Clearing the phase matters beyond this function: phaseSum and weakResultant look at phi
        // alone, not at the weight. Clearing inside the loop does not make the alphas depend on
        // the order of h, because othersOf tests the weight itself.
        if (wgt[hs] <= 0.1) {
            ++fm.nund;
            phi[hs] = 0;
            wgt[hs] = 0.0;
            continue;
        }
        double c = 0.0, s = 0.0;
        for (int q = p.first[hs - 1]; q < p.first[hs]; ++q) {
            const Relation& rel = p.relations[static_cast<size_t>(p.contrib[static_cast<size_t>(q)])];
            int n = memberCount(rel);
            if (n < 3) continue;
            double eprod = 0.0;
            long sum = 0;
            if (!othersOf(p, rel, h, phi, wgt, eprod, sum)) continue;
            // Triplets are scaled by f, larger relations by f4, which trialMerit builds from the
            // square of the normalization factor.
            double kappa = n == 3 ? eprod * f : eprod * f4;
            c += kappa * cosDegrees(sum);
            s += kappa * sinDegrees(sum);
        }
        int rc = std::abs(p.rcode[hs]);
        // Any code but 1 restricts the phase to an axis, so the resultant is projected onto it.
        // Code 7 gives 6 * 15 = 90 degrees: c drops to practically zero and s is kept.
        if (rc != 1) {
            double t0 = ((rc - 1) % 12) * 15 * kDegree;
            double d = c * std::cos(t0) + s * std::sin(t0);
            c = d * std::cos(t0);
            s = d * std::sin(t0);
        }
        if (std::fabs(c) < 1e-16) c = 0.0;
        if (std::fabs(s) < 1e-16) s = 0.0;
        alpha[hs] = std::sqrt(c * c + s * s);
        // Set even when every relation was passed over and alpha is 0; such a reflection still
        // counts in the means.
        computed[hs] = 1;
        ++ncomputed;
        if (withRef) {
            int d = phaseDifference(phi[hs], refphi[hs]);
            errSum += d;
            werrSum += alpha[hs] * d;
            alphaRef += alpha[hs];
        }
    }
    fm.alpha = std::move(alpha);
    fm.err = ncomputed > 0 ? errSum / ncomputed : 0.0;
    fm.werr = alphaRef > 1e-5 ? werrSum / alphaRef : werrSum;
    // The halving is an integer division: with nr = 7 the limit is 3.
    fm.tooManyUndetermined = fm.nund >= p.nr / 2;
}

// The raw alpha figures nalf(1..4) before their normalization.
struct AlphaFigures {
    double nalf1raw = 0.0, nalf2 = 0.0, nalf3 = 0.0, nalf4raw = 0.0;
};

// E.3-7: mabs, the deviations of the strong and weak reflections' alphas
// from their expected values and the correlation R(x,y) of alpha and E.
AlphaFigures alphaStatistics(const PhaseProblem& p, const ExpectedAlpha& ex, double f, const std::vector<int>& phi,
                             const std::vector<char>& computed, TrialMerit& fm) {
    AlphaFigures af;
    const size_t size = static_cast<size_t>(p.nr) + 1;
    const std::vector<double>& alpha = fm.alpha;
    double sa = 0.0, sm = 0.0;
    for (size_t h = 1; h < size; ++h)
        if (computed[h]) {
            sa += alpha[h];
            sm += ex.amean[h];
        }
    // Ratio of the total found alpha to the total expected alpha. It stays 0 when hardly anything
    // is expected, which is why later divisions by mabs test it first.
    fm.mabs = sm > 1e-4 ? sa / sm : 0.0;
    // the weak reflections' resultants from the strong phases
    std::vector<double> weakP(static_cast<size_t>(p.nweak) + 1, 0.0);
    std::vector<char> weakUsed(static_cast<size_t>(p.nweak) + 1, 0);
    for (int j = 1; j <= p.nweak; ++j) {
        const size_t js = static_cast<size_t>(j);
        // Weak reflections with neither an expected value nor a spread have nothing to be compared
        // with.
        if (ex.z0[js] < 1e-6 && ex.sigma0[js] < 1e-6) continue;
        if (p.weakFirst[js] == p.weakFirst[js - 1]) continue;
        const WeakSum w = weakResultant(p, f, phi, j);
        double c = w.c, sn = w.s;
        const int rc = std::abs(p.weakRcode[js]);
        if (rc > 1) {
            const double t0 = ((rc - 1) % 12) * 15 * kDegree;
            const double d = c * std::cos(t0) + sn * std::sin(t0);
            c = d * std::cos(t0);
            sn = d * std::sin(t0);
        }
        weakP[js] = std::sqrt(c * c + sn * sn);
        weakUsed[js] = 1;
    }
    auto relationsOfWeak = [&](size_t j) { return p.weakFirst[j] - p.weakFirst[j - 1]; };
    double sabs = 0, sx2 = 0, sx21 = 0, sd2 = 0;
    int n = 0;
    double ma = 0, me = 0;
    int na = 0;
    for (size_t h = 1; h < size; ++h) {
        if (!computed[h]) continue;
        // Alpha grows with the number of contributions, so the correlation uses alpha per
        // contribution. The divisor cannot be 0, since trialAlphas marks no reflection with an
        // empty range. The means must be complete before correlate is called, hence the separate
        // passes.
        ma += alpha[h] / (p.first[h] - p.first[h - 1]);
        me += p.emod[h];
        ++na;
    }
    for (size_t j = 1; j < weakP.size(); ++j) {
        if (!weakUsed[j]) continue;
        ma += weakP[j] / relationsOfWeak(j);
        me += p.weakE[j];
        ++na;
    }
    if (na > 0) {
        ma /= na;
        me /= na;
    }
    double sxy = 0, sxx = 0, syy = 0;
    auto correlate = [&](double a, double e) {
        const double av = a - ma, ev = e - me;
        sxy += av * ev;
        sxx += av * av;
        syy += ev * ev;
    };
    for (size_t h = 1; h < size; ++h) {
        if (!computed[h]) continue;
        correlate(alpha[h] / (p.first[h] - p.first[h - 1]), p.emod[h]);
        // Dividing by mabs removes the overall scale, leaving the deviations in shape. If 2 and 4
        // are expected and 3 and 6 found, mabs is 9 / 6 = 1.5 and both deviations become 0.
        double a = fm.mabs > 1e-4 ? alpha[h] / fm.mabs : alpha[h];
        double d = ex.amean[h] - a;
        sd2 += d * d;
        ++n;
        // A reflection with almost no expected spread still counts in n and sd2, but dividing by
        // its spread would swamp the other sums.
        if (ex.asig[h] >= 1e-4) {
            double x = d / ex.asig[h];
            sabs += std::fabs(x);
            sx2 += x * x;
            sx21 += std::fabs(x * x - 1.0);
        }
    }
    // the weak sums enter scaled by 1/mabs
    double wabs = 0, wx2 = 0, wx21 = 0, wd2 = 0;
    for (size_t j = 1; j < weakP.size(); ++j) {
        if (!weakUsed[j]) continue;
        correlate(weakP[j] / relationsOfWeak(j), p.weakE[j]);
        const double d = ex.z0[j] - weakP[j];
        wd2 += d * d;
        ++n;
        if (ex.sigma0[j] >= 1e-4) {
            const double x = d / ex.sigma0[j];
            wabs += std::fabs(x);
            wx2 += x * x;
            wx21 += std::fabs(x * x - 1.0);
        }
    }
    const double scale = fm.mabs > 1e-4 ? 1.0 / fm.mabs : 1.0;
    sabs += wabs * scale;
    sx2 += wx2 * scale;
    sx21 += wx21 * scale;
    sd2 += wd2 * scale;
    if (n > 0) {
        af.nalf1raw = sabs / n;
        af.nalf2 = ex.c > 1e-4 ? sd2 / ex.c : 1e-5;
        af.nalf3 = sx2 / n;
        af.nalf4raw = sx21 / n;
    }
    // -9999 marks an undefined correlation, as when no reflection was used or one of the two
    // quantities does not vary.
    fm.rxy = sxx * syy > 0.0 ? sxy / std::sqrt(sxx * syy) : -9999.0;
    return af;
}

// Numerators and denominators of ss1, ss2, nqu and ntr, and the weight of
// the phase-dependent part.
struct PhaseDependentSums {
    // Slots 0 to 3 hold one-phase seminvariants, two-phase seminvariants, negative quartets and
    // negative triplets. This order must match kSs1 to kNtr and the first eight entries of numden.
    double num[4] = {0, 0, 0, 0}, den[4] = {0, 0, 0, 0};
    double wp = 0.0;
};

// F.1-6: the one- and two-phase seminvariants and the negative quartets
// and triplets.
PhaseDependentSums phaseDependentSums(const PhaseProblem& p, const MeritTables& tb, const MeritSettings& st,
                                      const std::vector<int>& phi) {
    PhaseDependentSums ps;
    double* num = ps.num;
    double* den = ps.den;
    // one-phase seminvariants
    for (size_t i = 0; i < tb.onePhase.size(); ++i) {
        const Relation& rel = tb.onePhase[i];
        int a = std::abs(rel.members[0]);
        if (a == 0 || a > p.nr || phi[static_cast<size_t>(a)] == 0) continue;
        double g = std::fabs(rel.g);
        // The halving goes by position, so the order of the table matters: with onep = 3, entries
        // 0, 1 and 2 get half weight.
        double w = static_cast<int>(i) < st.onep ? 0.5 * g : g;
        den[0] += besrat(g) * w;
        // The cosine is 1 when the phase equals 15 times the shift. den gathers besrat(g) with the
        // same weight, so num / den compares the cosines found with those values.
        num[0] += cosDegrees(phi[static_cast<size_t>(a)] - 15L * rel.shift + 36000) * w;
    }
    // two-phase seminvariants
    for (const Relation& rel : tb.twoPhase) {
        if (rel.g < 0.0001) continue;
        long sum = 0;
        // The relation is rebuilt with shift 0 because phaseSum would add the shift, while here it
        // is subtracted afterwards. A sum of 180 with shift 12 thus gives cos 0 = 1.
        if (!phaseSum(Relation{{rel.members[0], rel.members[1], 0, 0}, 0.0, 0}, phi, p.nr, false, sum)) continue;
        double w = rel.g >= st.twop ? 0.5 * rel.g : rel.g;
        den[1] += besrat(rel.g) * w;
        num[1] += cosDegrees(sum - 15L * rel.shift + 36000) * w;
    }
    // negative quartets and triplets
    double sumg = 0.0;
    int count = 0;
    // Subtracting the cosine rewards sums near 180 degrees: g = 1 with a sum of 180 adds 1 to num,
    // a sum of 0 takes 1 away. sumg and count run on over both tables.
    auto negative = [&](const std::vector<Relation>& rels, int slot, bool unsignedFirst) {
        for (const Relation& rel : rels) {
            long sum = 0;
            if (!phaseSum(rel, phi, p.nr, unsignedFirst, sum)) continue;
            double g = std::fabs(rel.g);
            num[slot] -= cosDegrees(sum + 36000) * g;
            den[slot] += besrat(g) * g;
            sumg += g;
            ++count;
        }
    };
    negative(tb.negQuartets, 2, false);
    negative(tb.negTriplets, 3, true);
    // The weight rests on the negative quartets and triplets alone. If none of them has all its
    // phases, wp is 0 and cphase has no influence on cfom.
    ps.wp = count > 0 ? std::sqrt(besrat(sumg / count)) : 0.0;
    return ps;
}

// F.8: the enantiomorph-sensitive triplets and quartets (non-centrosymmetric
// groups).
void enantiomorphFigures(const PhaseProblem& p, const MeritTables& tb, const std::vector<int>& phi, TrialMerit& fm) {
    double sins[2] = {0, 0};
    int ns[2] = {0, 0};
    const std::vector<Relation>* kinds[2] = {&tb.enanTriplets, &tb.enanQuartets};
    for (int k = 0; k < 2; ++k)
        for (const Relation& rel : *kinds[k]) {
            long sum = 0;
            if (!phaseSum(rel, phi, p.nr, false, sum)) continue;
            sins[k] += std::fabs(sinDegrees(sum + 36000));
            ++ns[k];
        }
    fm.fig[kEntr] = ns[0] > 0 ? sins[0] / ns[0] : 0.0;
    fm.fig[kEnqu] = ns[1] > 0 ? sins[1] / ns[1] : 0.0;
    fm.numden[8] = 0.1 * sins[0];
    fm.numden[9] = 0.1 * ns[0];
    fm.numden[10] = 0.1 * sins[1];
    fm.numden[11] = 0.1 * ns[1];
    // The mean of the absolute sines lies between 0 and 1, so asin is defined and the angle falls
    // between 0 and 90 degrees; a mean of 0.5 gives 30. Without usable relations enan keeps its 0.
    if (ns[0] + ns[1] > 0) fm.enan = std::asin((sins[0] + sins[1]) / (ns[0] + ns[1])) / kDegree;
}

// F.7: the psi-zero figures of the weak reflections; the raw pscomb, and
// whether any weak reflection has relations.
double psiZeroFigures(const PhaseProblem& p, const MeritSettings& st, double f, const std::vector<int>& phi,
                      TrialMerit& fm, bool& weakPresent) {
    double pscombRaw = 0.0;
    weakPresent = false;
    const double c0 = st.centric ? 0.798 : 0.886;
    double sumP = 0.0, sumSigma = 0.0, st2 = 0.0, st21 = 0.0, stc = 0.0;
    int nweak = 0;
    for (int j = 1; j <= p.nweak; ++j) {
        // Relations, not phases, decide whether a weak reflection counts. One whose pairs all lack
        // phases enters with t = 0.
        if (p.weakFirst[static_cast<size_t>(j)] == p.weakFirst[static_cast<size_t>(j - 1)]) continue;
        const WeakSum w = weakResultant(p, f, phi, j);
        const double pm = std::sqrt(w.c * w.c + w.s * w.s), sigma = std::sqrt(w.e2);
        sumP += pm;
        sumSigma += sigma;
        // Compares the resultant with the root of the summed squares. Two pairs of modulus 1
        // pointing the same way give 2 / 1.414 = 1.414, two opposed pairs give 0.
        const double t = sigma > 1e-4 ? pm / sigma : 0.0;
        stc += (t - c0) * (t - c0);
        st21 += std::fabs(t * t - 1.0);
        st2 += t * t;
        ++nweak;
    }
    if (nweak > 0) {
        weakPresent = true;
        fm.fig[kNps0] = std::fabs(sumSigma) > 0.0001 ? sumP / (0.886 * sumSigma) : 0.0;
        fm.fig[kNps1] = st2 / nweak;
        fm.fig[kNps2] = st21 / nweak / 0.736;
        fm.fig[kNps3] = stc / nweak / 0.215;
        // Needs the mabs of alphaStatistics; if that step was skipped, mabs is 0 and the raw
        // figure stays 0.
        if (fm.mabs > 0.001)
            pscombRaw = 0.25 * (std::sqrt(fm.fig[kNps3]) + std::sqrt(fm.fig[kNps2]) + std::sqrt(fm.fig[kNps1]) +
                                fm.fig[kNps0]) / fm.mabs;
    }
    return pscombRaw;
}

}  // namespace

TrialMerit trialMerit(const PhaseProblem& p, const ExpectedAlpha& ex, const MeritTables& tb, const MeritSettings& st,
                      std::vector<int>& phi, std::vector<double>& wgt, const std::vector<int>& refphi) {
    TrialMerit fm;
    const size_t size = static_cast<size_t>(p.nr) + 1;
    const double f = st.centric ? st.snorm : 2.0 * st.snorm;
    const double f4 = st.centric ? st.snorm * st.snorm : 2.0 * st.snorm * st.snorm;
    // Must come before trialAlphas, whose test for weights up to 0.1 would otherwise discard a
    // reflection of weight -0.8.
    for (size_t h = 1; h < size; ++h) wgt[h] = std::fabs(wgt[h]);

    // alpha of every reflection and its statistics
    std::vector<char> computed;
    trialAlphas(p, f, f4, phi, wgt, refphi, fm, computed);
    AlphaFigures af;
    // When skipped, mabs and the raw alpha figures keep their zeros and rxy is not computed.
    if (!(fm.tooManyUndetermined && !st.mixe)) af = alphaStatistics(p, ex, f, phi, computed, fm);

    // the phase-dependent figures
    const PhaseDependentSums ps = phaseDependentSums(p, tb, st, phi);
    const double* num = ps.num;
    const double* den = ps.den;
    for (int k = 0; k < 4; ++k) {
        fm.numden[static_cast<size_t>(2 * k)] = num[k];
        fm.numden[static_cast<size_t>(2 * k + 1)] = den[k];
    }
    double numAll = num[0] + num[1] + num[2] + num[3], denAll = den[0] + den[1] + den[2] + den[3];
    double cphaseRaw = ratio(numAll, denAll);
    if (!st.centric) enantiomorphFigures(p, tb, phi, fm);
    bool weakPresent = false;
    const double pscombRaw = psiZeroFigures(p, st, f, phi, fm, weakPresent);

    // the figures and their combination
    const double nalf[4] = {af.nalf1raw / 0.798, af.nalf2, af.nalf3, af.nalf4raw / 0.968};
    fm.fig[kMabs] = fm.mabs;
    for (int k = 0; k < 4; ++k) fm.fig[static_cast<size_t>(kNalf1 + k)] = nalf[k];
    for (int k = 0; k < 4; ++k) fm.fig[static_cast<size_t>(kSs1 + k)] = ratio(num[k], den[k]);
    // Roots are taken of the three figures built from squares, so that they combine with nalf[0],
    // which comes from absolute deviations.
    const double alcombRaw = 0.25 * (std::sqrt(nalf[3]) + std::sqrt(nalf[2]) + std::sqrt(nalf[1]) + nalf[0]);

    fm.cphase = cphaseRaw;
    // The combined figures are set to zero, while fig, numden, nund and alpha are already filled
    // for the caller.
    if (fm.tooManyUndetermined && !st.mixe && !st.numb) {
        fm.alcomb = fm.pscomb = fm.cphase = fm.cfom = 0.0;
        return fm;
    }
    // Raw values up to 0.8 score 1 and larger ones decay: 1.8 gives exp(-1), about 0.37. Very
    // large exponents are cut to exactly 0.
    if (alcombRaw <= 0.8) {
        fm.alcomb = 1.0;
    } else {
        double pw = std::pow(alcombRaw - 0.8, 1.5);
        fm.alcomb = pw > 87.0 ? 0.0 : std::exp(-pw);
    }
    if (pscombRaw > 0.8)
        fm.pscomb = std::exp(-std::pow(pscombRaw - 0.8, 1.5));
    else
        fm.pscomb = weakPresent ? 1.0 : 0.0;
    // Here a high raw value is good: 1.2 or more scores 1, and 0.2 gives exp(-1), about 0.37. If
    // the condition fails, cphase keeps the raw ratio stored above.
    if (tb.phaseDependent() && std::fabs(cphaseRaw) >= 1e-5)
        fm.cphase = cphaseRaw < 1.2 ? std::exp(-std::pow(1.2 - cphaseRaw, 1.5)) : 1.0;
    // Weighted mean with weight 1 for alcomb and wp for cphase; pscomb takes no part. With wp =
    // 0.5, cphase = 0.4 and alcomb = 0.9 it is 1.1 / 1.5, about 0.73.
    fm.cfom = (ps.wp * fm.cphase + fm.alcomb) / (ps.wp + 1.0);
    return fm;
}

}  // namespace zix::phasing
