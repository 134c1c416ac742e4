#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "phasing/magic.h"
#include "phasing/tanmul.h"

using namespace zix::phasing;

namespace {

// Four reflections joined by one triplet; rcode per reflection (entry 0
// unused) and the reflections that are symbols of the starting set.
struct Tiny {
    PhaseProblem p;
    StartingSet start;
};

Tiny tiny(const std::vector<int>& rcode, const std::vector<int>& symbols) {
    Tiny t;
    t.p.nr = static_cast<int>(rcode.size()) - 1;
    t.p.emod.assign(rcode.size(), 2.0);
    t.p.rcode = rcode;
    for (int r = 1; r <= t.p.nr; ++r) t.p.iorde.push_back(r);
    t.p.relations = {{{1, 2, -3, 0}, 1.5, 0}, {{2, 3, -4, 0}, 1.5, 0}};
    buildContributors(t.p);
    t.start.iz.assign(rcode.size(), -100);
    t.start.alfest.assign(rcode.size(), 0.0);
    t.start.wgt.assign(rcode.size(), 0.0);
    for (int r : symbols) {
        t.start.iz[static_cast<size_t>(r)] = -1;
        t.start.alfest[static_cast<size_t>(r)] = -99.0;
        t.start.wgt[static_cast<size_t>(r)] = 1.0;
    }
    return t;
}

// Starting phases of the given reflections in every trial, in trial order.
std::vector<std::vector<int>> startingPhases(const Tiny& t, const SeriesOptions& opt, const std::vector<int>& show,
                                             SeriesOutcome* outcome = nullptr) {
    std::vector<std::vector<int>> seen;
    SeriesOutcome out = tanmul(t.p, t.start, MeritTables{}, {}, {}, opt,
                               [&](const TrialRecord& rec, const SeriesOutcome&) {
                                   std::vector<int> v;
                                   for (int r : show) v.push_back(rec.startPhi[static_cast<size_t>(r)]);
                                   seen.push_back(v);
                               });
    if (outcome) *outcome = out;
    return seen;
}

SeriesOptions magicOptions(int centricCode) {
    SeriesOptions opt;
    opt.minf = 2.0;  // never stop on the figure
    opt.centricCode = centricCode;
    opt.merit.snorm = 0.3;
    opt.merit.centric = centricCode == 1;
    return opt;
}

}  // namespace

TEST(Multisolution, RestrictedSymbolsCountAsBinaryDigits) {
    // two restricted symbols: 0/180 and 90/270; the first changes at every
    // combination, the second at every second one; a phase of 0 is 360
    Tiny t = tiny({0, 13, 7, 1, 1}, {1, 2});
    SeriesOutcome out;
    const auto seen = startingPhases(t, magicOptions(1), {1, 2}, &out);
    const std::vector<std::vector<int>> expect = {{360, 90}, {180, 90}, {360, 270}, {180, 270}};
    EXPECT_EQ(seen, expect);
    EXPECT_EQ(out.permutations, 2);
    EXPECT_EQ(out.ntrials, 4);
    EXPECT_EQ(out.trialsRun, 4);
}

TEST(Multisolution, MagicLineInsideTheRestrictedCounter) {
    // one general symbol: four points 90 degrees apart from 45; the
    // restricted symbol turns over each time the line wraps
    Tiny t = tiny({0, 1, 13, 1, 1}, {1, 2});
    SeriesOutcome out;
    const auto seen = startingPhases(t, magicOptions(1), {1, 2}, &out);
    const std::vector<std::vector<int>> expect = {{45, 360},  {135, 360}, {225, 360}, {315, 360},
                                                  {45, 180},  {135, 180}, {225, 180}, {315, 180}};
    EXPECT_EQ(seen, expect);
    EXPECT_EQ(out.generalSymbols, 1);
    EXPECT_EQ(out.line.intervals, 4);
    EXPECT_EQ(out.ntrials, 8);
}

TEST(Multisolution, EnantiomorphReflectionKeepsHalfItsPhases) {
    // non-centrosymmetric: the positive enantiomorph-fixing reflection
    // takes only the points with a positive sine
    Tiny t = tiny({0, 1, 1, 1, 1}, {1});
    t.start.nant = {1, 0, 0, 0};
    SeriesOutcome out;
    const auto seen = startingPhases(t, magicOptions(0), {1}, &out);
    EXPECT_EQ(seen, (std::vector<std::vector<int>>{{45}, {135}}));
    EXPECT_EQ(out.ntrials, 2);
    // negative: the points with a positive cosine, the line moved by 90
    t.start.nant = {-1, 0, 0, 0};
    const auto negative = startingPhases(t, magicOptions(0), {1});
    for (const auto& v : negative) EXPECT_TRUE(v[0] < 90 || v[0] > 270) << v[0];
    EXPECT_EQ(negative.size(), 2u);
}

TEST(Multisolution, ToggledReflectionTakesTheOtherHandOfItsPhase) {
    // a toggled origin reflection (code 200) runs the magic line once with
    // its phase and once with 360 - phase; a phase of 0, held as 360, is
    // its own mirror image
    struct Case {
        int code;
        int first, second;
    };
    const Case cases[] = {{45200, 45, 315}, {90200, 90, 270}, {360200, 360, 360}, {180200, 180, 180}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Tiny t = tiny({0, 1, 1, 1, 1}, {1});
        t.start.iz[2] = c.code;
        t.start.alfest[2] = c.first;
        t.start.wgt[2] = 1.0;
        t.start.nant = {0, 2, 0, 0};
        SeriesOutcome out;
        const auto seen = startingPhases(t, magicOptions(0), {1, 2}, &out);
        const std::vector<std::vector<int>> expect = {{45, c.first},  {135, c.first},  {225, c.first},  {315, c.first},
                                                      {45, c.second}, {135, c.second}, {225, c.second}, {315, c.second}};
        EXPECT_EQ(seen, expect);
        EXPECT_EQ(out.ntrials, 8);
    }
}

TEST(Multisolution, ThreeSymbolsRunEveryPointOfTheirLine) {
    Tiny t = tiny({0, 1, 1, 1, 1}, {1, 2, 3});
    SeriesOutcome out;
    const auto seen = startingPhases(t, magicOptions(1), {1, 2, 3}, &out);
    EXPECT_EQ(out.line.mi, (std::vector<int>{5, 4, 3}));
    EXPECT_EQ(out.ntrials, 18);
    ASSERT_EQ(seen.size(), 18u);
    // the first point: x = dx/2 - 360 - dx = -370, phases 5x, 4x, 3x
    EXPECT_EQ(seen[0], (std::vector<int>{50, 40, 30}));
}

TEST(Multisolution, RandomTrialsDrawFromTheSeedInTrialOrder) {
    Tiny t = tiny({0, 1, 1, 1, 13}, {});
    SeriesOptions opt = magicOptions(1);
    opt.random = true;
    opt.maxt = 3;
    opt.seed = 67543;
    // reflections outside the starting set take the random phases, one
    // value each per trial, in reflection order
    std::vector<std::int32_t> seeds;
    std::vector<std::vector<int>> phases;
    SeriesOutcome out = tanmul(t.p, t.start, MeritTables{}, {}, {}, opt,
                               [&](const TrialRecord& rec, const SeriesOutcome&) {
                                   seeds.push_back(rec.seedAfter);
                                   phases.push_back({rec.startPhi[1], rec.startPhi[2], rec.startPhi[3], rec.startPhi[4]});
                               });
    EXPECT_EQ(out.trialsRun, 3);  // "maxt" 3: the count falls below 0 on the fourth
    std::int32_t seed = 67543;
    for (size_t trial = 0; trial < 3; ++trial) {
        std::vector<int> expect;
        for (int r = 1; r <= 4; ++r) {
            double v = 0.0;
            randu(seed, seed, v);
            expect.push_back(randomPhase(v, t.p.rcode[static_cast<size_t>(r)]));
        }
        EXPECT_EQ(phases[trial], expect) << trial;
        EXPECT_EQ(seeds[trial], seed) << trial;
    }
    EXPECT_EQ(out.seed, seed);
}

TEST(Multisolution, EquivalentSetsAgreeOnTheirSeminvariants) {
    struct Case {
        int a, b;
        double wa, wb;
        bool same;
    };
    const Case cases[] = {
        {10, 13, 1.0, 1.0, true},    // within 3 degrees
        {10, 14, 1.0, 1.0, false},
        {359, 1, 1.0, 1.0, true},    // only as 360 - phi
        {358, 358, 1.0, 1.0, true},
        {2, 358, 1.0, 1.0, true},    // 360 - 2 = 358
        {90, 180, 0.01, 1.0, true},  // a weight not above 0.01 is not compared
        {90, 180, 1.0, 0.0, true},
    };
    for (const Case& c : cases) {
        const std::vector<int> pa = {0, c.a, 50}, pb = {0, c.b, 50};
        const std::vector<double> wa = {0, c.wa, 1.0}, wb = {0, c.wb, 1.0};
        EXPECT_EQ(equivalentSets({1, 2}, pa, wa, pb, wb), c.same) << c.a << " " << c.b;
    }
}

TEST(Multisolution, PlannedTrialsAreTheTrialsTheSeriesMakes) {
    // The count that the progress line shows as the total: every trial the
    // starting sets make, also where the generator makes more than the
    // announced number (toggled reflections beyond the two counted, an
    // enantiomorph-fixing symbol on the magic line).
    struct Case {
        const char* name;
        std::vector<int> rcode, symbols;
        std::array<int, 4> nant;
        int centricCode;
        bool random;
    };
    const Case cases[] = {
        {"restricted symbols", {0, 13, 7, 1, 1}, {1, 2}, {0, 0, 0, 0}, 1, false},
        {"magic line and a restricted symbol", {0, 1, 13, 1, 1}, {1, 2}, {0, 0, 0, 0}, 1, false},
        {"enantiomorph kept to half", {0, 1, 1, 1, 1}, {1}, {1, 0, 0, 0}, 0, false},
        {"enantiomorph symbol on the line", {0, 1, 1, 1, 1}, {1, 2}, {-1, 0, 0, 0}, 0, false},
        {"three toggled reflections", {0, 1, 1, 1, 1}, {1}, {0, 2, 3, 4}, 0, false},
        {"random trials", {0, 1, 1, 1, 1}, {1, 2}, {0, 0, 0, 0}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tiny t = tiny(c.rcode, c.symbols);
        for (int k = 1; k < 4; ++k) {
            const int r = c.nant[static_cast<size_t>(k)];
            if (r <= 0) continue;
            t.start.iz[static_cast<size_t>(r)] = 45200;
            t.start.alfest[static_cast<size_t>(r)] = 45.0;
            t.start.wgt[static_cast<size_t>(r)] = 1.0;
        }
        t.start.nant = c.nant;
        SeriesOptions opt = magicOptions(c.centricCode);
        opt.random = c.random;
        opt.maxt = 5;
        SeriesOutcome out;
        startingPhases(t, opt, {1}, &out);
        EXPECT_GT(out.trialsRun, 0);
        EXPECT_EQ(out.trialsPlanned, out.trialsRun) << "announced " << out.ntrials;
    }
}
