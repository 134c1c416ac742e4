// Psi-zero relations in the tangent refinement and the figures of merit:
// the weak-reflection estimates, the correction of the tangent sums and the
// psi-zero figures.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "phasing/figures.h"
#include "phasing/merit.h"
#include "phasing/tangent.h"
#include "tests/phasing/point_atoms.h"

using namespace zix::phasing;
using zix::testing::pointAtomStructure;
using zix::testing::Structure;

namespace {

// Three strong reflections (E 2, 1.5, 1) and one weak one in two relations.
PhaseProblem smallProblem() {
    PhaseProblem p;
    p.nr = 3;
    p.emod = {0.0, 2.0, 1.5, 1.0};
    p.rcode = {0, 1, 1, 1};
    p.iorde = {1, 2, 3};
    buildContributors(p);
    p.nweak = 1;
    p.weakE = {0.0, 0.05};
    p.weakRcode = {0, 1};
    p.psi = {{1, 1, -2, 0}, {1, 3, 3, 2}};
    psizer(p);
    return p;
}

}  // namespace

TEST(PsiZero, IndexListsEachRelationUnderItsWeakAndStrongReflections) {
    const PhaseProblem p = smallProblem();
    EXPECT_EQ(p.weakFirst, (std::vector<int>{0, 2}));
    // reflection 3 appears twice in its relation but is listed once
    EXPECT_EQ(p.psiFirst, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(p.psiContrib, (std::vector<int>{0, 0, 1}));
}

TEST(PsiZero, WeakPhaseFromTheStrongPhasesOfItsRelations) {
    const PhaseProblem p = smallProblem();
    const PsiConstants k{1.0, 0.886};
    struct Case {
        std::vector<int> phi;
        int phase;
        double x, sigma;
    };
    // relation 1: weak = -(phi1 - phi2); relation 2: weak = -(2 phi3 + 30)
    const Case cases[] = {
        {{0, 100, 40, 0}, 300, 3.0, 3.0},              // only the first relation has its phases
        {{0, 100, 40, 15}, 300, 3.0 + 1.0, std::sqrt(10.0)},   // both point at 300
        {{0, 100, 40, 105}, 300, 3.0 - 1.0, std::sqrt(10.0)},  // the second points at 120
        {{0, 0, 40, 0}, 0, 0.0, 0.0},                  // no relation usable: no estimate
    };
    for (const Case& c : cases) {
        WeakPhases w;
        psiall(p, k, c.phi, w);
        // the estimate is truncated to whole degrees
        EXPECT_LE(phaseDifference(w.phi[1], c.phase), 1) << c.phi[1] << " " << c.phi[3];
        EXPECT_NEAR(w.x[1], c.x, 1e-9);
        EXPECT_NEAR(w.sigma[1], c.sigma, 1e-9);
        EXPECT_NEAR(w.z[1], 0.886 * c.sigma, 1e-9);
    }
}

// A weak reflection whose resultant is too large pulls a free strong phase
// towards the value that makes the resultant small; without the
// correction the triplet alone decides.
TEST(PsiZero, CorrectionLowersTheResultantOfAWeakReflection) {
    PhaseProblem p;
    p.nr = 3;
    p.emod = {0.0, 3.0, 3.0, 3.0};
    p.rcode = {0, 1, 1, 1};
    p.iorde = {2, 3, 1};
    p.relations = {{{1, 2, 3, 0}, 3.0, 0}};
    buildContributors(p);
    p.nweak = 1;
    p.weakE = {0.0, 0.02};
    p.weakRcode = {0, 1};
    // one term of the free reflection 1 with 2 (at 70 degrees for phase 1 at
    // 240), three of the fixed pair 3, 3 (at 115 degrees)
    p.psi = {{1, 1, 2, 0}, {1, 3, 3, 7}, {1, 3, 3, 7}, {1, 3, 3, 7}};
    psizer(p);
    const PsiConstants k{1.0, 0.886};

    struct Outcome {
        int phi1;
        double x;
    };
    auto refine = [&](bool psiZero) {
        TrialPhases t;
        t.phi = {0, 0, 50, 70};     // the triplet puts phase 1 at 240
        t.wgt = {0.0, 0.0, 100.0, 100.0};
        t.fixed = {0, 0, 1, 1};
        TangentSettings st;
        st.psiZero = psiZero;
        st.psi = k;
        tancyc(p, st, t);
        WeakPhases w;
        psiall(p, k, t.phi, w);
        return Outcome{t.phi[1], w.x[1]};
    };
    const Outcome plain = refine(false), corrected = refine(true);
    EXPECT_EQ(plain.phi1, 240);
    EXPECT_NE(corrected.phi1, 240);
    EXPECT_LT(corrected.x, plain.x);
}

// The combined psi-zero figure of the true phases of a point-atom structure
// is higher than that of wrong phases.
TEST(PsiZero, FiguresPreferTheTruePhases) {
    const Structure s = pointAtomStructure(12, 200, 10);
    const PhaseProblem& p = s.problem;
    ASSERT_GT(p.psi.size(), 20u);
    const double snorm = 1.0 / std::sqrt(12.0);
    const ExpectedAlpha ex = psiset(p, false, snorm);
    ASSERT_GT(ex.sigma0[1], 0.0);
    MeritTables tables;
    MeritSettings st;
    st.snorm = snorm;
    auto merit = [&](std::vector<int> phi) {
        std::vector<double> wgt(phi.size(), 1.0);
        return trialMerit(p, ex, tables, st, phi, wgt, {});
    };
    const TrialMerit truth = merit(s.truePhase);
    std::vector<int> shuffled(s.truePhase.size(), 0);
    for (size_t h = 1; h < shuffled.size(); ++h) shuffled[h] = 1 + static_cast<int>((h * 137 + 41) % 360);
    const TrialMerit wrong = merit(shuffled);
    EXPECT_GT(truth.fig[kNps0], 0.0);
    EXPECT_GT(wrong.fig[kNps0], 0.0);
    EXPECT_GT(truth.pscomb, wrong.pscomb);
    EXPECT_GT(truth.pscomb, 0.0);
    // without weak reflections there is no psi-zero figure
    PhaseProblem strongOnly = p;
    strongOnly.nweak = 0;
    strongOnly.psi.clear();
    psizer(strongOnly);
    const ExpectedAlpha ex0 = psiset(strongOnly, false, snorm);
    std::vector<int> phi = s.truePhase;
    std::vector<double> wgt(phi.size(), 1.0);
    const TrialMerit none = trialMerit(strongOnly, ex0, tables, st, phi, wgt, {});
    EXPECT_EQ(none.pscomb, 0.0);
    EXPECT_EQ(none.fig[kNps0], 0.0);
}
