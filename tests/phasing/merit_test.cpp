// Figures of merit of one trial on a problem small enough to work by hand:
// five reflections (the fifth without relations), three triplets and one
// quartet, chosen expected alphas, and one relation of each phase-dependent
// kind. The expected numbers were worked out from the definitions with a
// short script (the Bessel ratios by their polynomial approximations).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "phasing/merit.h"

using namespace zix::phasing;

namespace {

struct SmallTrial {
    PhaseProblem p;
    ExpectedAlpha ex;
    MeritTables tables;
    MeritSettings st;
    std::vector<int> phi{0, 30, 100, 200, 250, 40};
    std::vector<double> wgt{0, 0.9, -0.5, 0.8, 0.6, 0.7};  // the negative one counts by its modulus

    explicit SmallTrial(bool centric) {
        p.nr = 5;
        p.emod = {0, 2.0, 1.5, 1.8, 1.2, 1.0};
        p.rcode = {0, 1, 1, 1, 1, 1};
        p.relations = {{{1, 2, -3, 0}, 1.0, 0}, {{1, -2, 4, 0}, 1.0, 6}, {{2, 3, -4, 0}, 1.0, 0},
                       {{1, 2, -3, 4}, -1.0, 12}};
        buildContributors(p);
        ex.amean = {0, 1.0, 0.8, 0.9, 1.1, 0.5};
        ex.asig = {0, 0.1, 0.08, 0.1, 0.15, 0.1};
        ex.c = 0.02;
        tables.onePhase = {{{1, 0, 0, 0}, 0.6, 2}, {{3, 0, 0, 0}, 1.5, 0}};
        tables.twoPhase = {{{2, -4, 0, 0}, 0.8, 12}};
        // phases 30 + 100 - 200 + 250 = 180: the negative quartet holds
        tables.negQuartets = {{{1, 2, -3, 4}, 0.9, 0}};
        tables.negTriplets = {{{1, -2, 3, 0}, -1.2, 0}};
        tables.enanTriplets = {{{1, 2, 3, 0}, 1.0, 0}};
        tables.enanQuartets = {{{1, -2, 3, 4}, 1.0, 3}};
        st.centric = centric;
        st.snorm = 0.3;
        st.onep = 1;    // the first one-phase seminvariant counts half
        st.twop = 0.7;  // the two-phase one (g 0.8) counts half
    }
    TrialMerit run() { return trialMerit(p, ex, tables, st, phi, wgt, {}); }
};

}  // namespace

TEST(Merit, FiguresOfASmallTrialByHand) {
    for (const bool centric : {false, true}) {
        SCOPED_TRACE(centric ? "centric" : "acentric");
        SmallTrial trial(centric);
        const TrialMerit m = trial.run();
        // alpha: kappa = E E f (triplets), E E E f4 (quartets); f = 2s and
        // f4 = 2s^2 without a centre of symmetry, s and s^2 with one
        const double scale = centric ? 0.5 : 1.0;
        const double alpha[] = {0, 2.839959, 2.383739, 3.190202, 3.647064, 0};
        ASSERT_EQ(m.alpha.size(), 6u);
        for (int h = 1; h <= 5; ++h) EXPECT_NEAR(m.alpha[static_cast<size_t>(h)], scale * alpha[h], 2e-6) << h;
        EXPECT_EQ(m.nund, 1);
        EXPECT_FALSE(m.tooManyUndetermined);
        EXPECT_EQ(trial.wgt[2], 0.5);
        EXPECT_NEAR(m.mabs, scale * 3.173938, 2e-6);
        EXPECT_NEAR(m.rxy, -0.180790, 2e-6);
        // nalf(1) = mean |x| / 0.798, nalf(2) = sum d^2 / C, nalf(3) = mean
        // x^2, nalf(4) = mean |x^2 - 1| / 0.968, with d = amean - alpha/mabs
        // and x = d / asig
        EXPECT_NEAR(m.fig[kNalf1], 0.953216, 2e-6);
        EXPECT_NEAR(m.fig[kNalf2], 1.346428, 2e-6);
        EXPECT_NEAR(m.fig[kNalf3], 0.673492, 2e-6);
        EXPECT_NEAR(m.fig[kNalf4], 0.446988, 2e-6);
        // raw 0.900702 above 0.8: exp(-(raw - 0.8)^1.5)
        EXPECT_NEAR(m.alcomb, 0.968549, 2e-6);
        // the phase-dependent figures, numerator over denominator
        EXPECT_NEAR(m.numden[0], -1.109539, 2e-6);
        EXPECT_NEAR(m.numden[1], 0.977462, 2e-6);
        EXPECT_NEAR(m.numden[2], 0.346410, 2e-6);
        EXPECT_NEAR(m.numden[3], 0.148688, 2e-6);
        EXPECT_NEAR(m.numden[4], 0.9, 2e-6);  // the quartet's sum of 180 counts in full for it
        EXPECT_NEAR(m.numden[5], 0.368323, 2e-6);
        EXPECT_NEAR(m.numden[6], 0.771345, 2e-6);  // -cos(30 - 100 + 200) 1.2
        EXPECT_NEAR(m.numden[7], 0.611845, 2e-6);
        EXPECT_NEAR(m.fig[kSs1], -1.135122, 2e-6);
        EXPECT_NEAR(m.fig[kSs2], 2.329784, 2e-6);
        EXPECT_NEAR(m.fig[kNqu], 2.443510, 2e-6);
        EXPECT_NEAR(m.fig[kNtr], 1.260686, 2e-6);
        // cphase raw 0.431187 -> exp(-(1.2 - 0.431187)^1.5); its weight
        // sqrt(I1/I0(mean g 1.05)) = 0.679527
        EXPECT_NEAR(m.cphase, 0.509609, 2e-6);
        EXPECT_NEAR(m.cfom, 0.782864, 2e-6);
        if (!centric) {
            EXPECT_NEAR(m.fig[kEntr], 0.5, 1e-9);        // |sin 330|
            EXPECT_NEAR(m.fig[kEnqu], 0.906308, 2e-6);   // |sin 425|
            EXPECT_NEAR(m.enan, 44.680592, 2e-5);
        } else {
            EXPECT_EQ(m.fig[kEntr], 0.0);
            EXPECT_EQ(m.enan, 0.0);
        }
    }
}
