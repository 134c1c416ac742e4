// Map synthesis and peak search: the E-map of 500 unique reflections of a
// cubic group (48 operators) on a 0.3 angstrom grid.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "phasing/fourier_slab.h"
#include "phasing/map_coefficients.h"
#include "phasing/peak_search.h"

namespace {

using namespace zix::phasing;

constexpr double kCell = 20.0;  // angstroms, cubic
// The indices -22 to 22 are 45 values per axis, so 72 points hold them without overlap.
constexpr int kGrid = 72;       // 0.28 angstrom steps, factors 2 and 3

// The pseudo-random numbers of the benchmark's data.
struct XorShift {
    // The seed is fixed, so every run works on the same data. It must not be zero: the shifts and
    // exclusive ors would then return zero for ever.
    std::uint32_t state = 2463534242u;
    std::uint32_t operator()() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
};

// 500 unique reflections of m-3m at random phases, written as their 24
// Friedel-distinct equivalents each (12000 coefficients), within hmax = 22.
std::vector<MapCoefficient> cubicCoefficients(MapGrid& grid) {
    std::vector<MapCoefficient> out;
    XorShift next;
    int unique = 0;
    // Indices with h >= k >= l >= 0 name each cubic reflection once. Since none is negative, a
    // zero sum means the origin alone. All three loops test the count, so the search ends at 500.
    for (int h = 0; h <= 22 && unique < 500; ++h)
        for (int k = 0; k <= h && unique < 500; ++k)
            for (int l = 0; l <= k && unique < 500; ++l) {
                if (h * h + k * k + l * l > 22 * 22 || h + k + l == 0) continue;
                ++unique;
                // Amplitudes run from 1.000 to 2.999 in steps of 0.001, and the phase below is a
                // whole number of degrees. The amplitude is drawn first; swapping the two would
                // change the data.
                const float e = 1.0f + static_cast<float>(next() % 2000) * 0.001f;
                const double phase = static_cast<double>(next() % 360) * std::acos(-1.0) / 180.0;
                // Signed permutations, one member of each Friedel pair.
                const int p[6][3] = {{h, k, l}, {h, l, k}, {k, h, l}, {k, l, h}, {l, h, k}, {l, k, h}};
                for (const auto& q : p)
                    for (int s = 0; s < 8; ++s) {
                        int i = (s & 1) ? -q[0] : q[0], j = (s & 2) ? -q[1] : q[1], m = (s & 4) ? -q[2] : q[2];
                        // Keeps one of each pair (i, j, m) and (-i, -j, -m): m decides, then i,
                        // then j. So (1, 2, 0) stays and (-1, -2, 0) goes. Half of the 48
                        // permutations with signs pass for any reflection, also for (1, 0, 0),
                        // whose 24 entries then contain repeats.
                        if (!(m > 0 || (m == 0 && i > 0) || (m == 0 && i == 0 && j >= 0))) continue;
                        // All equivalents share one phase, as the group has no translations to
                        // shift it.
                        out.push_back({i, j, m, static_cast<float>(e * std::cos(phase)), static_cast<float>(e * std::sin(phase))});
                    }
            }
    grid = {kGrid, kGrid, kGrid, 22, 22, 22};
    return out;
}

void BM_CubicEMap(benchmark::State& state) {
    MapGrid grid;
    const auto coefficients = cubicCoefficients(grid);
    for (auto _ : state) {
        // Only the synthesis is timed; the coefficients are made beforehand.
        SlabMap map = fft3d(coefficients, grid, 1.0f);
        benchmark::DoNotOptimize(map.rows.data());
    }
    state.counters["coefficients"] = static_cast<double>(coefficients.size());
}
BENCHMARK(BM_CubicEMap)->Unit(benchmark::kMillisecond);

void BM_CubicPeakSearch(benchmark::State& state) {
    MapGrid grid;
    const auto coefficients = cubicCoefficients(grid);
    const SlabMap map = fft3d(coefficients, grid, 1.0f);
    PeakSearchInput in;
    // The search input refers to the rows of the map and does not own them, so map has to live as
    // long as the loop that uses it.
    in.map = {map.rows.data(), grid.nx, grid.ny, grid.nz};
    in.crystal.a = in.crystal.b = in.crystal.c = kCell;
    // The 48 signed permutations of m-3m, the identity first.
    const int perms[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    for (const auto& p : perms)
        for (int s = 0; s < 8; ++s) {
            std::array<double, 9> r{};
            // Row i of the matrix has its one non-zero element in column p[i], and bit i of s
            // makes it negative. With p = {1, 0, 2} and s = 1 the rows are (0 -1 0), (1 0 0) and
            // (0 0 1). The first permutation with s = 0 gives the identity.
            for (int i = 0; i < 3; ++i) r[3 * i + p[i]] = (s >> i) & 1 ? -1.0 : 1.0;
            in.crystal.rotations.push_back(r);
            in.crystal.translations.push_back({0, 0, 0});
        }
    in.npk = in.npk2 = 200;
    // The thread count is the benchmark argument, so the same map can be compared on 1 and 8
    // threads.
    in.threads = static_cast<int>(state.range(0));
    for (auto _ : state) {
        PeakSearchResult r = pkgrid3(in);
        benchmark::DoNotOptimize(r.peaks.data());
    }
}
// Argument: threads of the section scan.
BENCHMARK(BM_CubicPeakSearch)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole E-map path of the map section: 500 unique reflections of
// P m -3 m expanded over the 48 operators onto the grid chosen for a
// 0.3 angstrom fineness, the synthesis and the peak search.
void BM_CubicEMapWhole(benchmark::State& state) {
    std::vector<UniqueCoefficient> unique;
    XorShift next;
    for (int h = 0; h <= 22 && unique.size() < 500; ++h)
        for (int k = 0; k <= h && unique.size() < 500; ++k)
            for (int l = 0; l <= k && unique.size() < 500; ++l) {
                if (h * h + k * k + l * l > 22 * 22 || h + k + l == 0) continue;
                const double e = 1.0 + static_cast<double>(next() % 2000) * 0.001;
                // The phase is 0 or pi, the only values possible in a group with an inversion
                // centre at the origin.
                const double phase = static_cast<double>(next() % 2) * std::acos(-1.0);
                unique.push_back({h, k, l, e * std::cos(phase), e * std::sin(phase)});
            }
    CoefficientSymmetry symmetry;
    const int perms[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    PeakSearchInput in;
    in.crystal.a = in.crystal.b = in.crystal.c = kCell;
    for (const auto& p : perms)
        for (int s = 0; s < 8; ++s) {
            std::array<int, 9> r{};
            std::array<double, 9> rd{};
            for (int i = 0; i < 3; ++i) {
                // The same operator is stored twice, as integers for expanding the coefficients
                // and as reals for the peak search. Filling both in one loop keeps them equal and
                // in the same order.
                r[3 * i + p[i]] = (s >> i) & 1 ? -1 : 1;
                rd[3 * i + p[i]] = r[3 * i + p[i]];
            }
            symmetry.rotations.push_back(r);
            symmetry.translations.push_back({0, 0, 0});
            in.crystal.rotations.push_back(rd);
            in.crystal.translations.push_back({0, 0, 0});
        }
    in.npk = in.npk2 = 200;
    size_t written = 0;
    int points = 0;
    for (auto _ : state) {
        // Everything from the choice of the grid to the peaks is timed; the unique reflections and
        // the operators are prepared once. The grid comes first, since the expansion needs it, and
        // the expansion also gives the sum from which the map scale is taken.
        const GridChoice g = mapgrd({kCell, kCell, kCell}, 0.3, {22, 22, 22});
        ExpandedCoefficients ex = expandCoefficients(unique, symmetry, g, {22, 22, 22});
        const SlabMap map = fft3d(ex.coefficients, ex.grid, static_cast<float>(mapScale(ex.sumF)));
        // Set again in each iteration, because the map is local to the loop body and the previous
        // pointer is no longer valid.
        in.map = {map.rows.data(), g.nx, g.ny, g.nz};
        PeakSearchResult r = pkgrid3(in);
        benchmark::DoNotOptimize(r.peaks.data());
        // Copied out of the loop for the counters below, as the expanded list ends with the
        // iteration.
        written = ex.coefficients.size();
        points = g.nx;
    }
    state.counters["coefficients"] = static_cast<double>(written);
    state.counters["grid"] = points;
}
BENCHMARK(BM_CubicEMapWhole)->Unit(benchmark::kMillisecond);

}  // namespace
