// The slab synthesis against a direct summation of the same coefficients.
#include "phasing/fourier_slab.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

using namespace zix::phasing;

namespace {

// Random coefficients for every stored Friedel member in the index box.
std::vector<MapCoefficient> randomCoefficients(const MapGrid& g, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-10.0f, 10.0f);
    std::vector<MapCoefficient> out;
    for (int h = -g.hmax; h <= g.hmax; ++h)
        for (int k = -g.kmax; k <= g.kmax; ++k)
            for (int l = 0; l <= g.lmax; ++l) {
                if (l == 0 && (h < 0 || (h == 0 && k < 0))) continue;
                float im = u(rng);
                if (h == 0 && k == 0 && l == 0) im = 0.0f;
                out.push_back({h, k, l, u(rng), im});
            }
    return out;
}

struct DirectMap {
    std::vector<double> values;  // same order as the rows: (y, z, x)
};

DirectMap directSummation(const std::vector<MapCoefficient>& cs, const MapGrid& g) {
    DirectMap m;
    m.values.assign(static_cast<size_t>(g.nx) * g.ny * g.nz, 0.0);
    const double twoPi = 2.0 * std::numbers::pi;
    for (int y = 0; y < g.ny; ++y)
        for (int z = 0; z < g.nz; ++z)
            for (int x = 0; x < g.nx; ++x) {
                double sum = 0.0;
                for (const MapCoefficient& c : cs) {
                    const double a = -twoPi * (double(c.h) * x / g.nx + double(c.k) * y / g.ny + double(c.l) * z / g.nz);
                    const double term = c.re * std::cos(a) - c.im * std::sin(a);
                    sum += (c.h == 0 && c.k == 0 && c.l == 0) ? term : 2.0 * term;
                }
                m.values[(static_cast<size_t>(y) * g.nz + z) * g.nx + x] = sum;
            }
    return m;
}

// Compares the integer rows with nint(scale x direct value); points whose
// scaled value lies within 1e-6 of a rounding boundary may go either way.
void expectRowsMatch(const SlabMap& map, const DirectMap& direct, float scale) {
    ASSERT_EQ(map.rows.size(), direct.values.size());
    int compared = 0;
    for (size_t i = 0; i < direct.values.size(); ++i) {
        const double v = double(scale) * direct.values[i];
        const double frac = v - std::floor(v);
        if (std::abs(frac - 0.5) < 1e-6) continue;
        ASSERT_EQ(map.rows[i], std::lround(v)) << "point " << i;
        ++compared;
    }
    EXPECT_GT(compared, static_cast<int>(direct.values.size()) * 99 / 100);
}

struct SlabCase {
    const char* name;
    MapGrid grid;
    int space;
};

class SlabSynthesis : public ::testing::TestWithParam<SlabCase> {};

TEST_P(SlabSynthesis, IntegerRowsEqualDirectSummation) {
    const SlabCase& sc = GetParam();
    const auto cs = randomCoefficients(sc.grid, 7);
    const float scale = 3.7f;
    const SlabMap map = fft3d(cs, sc.grid, scale, sc.space);
    ASSERT_EQ(map.status, 0);
    expectRowsMatch(map, directSummation(cs, sc.grid), scale);
    const int slabs = (2 * sc.grid.hmax + map.slabPlanes) / map.slabPlanes;
    const int blocks = (sc.grid.ny + map.blockRows - 1) / map.blockRows;
    EXPECT_EQ(map.slabRecords, slabs * blocks);
    // Slabs and blocks on several threads: the same integers and minimum.
    const SlabMap threaded = fft3d(cs, sc.grid, scale, sc.space, {}, 3);
    ASSERT_EQ(threaded.status, 0);
    EXPECT_EQ(threaded.rows, map.rows);
    EXPECT_EQ(threaded.lastBlockMinimum, map.lastBlockMinimum);
    EXPECT_EQ(threaded.slabRecords, map.slabRecords);
}

INSTANTIATE_TEST_SUITE_P(
    Grids, SlabSynthesis,
    ::testing::Values(
        // Everything in one slab and one block.
        SlabCase{"oneSlab", {12, 10, 8, 5, 4, 3}, slabWorkSpace},
        // Three h planes per slab (a slab that straddles h = 0) and three
        // y rows per block with a shorter last block.
        SlabCase{"manySlabs", {12, 10, 8, 5, 4, 3}, 300},
        // Odd lengths 15 and 9, and lmax at the edge of the half along l.
        SlabCase{"oddLengths", {15, 9, 10, 6, 4, 4}, 2 * 9 * 5 * 2},
        // Indices well inside a finer grid.
        SlabCase{"fineGrid", {20, 24, 18, 3, 5, 2}, 20 * 18 * 5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SlabSynthesisFaults, RefusesWhatItCannotDo) {
    const MapGrid g{12, 10, 8, 5, 4, 3};
    const auto cs = randomCoefficients(g, 3);
    // A block row (nz x nx = 96 words) does not fit.
    SlabMap m = fft3d(cs, g, 1.0f, 95);
    EXPECT_EQ(m.status, -1);
    EXPECT_EQ(m.fault, SlabFault::spaceTooSmall);
    EXPECT_EQ(m.spaceRequestPlanes, 80);
    EXPECT_EQ(m.spaceRequestRows, 96);
    EXPECT_TRUE(m.rows.empty());
    // A prime factor 7, and an odd nz.
    for (MapGrid bad : {MapGrid{14, 10, 8, 5, 4, 3}, MapGrid{12, 10, 9, 5, 4, 3}}) {
        m = fft3d(cs, bad, 1.0f);
        EXPECT_EQ(m.fault, SlabFault::badLength);
        EXPECT_EQ(m.status, -1);
    }
    // One h plane per slab and one y row per block: 61 x 60 records exceed the table.
    const MapGrid big{60, 60, 60, 30, 10, 29};
    m = fft3d({}, big, 1.0f, 3600);
    EXPECT_EQ(m.fault, SlabFault::recordTableFull);
    EXPECT_EQ(m.status, -1);
    EXPECT_TRUE(m.rows.empty());
}

TEST(SlabSynthesisFaults, ValuesAboveTheLimitBecomeZero) {
    const MapGrid g{6, 6, 6, 1, 1, 1};
    // A flat map of 150000 is written as zeros; one of 90000 is kept.
    SlabMap m = fft3d({{0, 0, 0, 150000.0f, 0.0f}}, g, 0.01f);
    ASSERT_EQ(m.status, 0);
    for (int v : m.rows) EXPECT_EQ(v, 0);
    EXPECT_EQ(m.lastBlockMinimum, 0.0f);
    m = fft3d({{0, 0, 0, 90000.0f, 0.0f}}, g, 0.01f);
    for (int v : m.rows) EXPECT_EQ(v, 900);
    EXPECT_EQ(m.lastBlockMinimum, 9999.9f);
}

}  // namespace
