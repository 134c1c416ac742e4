// Triplet phase estimation: the estimates from true starting phases agree
// with the true phases, in a non-centrosymmetric and a centrosymmetric
// group; the thresholds, the cuts and the sort.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <cmath>
#include <vector>

#include "control/blocks.h"
#include "lists/crystal_lists.h"
#include "lists/refl_lists.h"
#include "phasing/map_coefficients.h"
#include "phasing/recsf.h"
#include "phasing/trpwgt.h"
#include "tests/phasing/carbon_structure.h"
#include "tests/phasing/group_of.h"

using zix::control::resetAllBlocks;
using zix::lists::fouprm;
using zix::lists::rflrun;
using zix::lists::setSpaceGroup;

namespace zix::phasing {
namespace {

// Normalized reflections of a structure of equal atoms (B = 0), strongest
// first, with their true phases as reference phases.
TrpwgtInput normalizedInput(const char* symbol, int natoms) {
    const bool tetragonal = std::string(symbol) == "p 41";
    auto s = zix::testing::carbonStructure(natoms, 7, 2024, 0.0, symbol, tetragonal ? 9.0 : 11.0);
    const RecsfResult f = recsfKernel(s.in);
    const int ncell = natoms * s.in.group.nsym * (s.in.group.centric ? 2 : 1);
    TrpwgtInput in;
    in.group = s.in.group;
    in.snorm = 1.0 / std::sqrt(static_cast<double>(ncell));
    for (size_t j = 0; j < s.in.refl.size(); ++j) {
        const SfReflection& r = s.in.refl[j];
        double eps = 1;
        int mult = 0;
        epsmul(in.group, r.h, r.k, r.l, eps, mult);
        const double fs = scatteringFactor(s.in.species[0], r.s2);
        TripletReflection t;
        t.h = r.h;
        t.k = r.k;
        t.l = r.l;
        t.e = f.fc[j] / (fs * std::sqrt(eps * ncell));
        t.f = f.fc[j];
        t.refPhase = f.phase[j];
        // the centric zones of P 21 21 21 restrict the phase to a line
        if (in.group.family == 3 && !in.group.centric && (r.h == 0 || r.k == 0 || r.l == 0)) {
            const int line = static_cast<int>(std::lround(t.refPhase / 90.0)) * 90 % 180;
            t.restriction = line == 0 ? 13 : 1 + line / 15;
        }
        in.refl.push_back(t);
    }
    std::stable_sort(in.refl.begin(), in.refl.end(),
                     [](const TripletReflection& a, const TripletReflection& b) { return a.e > b.e; });
    in.m = 40;
    for (int p = 0; p < in.m; ++p) {
        in.phase.push_back(in.refl[static_cast<size_t>(p)].refPhase);
        in.weight.push_back(1.0);
    }
    return in;
}

TEST(TripletEstimation, EstimatesFromTruePhasesAreRight) {
    // the mean error from 40 true phases of 20 atoms: about 30 degrees in
    // P 21 21 21, a few in P 21/c; from wrong phases about 90
    struct Case {
        const char* symbol;
        double limit;
    } cases[] = {{"p 21 21 21", 40.0}, {"p 21/c", 10.0}, {"p 41", 40.0}};
    for (const auto& [symbol, limit] : cases) {
        const TrpwgtInput in = normalizedInput(symbol, 20);
        const TrpwgtResult res = trpwgt(in);
        ASSERT_GT(res.k, in.m) << symbol;
        EXPECT_LE(in.refl[static_cast<size_t>(res.k - 1)].e, 0.6);
        EXPECT_GT(in.refl[static_cast<size_t>(res.k - 2)].e, 0.6);
        int estimated = 0, restricted = 0;
        double error = 0;
        for (int p = in.m; p < res.k; ++p) {
            const size_t u = static_cast<size_t>(p);
            if (res.weight[u] <= 0.0) {
                EXPECT_EQ(res.phase[u], 0);
                EXPECT_EQ(res.e[u], 0.0);
                continue;
            }
            ++estimated;
            EXPECT_GE(res.phase[u], 1);
            EXPECT_LE(res.phase[u], 360);
            EXPECT_NEAR(res.e[u], res.weight[u] * in.refl[u].e, 1e-12);
            const int d = std::abs(res.phase[u] - in.refl[u].refPhase);
            error += std::min(d, 360 - d);
            if (in.refl[u].restriction != 1) {
                ++restricted;
                EXPECT_EQ(res.phase[u] % 180, 15 * ((in.refl[u].restriction - 1) % 12)) << res.phase[u];
            }
        }
        EXPECT_GT(estimated, 40) << symbol;
        if (in.group.family == 3 && !in.group.centric) {
            EXPECT_GT(restricted, 5);
        }
        // the last cut keeps four fifths of the estimates
        EXPECT_LE(estimated, 0.8 * (res.accepted - in.m) + 1) << symbol;
        EXPECT_LT(error / estimated, limit) << symbol;
        EXPECT_GE(res.accepted - in.m, estimated) << symbol;  // the cuts come after the count
        EXPECT_GT(res.errorSum, 0.0) << symbol;
        // the phased reflections keep their phases and E values
        for (int p = 0; p < in.m; ++p) {
            EXPECT_EQ(res.phase[static_cast<size_t>(p)], in.phase[static_cast<size_t>(p)]);
            EXPECT_EQ(res.e[static_cast<size_t>(p)], in.refl[static_cast<size_t>(p)].e);
        }
    }
}

// At print level 2 every reflection lists its triplets (the two known
// reflections, kappa and the phase sum with the reference phases), three
// to a line; with the true phases the stronger triplets sum to about 0.
TEST(TripletEstimation, TraceListsTheTripletsOfEveryReflection) {
    TrpwgtInput in = normalizedInput("p 21 21 21", 20);
    in.printLevel = 2;
    const TrpwgtResult res = trpwgt(in);
    int reflections = 0, contributors = 0, strong = 0;
    double folded = 0.0;
    for (const std::string& line : res.lines) {
        if (line.rfind(" reflection ", 0) == 0) ++reflections;
        if (line.rfind(" number of contributors =", 0) == 0) ++contributors;
        if (line.size() < 26 || line.find('.') == std::string::npos || line.rfind("  ", 0) != 0) continue;
        for (size_t at = 0; at + 26 <= line.size(); at += 26) {
            const double kappa = std::stod(line.substr(at + 14, 7));
            const int sum = std::stoi(line.substr(at + 21, 5));
            if (kappa < 1.0) continue;
            ++strong;
            folded += std::min(sum, 360 - sum);
        }
    }
    EXPECT_GT(reflections, 40);
    EXPECT_EQ(reflections, contributors);
    ASSERT_GT(strong, 20);
    // about 50 degrees for kappa from 1 up; 90 for sums of unrelated phases
    EXPECT_LT(folded / strong, 60.0);
}

TEST(TripletEstimation, WrongStartingPhasesGiveWrongEstimates) {
    TrpwgtInput in = normalizedInput("p 21 21 21", 20);
    for (int& ph : in.phase) ph = (ph + 97) % 360 + 1;
    const TrpwgtResult res = trpwgt(in);
    int estimated = 0;
    double error = 0;
    for (int p = in.m; p < res.k; ++p) {
        const size_t u = static_cast<size_t>(p);
        if (res.weight[u] <= 0.0) continue;
        ++estimated;
        const int d = std::abs(res.phase[u] - in.refl[u].refPhase);
        error += std::min(d, 360 - d);
    }
    ASSERT_GT(estimated, 0);
    EXPECT_GT(error / estimated, 60.0);
}

TEST(TripletEstimation, OnTheMapWorkArrays) {
    resetAllBlocks();
    const TrpwgtInput in = normalizedInput("p 21/c", 20);
    setSpaceGroup(in.group);
    rflrun.snorm = in.snorm;
    rflrun.scale = 4.0f;
    rflrun.known = 1.0f;
    fouprm.s2c = {0.01, 0.01, 0.01, 0, 0, 0};
    std::vector<NormalizedReflection> records;
    for (const TripletReflection& t : in.refl) {
        NormalizedReflection r;
        r.h = t.h;
        r.k = t.k;
        r.l = t.l;
        r.e = t.e;
        r.f = t.f;
        r.phaseWord = t.refPhase * 32 + 1;
        records.push_back(r);
    }
    std::vector<MapReflection> refl(static_cast<size_t>(in.m));
    for (int p = 0; p < in.m; ++p) {
        refl[static_cast<size_t>(p)].phase = in.phase[static_cast<size_t>(p)];
        refl[static_cast<size_t>(p)].weight = 1.0;
        refl[static_cast<size_t>(p)].amplitude = 7.0;
    }
    int count = in.m;
    double stat1 = 0, stat2 = 0, fomi = 0;
    trpwgt(refl, records, count, stat1, stat2, fomi, 0);
    const TrpwgtResult direct = trpwgt(in);
    EXPECT_EQ(count, direct.k);
    ASSERT_EQ(refl.size(), static_cast<size_t>(direct.k));
    EXPECT_EQ(refl[0].amplitude, 7.0);  // the set's own entries keep their amplitudes
    for (int p = in.m; p < count; ++p) {
        const MapReflection& m = refl[static_cast<size_t>(p)];
        EXPECT_EQ(m.h, in.refl[static_cast<size_t>(p)].h);
        EXPECT_EQ(m.phase, direct.phase[static_cast<size_t>(p)]);
        EXPECT_EQ(m.weight, direct.weight[static_cast<size_t>(p)]);
        EXPECT_EQ(m.amplitude, m.weight * in.refl[static_cast<size_t>(p)].e);
        EXPECT_NEAR(m.s2, 0.01 * (m.h * m.h + m.k * m.k + m.l * m.l), 1e-12);
    }
    EXPECT_GT(stat1, 0.0);  // errors of the estimates against the reference phases
    EXPECT_EQ(stat1, direct.errorSum);
    EXPECT_NEAR(fomi, direct.fomi * std::sqrt(in.scale) / 2.0, 1e-12);
}

TEST(TripletEstimation, KappaThreshold) {
    struct Case {
        int nat;
        double threshold;
    } cases[] = {{119, 0.3}, {120, 0.2}, {121, 0.25}, {150, 0.25}, {199, 0.25}, {200, 0.2}};
    for (const Case& c : cases) EXPECT_EQ(kappaThreshold(c.nat), c.threshold) << c.nat;
}

TEST(TripletEstimation, NothingAcceptedInPassOneSkipsPassTwo) {
    TrpwgtInput in = normalizedInput("p 21 21 21", 20);
    for (double& w : in.weight) w = 0.0;  // no known phase contributes
    const TrpwgtResult res = trpwgt(in);
    EXPECT_EQ(res.accepted, in.m);
    for (int p = in.m; p < res.k; ++p) EXPECT_EQ(res.weight[static_cast<size_t>(p)], 0.0);
}

TEST(TripletEstimation, ReverseSort) {
    std::vector<double> v{3, 1, 4, 1, 5, 9, 2, 6, 5, 3};
    rsort(-1, v);
    EXPECT_TRUE(std::is_sorted(v.rbegin(), v.rend()));
    rsort(1, v);
    EXPECT_TRUE(std::is_sorted(v.begin(), v.end()));
}

}  // namespace
}  // namespace zix::phasing
