// The recycling's structure factors on a problem of real-data size: about
// 3000 reflections and 40 atoms in P 21 21 21, one pass and the seven cycles
// of the second phase's least squares, on 1 thread and on all cores.
#include <benchmark/benchmark.h>

#include "phasing/figures.h"
#include "phasing/recsf.h"
#include "tests/phasing/carbon_structure.h"

namespace {

zix::phasing::RecsfInput problem(zix::phasing::RecsfMode mode, int ncyc, int threads) {
    auto s = zix::testing::carbonStructure(40, 14, 4711);
    zix::phasing::RecsfInput in = s.in;
    for (auto& a : in.atoms) a.site.x += 0.003;
    in.mode = mode;
    in.ncyc = ncyc;
    in.cycle = 10;
    in.recyclingState = 3;
    in.overallB = 2.5;
    in.atomCount = 40;
    in.minimumAtoms = 40;
    in.modelWindow = true;  // every cycle runs
    in.threads = threads;
    return in;
}

void run(benchmark::State& state, zix::phasing::RecsfMode mode, int ncyc) {
    const int threads = state.range(0) == 0 ? zix::phasing::defaultThreadCount() : static_cast<int>(state.range(0));
    const auto in = problem(mode, ncyc, threads);
    for (auto _ : state) {
        auto r = zix::phasing::recsfKernel(in);
        benchmark::DoNotOptimize(r.r);
    }
    state.counters["reflections"] = static_cast<double>(in.refl.size());
    state.counters["threads"] = threads;
}

void structureFactors(benchmark::State& state) { run(state, zix::phasing::sfOnly, 1); }
void sevenCycles(benchmark::State& state) { run(state, zix::phasing::xyzAndB, 7); }

}  // namespace

// Argument: threads (0 = all cores, or ZIX97_THREADS).
BENCHMARK(structureFactors)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(sevenCycles)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
