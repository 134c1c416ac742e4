// The phase section's random-start series: trials per second on a small
// P1 point-atom structure, serially and on several threads.
#include <benchmark/benchmark.h>

#include "phasing/figures.h"
#include "tests/phasing/point_atoms.h"

namespace {

void randomSeries(benchmark::State& state) {
    const auto s = zix::testing::pointAtomStructure(20, 200);
    zix::phasing::SeriesSettings st;
    st.trials = 32;
    st.randomCount = 50;
    st.minf = 2.0;
    st.nsets = 10;
    st.snorm = 1.0 / std::sqrt(20.0);
    st.threads = static_cast<int>(state.range(0));
    for (auto _ : state) {
        auto r = zix::phasing::runRandomSeries(s.problem, {}, st);
        benchmark::DoNotOptimize(r.trialsRun);
    }
    state.counters["trials/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * st.trials,
                                                    benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(randomSeries)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
