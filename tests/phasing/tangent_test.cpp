#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <map>
#include <vector>

#include "phasing/figures.h"
#include "phasing/magic.h"
#include "phasing/tangent.h"
#include "tests/phasing/point_atoms.h"

using namespace zix::phasing;
using zix::testing::pointAtomStructure;
using zix::testing::Structure;

namespace {

double meanError(const Structure& s, const TrialPhases& t, int from) {
    double sum = 0;
    int n = 0;
    for (int h = from; h <= s.problem.nr; ++h) {
        if (t.phi[static_cast<size_t>(h)] == 0) continue;
        sum += phaseDifference(t.phi[static_cast<size_t>(h)], s.truePhase[static_cast<size_t>(h)]);
        ++n;
    }
    return n ? sum / n : 180.0;
}

TrialPhases startFromTruePhases(const Structure& s, int known, double weight) {
    TrialPhases t;
    size_t size = static_cast<size_t>(s.problem.nr) + 1;
    t.phi.assign(size, 0);
    t.wgt.assign(size, 0.0);
    t.fixed.assign(size, 0);
    for (int h = 1; h <= known; ++h) {
        t.phi[static_cast<size_t>(h)] = s.truePhase[static_cast<size_t>(h)];
        t.wgt[static_cast<size_t>(h)] = weight;
        t.fixed[static_cast<size_t>(h)] = 1;
    }
    return t;
}

}  // namespace

double invariantError(const Structure& s, const TrialPhases& t);

TEST(Tangent, ContributorListsHoldEveryMembership) {
    PhaseProblem p;
    p.nr = 4;
    p.relations = {{{1, -2, 3, 0}, 1.0, 0}, {{2, 3, -4, 0}, 1.0, 0}, {{1, 1, -4, 0}, 1.0, 0}};
    buildContributors(p);
    EXPECT_EQ(p.first, (std::vector<int>{0, 2, 4, 6, 8}));
    EXPECT_EQ(p.contrib, (std::vector<int>{0, 2, 0, 1, 0, 1, 1, 2}));
}

TEST(Tangent, ExtendsKnownPhasesToTheWholeStructure) {
    Structure s = pointAtomStructure(10, 120);
    ASSERT_GT(s.problem.relations.size(), 150u);
    TrialPhases t = startFromTruePhases(s, 20, 100.0);
    TangentResult r = tancyc(s.problem, TangentSettings{}, t);
    EXPECT_GT(r.cycles, 7);
    EXPECT_GT(r.determined, 100);
    std::printf("phase error extended from known phases: %.1f, %d determined, invariant error %.1f\n", meanError(s, t, 1), r.determined, invariantError(s, t));
    EXPECT_LT(meanError(s, t, 1), 30.0);
}

TEST(Tangent, WrongStartingPhasesGiveLargeErrors) {
    Structure s = pointAtomStructure(10, 120);
    TrialPhases t = startFromTruePhases(s, 20, 100.0);
    for (int h = 1; h <= 20; ++h) t.phi[static_cast<size_t>(h)] = (t.phi[static_cast<size_t>(h)] + 47 * h) % 360 + 1;
    tancyc(s.problem, TangentSettings{}, t);
    EXPECT_GT(meanError(s, t, 1), 50.0);
}

TEST(Tangent, RelationsWithWeakPhasesAreNotUsedAndRestrictionsHold) {
    PhaseProblem p;
    p.nr = 3;
    p.emod = {0, 3, 3, 3};
    p.rcode = {0, 1, 1, 1};
    p.iorde = {1, 2, 3};
    p.relations = {{{1, 2, 3, 0}, 4.0, 0}};
    buildContributors(p);
    TrialPhases t;
    t.phi = {0, 40, 50, 0};
    t.wgt = {0, 100.0, 0.1, 0};   // 0.1 turns into a reliability below 0.1
    t.fixed = {0, 1, 1, 0};
    tancyc(p, TangentSettings{}, t);
    EXPECT_EQ(t.phi[3], 0);
    // with a usable weight the third phase is -(40 + 50)
    t.phi = {0, 40, 50, 0};
    t.wgt = {0, 100.0, 100.0, 0};
    t.fixed = {0, 1, 1, 0};
    tancyc(p, TangentSettings{}, t);
    EXPECT_EQ(t.phi[3], 270);
    // a reflection restricted to 0 or 180 takes the nearer one to 220: 180
    p.rcode[3] = 13;
    t.phi = {0, 40, 100, 0};
    t.wgt = {0, 100.0, 100.0, 0};
    t.fixed = {0, 1, 1, 0};
    tancyc(p, TangentSettings{}, t);
    EXPECT_EQ(t.phi[3], 180);
}

// The phase shift of a relation (15-degree units) turns the estimate:
// phi(h) = -s_h (sum of the other signed phases + 15 c). Shifts of 90, 120
// and 270 degrees are those of quarter- and third-turn screw axes.
TEST(Tangent, ShiftOfARelationTurnsTheEstimate) {
    struct Case {
        std::array<int, 4> members;
        int shift;
        int expected;
    } cases[] = {
        {{1, 2, 3, 0}, 6, 210},    // -(40 + 20 + 90)
        {{1, 2, 3, 0}, 8, 180},    // -(40 + 20 + 120)
        {{1, 2, 3, 0}, 18, 30},    // -(40 + 20 + 270)
        {{1, 2, -3, 0}, 6, 150},   // h enters negated: +(40 + 20 + 90)
        {{1, -2, 3, 0}, 6, 250},   // -(40 - 20 + 90)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "shift " << c.shift << " members " << c.members[1] << ", " << c.members[2]);
        PhaseProblem p;
        p.nr = 3;
        p.emod = {0, 3, 3, 3};
        p.rcode = {0, 1, 1, 1};
        p.iorde = {3, 1, 2};
        p.relations = {{c.members, 4.0, c.shift}};
        buildContributors(p);
        TrialPhases t;
        t.phi = {0, 40, 20, 0};
        t.wgt = {0, 100.0, 100.0, 0};
        t.fixed = {0, 1, 1, 0};
        tancyc(p, TangentSettings{}, t);
        EXPECT_EQ(t.phi[3], c.expected);
    }
}

// The reliability of a reflection with two relations (at most four used):
// Tw sums besinv(|I1/I0(G)| * product of the other reliabilities) along
// each relation's angle, w = max(0.2, |Tw|^-1/4), alpha = (|Tw| w)^2 and the
// accepted weight I1/I0(|Tw| w). Worked out by hand with the Bessel-ratio
// approximations: G = 2 and 1; the other weights 100 (reliability 1)
// but 3 for reflection 4 (reliability 0.8106); angles -(40 + 20) = 300 and
// -(40 - 10 + 90) = 240 degrees; terms 1.982663 and besinv(0.4448 *
// 0.8106) = 0.755440 give |Tw| = 2.449372, phase -75.49 -> 285, w =
// 0.799349, alpha = 3.833383, weight I1/I0(1.957903) = 0.691595.
TEST(Tangent, ReliabilityOfAReflectionWithTwoRelations) {
    PhaseProblem p;
    p.nr = 4;
    p.emod = {0, 3, 3, 3, 3};
    p.rcode = {0, 1, 1, 1, 1};
    p.iorde = {3, 1, 2, 4};
    p.relations = {{{1, 2, 3, 0}, 2.0, 0}, {{1, -4, 3, 0}, 1.0, 6}};
    buildContributors(p);
    TrialPhases t;
    t.phi = {0, 40, 20, 0, 10};
    t.wgt = {0, 100.0, 100.0, 0, 3.0};
    t.fixed = {0, 1, 1, 0, 1};
    tancyc(p, TangentSettings{}, t);
    EXPECT_EQ(t.phi[3], 285);
    EXPECT_NEAR(t.alpha[3], 3.833383, 2e-5);
    EXPECT_NEAR(t.wgt[3], 0.691595, 2e-6);
}

TEST(Tangent, TraceRecordsEveryAcceptedPhaseAndTheErrorOfEachCycle) {
    Structure s = pointAtomStructure(10, 120);
    TangentSettings st;
    st.activeCount = 20;
    st.fixe = 3;
    st.reference = &s.truePhase;
    TrialPhases plain = startFromTruePhases(s, 20, 100.0);
    TrialPhases traced = plain;
    TangentTrace trace;
    traced.trace = &trace;
    const TangentResult a = tancyc(s.problem, st, plain);
    const TangentResult b = tancyc(s.problem, st, traced);
    // the record changes nothing
    EXPECT_EQ(traced.phi, plain.phi);
    EXPECT_EQ(traced.wgt, plain.wgt);
    EXPECT_EQ(b.cycles, a.cycles);

    // the first active reflections as the refinement took them
    ASSERT_EQ(trace.start.size(), 20u);
    for (const TangentTrace::Start& e : trace.start) {
        EXPECT_EQ(e.phi, s.truePhase[static_cast<size_t>(e.h)]);
        EXPECT_EQ(e.ref, e.phi);
        EXPECT_EQ(e.fixed, 1);
    }
    // every cycle, the final one included, with its accepted phases
    ASSERT_EQ(static_cast<int>(trace.cycles.size()), b.cycles);
    for (size_t c = 0; c < trace.cycles.size(); ++c) {
        const TangentTrace::Cycle& cy = trace.cycles[c];
        SCOPED_TRACE(cy.cycle);
        EXPECT_EQ(cy.cycle, static_cast<int>(c) + 1);
        ASSERT_EQ(static_cast<int>(cy.steps.size()), cy.determined);
        double sum = 0.0, weighted = 0.0, roots = 0.0;
        for (const TangentTrace::Step& e : cy.steps) {
            EXPECT_EQ(e.diff, phaseDifference(e.phi, s.truePhase[static_cast<size_t>(e.h)]));
            EXPECT_GE(e.rootAlpha, e.rootThr);
            sum += e.diff;
            weighted += e.diff * e.rootAlpha;
            roots += e.rootAlpha;
        }
        if (cy.determined > 0) {
            EXPECT_NEAR(cy.error, sum / cy.determined, 1e-9);
            EXPECT_NEAR(cy.werror, weighted / roots, 1e-9);
        }
    }
    const TangentTrace::Cycle& last = trace.cycles.back();
    EXPECT_EQ(last.nnn, s.problem.nr);
    EXPECT_EQ(last.determined, b.determined);
    for (const TangentTrace::Step& e : last.steps) EXPECT_EQ(e.phi, traced.phi[static_cast<size_t>(e.h)]);
    // the end: every reflection; the user's fixed ones flag 0, the other
    // starting phases 2 (fixed), phases found 1 (free)
    ASSERT_EQ(static_cast<int>(trace.end.size()), s.problem.nr);
    int found = 0;
    for (const TangentTrace::End& e : trace.end) {
        EXPECT_EQ(e.phi, traced.phi[static_cast<size_t>(e.h)]);
        EXPECT_EQ(e.wgt, traced.wgt[static_cast<size_t>(e.h)]);
        if (e.h <= 20)
            EXPECT_EQ(e.flag, e.h <= 3 ? 0 : 2) << e.h;
        else
            EXPECT_LE(e.flag, 1) << e.h;
        found += e.h > 20 && e.flag == 1;
    }
    EXPECT_GT(found, 80);
}

// Mixed phase/Fourier mode: a random trial ends with the expansion to all
// reflections; neither the convergence cycles nor the final cycle run.
TEST(Tangent, MixedModeEndsAtTheExpansion) {
    Structure s = pointAtomStructure(10, 120);
    TangentSettings st;
    st.random = true;
    st.activeCount = 30;
    TrialPhases start = startFromTruePhases(s, 30, 0.25);
    std::fill(start.fixed.begin(), start.fixed.end(), 0);
    TrialPhases plain = start, mixed = start;
    TangentTrace plainTrace, mixedTrace;
    plain.trace = &plainTrace;
    mixed.trace = &mixedTrace;
    const TangentResult a = tancyc(s.problem, st, plain);
    st.mixed = true;
    const TangentResult b = tancyc(s.problem, st, mixed);

    int before = 0;  // cycles of the plain run before the expansion
    while (before < static_cast<int>(plainTrace.cycles.size()) && plainTrace.cycles[static_cast<size_t>(before)].nnn < s.problem.nr)
        ++before;
    ASSERT_GT(before, 0);
    ASSERT_GT(a.cycles, before + 1);  // the plain run goes on over all reflections
    EXPECT_EQ(b.cycles, before);
    ASSERT_EQ(static_cast<int>(mixedTrace.cycles.size()), before);
    for (const TangentTrace::Cycle& cy : mixedTrace.cycles) EXPECT_EQ(cy.nnn, 30);
    EXPECT_EQ(b.determined, mixedTrace.cycles.back().determined);
    // the expansion itself: phases never accepted are cleared
    int cleared = 0;
    for (int h = 31; h <= s.problem.nr; ++h)
        if (mixed.wgt[static_cast<size_t>(h)] == 0.0) {
            EXPECT_EQ(mixed.phi[static_cast<size_t>(h)], 0) << h;
            ++cleared;
        }
    EXPECT_GT(cleared, 0);
    // the listing's flags stay the fixed flags: nothing is fixed here
    ASSERT_EQ(static_cast<int>(mixedTrace.end.size()), s.problem.nr);
    for (const TangentTrace::End& e : mixedTrace.end) EXPECT_EQ(e.flag, 0) << e.h;
}

// Mean error of the triplet phase sums against the true ones, for the
// better enantiomorph: independent of the origin that a random start picks.
double invariantError(const Structure& s, const TrialPhases& t) {
    double sum[2] = {0, 0};
    int n = 0;
    for (const Relation& rel : s.problem.relations) {
        long mine = 0, truth = 0;
        bool all = true;
        for (int m : rel.members) {
            if (m == 0) continue;
            int k = std::abs(m), sg = m < 0 ? -1 : 1;
            if (t.phi[static_cast<size_t>(k)] == 0) all = false;
            mine += sg * t.phi[static_cast<size_t>(k)];
            truth += sg * s.truePhase[static_cast<size_t>(k)];
        }
        if (!all) continue;
        ++n;
        sum[0] += phaseDifference(static_cast<int>(((mine % 360) + 360) % 360), static_cast<int>(((truth % 360) + 360) % 360));
        sum[1] += phaseDifference(static_cast<int>(((-mine % 360) + 360) % 360), static_cast<int>(((truth % 360) + 360) % 360));
    }
    return n ? std::min(sum[0], sum[1]) / n : 180.0;
}

TEST(Tangent, RandomStartsEndAndOneFindsTheStructure) {
    Structure s = pointAtomStructure(10, 120);
    std::int32_t seed = 67543;
    double best = 180.0, worst = 0.0;
    for (int trial = 0; trial < 12; ++trial) {
        TrialPhases t;
        size_t size = static_cast<size_t>(s.problem.nr) + 1;
        t.phi.assign(size, 0);
        t.wgt.assign(size, 0.0);
        t.fixed.assign(size, 0);
        for (int h = 1; h <= 30; ++h) {
            double r = 0;
            randu(seed, seed, r);
            t.phi[static_cast<size_t>(h)] = randomPhase(r, 1);
            t.wgt[static_cast<size_t>(h)] = 0.25;
        }
        TangentSettings st;
        st.random = true;
        st.activeCount = 30;
        TangentResult r = tancyc(s.problem, st, t);
        EXPECT_GT(r.cycles, 1);
        double e = invariantError(s, t);
        best = std::min(best, e);
        worst = std::max(worst, e);
    }
    std::printf("invariant error of the random trials: best %.1f worst %.1f\n", best, worst);
    EXPECT_LT(best, 40.0);
    EXPECT_GT(worst, best + 10.0);
}

// With coefficients so small that no alpha reaches the thresholds, the
// threshold still falls in both modes and every trial ends: run in a child
// that an alarm ends if the refinement does not.
TEST(Tangent, EveryTrialEndsInBothModesEvenWithoutAcceptedPhases) {
    Structure s = pointAtomStructure(10, 120);
    for (Relation& rel : s.problem.relations) rel.g = 0.02;
    buildContributors(s.problem);
    for (const bool random : {false, true}) {
        SCOPED_TRACE(random ? "random" : "magic integers");
        TrialPhases t = startFromTruePhases(s, 30, random ? 0.25 : 100.0);
        if (random) std::fill(t.fixed.begin(), t.fixed.end(), 0);
        TangentSettings st;
        st.random = random;
        st.activeCount = 30;
        EXPECT_EXIT(
            {
                alarm(20);
                const TangentResult r = tancyc(s.problem, st, t);
                // random mode: the first cycle's largest alpha lies below
                // the lower limit, which is lowered
                std::exit(r.cycles > 1 && r.lowStart == random ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

namespace {

SeriesSettings seriesSettings(int threads) {
    SeriesSettings st;
    st.trials = 16;
    st.randomCount = 30;
    st.seed = 67543;
    st.minf = 2.0;  // never reached: every trial runs
    st.nsets = 5;
    st.snorm = 1.0 / std::sqrt(10.0);
    st.threads = threads;
    return st;
}

}  // namespace

TEST(Series, SameSetsForAnyThreadCount) {
    Structure s = pointAtomStructure(10, 120);
    SeriesResult one = runRandomSeries(s.problem, {}, seriesSettings(1));
    ASSERT_EQ(one.trialsRun, 16);
    ASSERT_EQ(one.cfom.size(), 16u);
    // the stored sets are the ones the keeping rule picks from the trials'
    // figures: the first five not rejected (a figure below 1e-4 after the
    // first set), then each better trial replaces the lowest set; each set
    // keeps its trial's figure
    std::vector<std::pair<double, int>> kept;
    for (int k = 0; k < 16; ++k) {
        const double c = one.cfom[static_cast<size_t>(k)];
        ASSERT_TRUE(std::isfinite(c)) << k + 1;
        if (kept.size() < 5) {
            if (kept.empty() || c >= 1e-4) kept.push_back({c, k + 1});
            continue;
        }
        auto low = std::min_element(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        if (c >= low->first) *low = {c, k + 1};
    }
    ASSERT_EQ(one.sets.size(), kept.size());
    for (size_t k = 0; k < kept.size(); ++k) {
        EXPECT_EQ(one.sets[k].trial, kept[k].second) << k;
        EXPECT_EQ(one.sets[k].fig.cfom, kept[k].first) << k;
    }
    for (int threads : {2, 8}) {
        SeriesResult many = runRandomSeries(s.problem, {}, seriesSettings(threads));
        EXPECT_EQ(many.trialsRun, one.trialsRun);
        EXPECT_EQ(many.seed, one.seed);
        EXPECT_EQ(many.cfom, one.cfom);
        ASSERT_EQ(many.sets.size(), one.sets.size());
        for (size_t k = 0; k < one.sets.size(); ++k) {
            EXPECT_EQ(many.sets[k].trial, one.sets[k].trial);
            EXPECT_EQ(many.sets[k].phi, one.sets[k].phi);
            EXPECT_EQ(many.sets[k].wgt, one.sets[k].wgt);
        }
    }
    // the seed moves on by 30 draws per trial
    std::int32_t seed = 67543;
    double r = 0;
    for (int k = 0; k < 16 * 30; ++k) randu(seed, seed, r);
    EXPECT_EQ(one.seed, seed);
}

TEST(Series, BestFigureIsTheStructureAndTheThresholdStopsTheSeries) {
    Structure s = pointAtomStructure(10, 120);
    SeriesResult all = runRandomSeries(s.problem, {}, seriesSettings(3));
    const StoredSet* best = &all.sets[0];
    const StoredSet* worst = &all.sets[0];
    for (const StoredSet& set : all.sets) {
        if (set.fig.cfom > best->fig.cfom) best = &set;
        if (set.fig.cfom < worst->fig.cfom) worst = &set;
    }
    TrialPhases b{best->phi, best->wgt, {}, {}};
    TrialPhases w{worst->phi, worst->wgt, {}, {}};
    std::printf("best set: trial %d cfom %.3f invariant error %.1f; worst kept: cfom %.3f error %.1f\n", best->trial,
                best->fig.cfom, invariantError(s, b), worst->fig.cfom, invariantError(s, w));
    EXPECT_LT(invariantError(s, b), 40.0);
    // stopping: the first trial above the threshold is the last one run
    size_t first = 0;
    while (first < all.cfom.size() && all.cfom[first] <= 0.5) ++first;
    ASSERT_LT(first, all.cfom.size());
    SeriesSettings st = seriesSettings(4);
    st.minf = 0.5;
    SeriesResult stopped = runRandomSeries(s.problem, {}, st);
    EXPECT_TRUE(stopped.stoppedOnThreshold);
    EXPECT_EQ(stopped.trialsRun, static_cast<int>(first) + 1);
}
