// Peak neighbour table of the interpretation: 500 random peaks in cubic
// groups (P m -3 m: 48 images per peak, I a -3 d: 96, F m -3 m: 192) with
// the search radius of 2.4 A, through the grid of bins and, for the
// primitive group, through the scan of every pair.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "crystal/spacegroup.h"
#include "phasing/nbrsch.h"

using zix::crystal::interpretSymbol;
using zix::crystal::spgnrm;
using zix::lists::latticeFromLetter;
using zix::lists::SpaceGroup;

namespace {

using namespace zix;
using namespace zix::phasing;

SpaceGroup cubic(const std::string& symbol) {
    std::string w = symbol;
    w.resize(16, ' ');
    spgnrm(w.data());
    const int shift[3] = {0, 0, 0};
    SpaceGroup g = interpretSymbol(w.data(), 0, shift).group;
    g.lattice = latticeFromLetter(w[0]);
    return g;
}

struct Case {
    NeighbourFrame frame;
    std::vector<Vec3> peaks;
    NeighbourSearch search;
};

// 500 peaks in a cell of the given edge, 0.9 and 2.4 A limits.
Case makeCase(const std::string& symbol, double edge) {
    Case c;
    c.frame = neighbourFrame({edge, edge, edge, 90.0, 90.0, 90.0}, cubic(symbol));
    std::mt19937 rng(500);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int k = 0; k < 500; ++k) c.peaks.push_back({u(rng), u(rng), u(rng)});
    c.search.frame = &c.frame;
    c.search.peaks = c.peaks;
    c.search.dmin2 = 0.81;
    c.search.dmax2 = 5.76;
    return c;
}

void runGrid(benchmark::State& state, const std::string& symbol, double edge) {
    Case c = makeCase(symbol, edge);
    c.search.peaks = c.peaks;
    c.search.frame = &c.frame;
    size_t entries = 0;
    for (auto _ : state) {
        const NeighbourTable t = neighbourTable(c.search);
        entries = 0;
        for (const auto& b : t.blocks) entries += b.size();
        benchmark::DoNotOptimize(entries);
    }
    state.counters["entries"] = static_cast<double>(entries);
}

// Cells sized so that 500 peaks per asymmetric unit give about the density
// of an organic crystal (18 A^3 per atom).
void BM_GridPm3m(benchmark::State& s) { runGrid(s, "p m 3 m", 75.6); }
void BM_GridIa3d(benchmark::State& s) { runGrid(s, "i a 3 d", 95.2); }
void BM_GridFm3m(benchmark::State& s) { runGrid(s, "f m 3 m", 120.0); }

void BM_ScanPm3m(benchmark::State& state) {
    Case c = makeCase("p m 3 m", 75.6);
    c.search.peaks = c.peaks;
    c.search.frame = &c.frame;
    for (auto _ : state) {
        const NeighbourTable t = neighbourTableAllPairs(c.search);
        benchmark::DoNotOptimize(t.largest);
    }
}

BENCHMARK(BM_GridPm3m)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridIa3d)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridFm3m)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanPm3m)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
