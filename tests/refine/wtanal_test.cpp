// Weighting-scheme analysis: the directives, the partition into Fo ranges,
// the rescaling, the fit of the ratios on reflections whose differences
// follow a known scheme, and the ends of the fit.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "refine/wtanal.h"

namespace zix::refine {
namespace {

TEST(WeightDirectives, Table) {
    struct Case {
        std::string line;
        int status;
        int cycles, ranges;
        float threshold, fudge;
        bool verbose;
    };
    const std::vector<Case> cases = {
        {"cycl 3", 0, 3, 8, 0.02f, 1.0f, false},
        {"cycl 0", 0, 5, 8, 0.02f, 1.0f, false},
        {"cycles", 0, 5, 8, 0.02f, 1.0f, false},
        {"inte 10", 0, 5, 10, 0.02f, 1.0f, false},
        {"erro 0.05", 0, 5, 8, 0.05f, 1.0f, false},
        {"erro -1", 0, 5, 8, 0.02f, 1.0f, false},
        {"erro 0", 0, 5, 8, 0.02f, 1.0f, false},
        {"fudg 0", 0, 5, 8, 0.02f, 1.0f, false},
        {"fudg 0.7", 0, 5, 8, 0.02f, 0.7f, false},
        {"verb", 0, 5, 8, 0.02f, 1.0f, true},
        {"prin", 0, 5, 8, 0.02f, 1.0f, false},
        {"end", 1, 5, 8, 0.02f, 1.0f, false},
        {"erro x", -1, 5, 8, 0.02f, 1.0f, false},
        {"fudg 1.q", -1, 5, 8, 0.02f, 1.0f, false},
        {"weig 2", -1, 5, 8, 0.02f, 1.0f, false},
        {"", -1, 5, 8, 0.02f, 1.0f, false},
    };
    for (const Case& c : cases) {
        WeightControl ctl;
        EXPECT_EQ(readWeightDirective(c.line, ctl), c.status) << c.line;
        EXPECT_EQ(ctl.cycleLimit, c.cycles) << c.line;
        EXPECT_EQ(ctl.ranges, c.ranges) << c.line;
        EXPECT_FLOAT_EQ(ctl.threshold, c.threshold) << c.line;
        EXPECT_FLOAT_EQ(ctl.fudge, c.fudge) << c.line;
        EXPECT_EQ(ctl.verbose, c.verbose) << c.line;
    }
}

TEST(WeightRanges, CountAndPartition) {
    struct Case {
        int n, asked, ranges;
    };
    const std::vector<Case> cases = {
        {2000, 8, 17},    // 2000/16 = 125 exceeds 120, 2000/17 = 117 does not
        {960, 8, 8},
        {10000, 5, 5},    // a count given otherwise is taken as it is
        {20000, 8, 120},  // at most 120 ranges
        {20000, 200, 120},
        {5, 8, 5},        // never a range without a reflection
        {0, 8, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(weightRangeCount(c.n, c.asked), c.ranges) << c.n << " " << c.asked;

    const std::vector<int> s = weightRangeStarts(1003, 10);
    ASSERT_EQ(s.size(), 11u);
    std::vector<int> sizes;
    for (size_t i = 0; i + 1 < s.size(); ++i) sizes.push_back(s[i + 1] - s[i]);
    EXPECT_EQ(sizes, (std::vector<int>{101, 101, 100, 100, 100, 100, 100, 100, 100, 101}));
    const std::vector<int> even = weightRangeStarts(1000, 10);
    for (size_t i = 0; i + 1 < even.size(); ++i) EXPECT_EQ(even[i + 1] - even[i], 100);
}

// Reflections whose squared differences follow g (A + Fo + C Fo^2) exactly,
// Fo spread over 1 .. 200, Fc = (Fo - d) / k on the relative scale.
std::vector<WeightReflection> followingScheme(int n, double g, double A, double C, float k) {
    std::vector<WeightReflection> r;
    for (int j = 0; j < n; ++j) {
        // Out of order, so that the sort matters.
        const double fo = 1.0 + 199.0 * ((j * 7919) % n) / (n - 1.0);
        const double d = ((j % 2) ? 1.0 : -1.0) * std::sqrt(g * (A + fo + C * fo * fo));
        r.push_back({static_cast<float>(fo), static_cast<float>((fo - d) / k)});
    }
    return r;
}

TEST(WeightAnalysis, FitMovesTowardTheSchemeOfTheDifferences) {
    // The target mean stays that of the first cycle, so the fit ends near
    // the true ratios, not on them.
    const double g = 0.5, A = 20.0, C = 0.01;
    std::vector<WeightReflection> r = followingScheme(2000, g, A, C, 2.0f);
    WeightControl ctl;
    ctl.cycleLimit = 30;
    const WeightAnalysis w = analyseWeights(r, -2.0f, 0, {15.0f, 1.0f, 0.012f}, ctl, false);
    ASSERT_EQ(w.failure, WeightFailure::None);
    EXPECT_FALSE(w.badDistribution);
    EXPECT_EQ(w.rangeCount, 17);
    EXPECT_NEAR(w.s, 1.0f, 1e-4);  // the rescaled scheme has S = 1
    for (size_t i = 1; i < r.size(); ++i) ASSERT_LE(r[i - 1].fo, r[i].fo);
    ASSERT_EQ(w.final.size(), 3u);
    EXPECT_NEAR(w.final[0] / w.final[1], A, 0.1 * A);
    EXPECT_NEAR(w.final[2] / w.final[1], C, 0.1 * C);
    EXPECT_NEAR(w.finalGoof, 1.0f, 1e-4);
    EXPECT_LT(w.cycles.back().f, 0.01f * w.cycles.front().f);
    // Cycle 4 gains less than 2 %: the fit has converged, cycle 5 runs and
    // is shown as the last, and the fit stops there, far from its limit.
    std::vector<bool> shown;
    for (const WeightCycle& c : w.cycles) shown.push_back(c.shown);
    EXPECT_EQ(shown, (std::vector<bool>{true, false, false, false, true}));
}

TEST(WeightAnalysis, ExactSchemeIsOnlyRescaled) {
    // Four parameters, the fourth 0: the rescaling takes P1..P4 times the
    // mean of P2 w d^2, the stored result has three.
    const double g = 0.5, A = 20.0, C = 0.01;
    std::vector<WeightReflection> r = followingScheme(960, g, A, C, 1.0f);
    const float f = 7.0f;
    const WeightAnalysis w = analyseWeights(r, 1.0f, 10, {static_cast<float>(A) * f, f, static_cast<float>(C) * f, 0.0f},
                                            WeightControl{}, false);
    ASSERT_EQ(w.failure, WeightFailure::None);
    const double m = g * 960.0 / 950.0;  // N - n = 950
    EXPECT_NEAR(w.goofBefore * w.goofBefore, m, 1e-4);
    ASSERT_EQ(w.rescaled.size(), 4u);
    EXPECT_NEAR(w.rescaled[1], m, 1e-4);
    EXPECT_NEAR(w.rescaled[0], A * m, 1e-3);
    EXPECT_EQ(w.rescaled[3], 0.0f);
    EXPECT_NEAR(w.s, 1.0f, 1e-4);
    ASSERT_GE(w.cycles.size(), 1u);
    EXPECT_TRUE(w.cycles.front().shown);
    EXPECT_EQ(w.cycles[0].ranges.size(), 8u);
    EXPECT_EQ(w.cycles[0].ranges[0].count, 120);
    EXPECT_FLOAT_EQ(w.cycles[0].ranges[0].foLow, r[0].fo);
    EXPECT_FLOAT_EQ(w.cycles[0].ranges[0].foHigh, r[120].fo);
    EXPECT_FLOAT_EQ(w.cycles[0].ranges[7].foHigh, r[959].fo);
    EXPECT_NEAR(w.cycles[0].average, 950.0 / 960.0, 1e-4);  // T / P2'
    EXPECT_NEAR(w.cycles[0].spread, 0.0f, 1e-3);
    ASSERT_EQ(w.final.size(), 3u);
    EXPECT_NEAR(w.final[0] / w.final[1], A, 1e-3);
    EXPECT_NEAR(w.finalGoof, 1.0f, 1e-5);
}

TEST(WeightAnalysis, UnconvergedFitShowsTheFirstAndTheLastCycle) {
    std::vector<WeightReflection> s = followingScheme(2000, 0.5, 20.0, 0.01, 1.0f);
    WeightControl ctl;
    ctl.cycleLimit = 3;
    ctl.fudge = 0.1f;  // small steps: every cycle still gains more than 2 %
    const WeightAnalysis v = analyseWeights(s, 1.0f, 0, {1.0f, 1.0f, 0.001f}, ctl, false);
    ASSERT_EQ(v.cycles.size(), 3u);
    EXPECT_TRUE(v.cycles[0].shown);
    EXPECT_FALSE(v.cycles[1].shown);
    EXPECT_TRUE(v.cycles[2].shown);
}

TEST(WeightAnalysis, AnalysisOnlyKeepsTheRatios) {
    std::vector<WeightReflection> r = followingScheme(1000, 0.5, 20.0, 0.01, 1.0f);
    const WeightAnalysis w = analyseWeights(r, 1.0f, 0, {3.0f, 2.0f, 0.004f}, WeightControl{}, true);
    ASSERT_EQ(w.failure, WeightFailure::None);
    EXPECT_EQ(w.cycles.size(), 1u);
    EXPECT_NEAR(w.final[0] / w.final[1], 1.5f, 1e-5);
    EXPECT_NEAR(w.final[2] / w.final[1], 0.002f, 1e-8);
    EXPECT_NEAR(w.finalGoof, 1.0f, 1e-5);
}

TEST(WeightAnalysis, EndsWithoutAFit) {
    struct Case {
        const char* what;
        std::vector<WeightReflection> refl;
        int refined;
        std::vector<float> params;
        WeightFailure failure;
        bool bad;
    };
    // Two ranges: the low one fits exactly (mean 0), the high one not: the
    // plain mean lies half-way and no range lies near it.
    std::vector<WeightReflection> split;
    for (int j = 0; j < 10; ++j) split.push_back({static_cast<float>(j + 1), static_cast<float>(j + 1)});
    for (int j = 0; j < 10; ++j) split.push_back({static_cast<float>(j + 50), static_cast<float>(j + 45)});
    const std::vector<Case> cases = {
        {"no P2", split, 0, {1.0f}, WeightFailure::NoFoTerm, false},
        {"P2 zero", split, 0, {1.0f, 0.0f, 1.0f}, WeightFailure::NoFoTerm, false},
        {"as many parameters as reflections", split, 20, {1.0f, 1.0f, 0.0f}, WeightFailure::TooFew, false},
        {"bad Fo distribution", split, 0, {1.0f, 1.0f, 0.0f}, WeightFailure::None, true},
        {"no misfit at all", std::vector<WeightReflection>(20, {5.0f, 5.0f}), 0, {1.0f, 1.0f, 0.0f},
         WeightFailure::NoMisfit, false},
    };
    for (const Case& c : cases) {
        std::vector<WeightReflection> refl = c.refl;
        WeightControl ctl;
        ctl.ranges = 2;
        const WeightAnalysis w = analyseWeights(refl, 1.0f, c.refined, c.params, ctl, false);
        EXPECT_EQ(w.failure, c.failure) << c.what;
        EXPECT_EQ(w.badDistribution, c.bad) << c.what;
        EXPECT_TRUE(w.final.empty()) << c.what;
    }
}

}  // namespace
}  // namespace zix::refine
