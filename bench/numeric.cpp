// Shared numeric routines: the record sort and the Bessel-function ratio.
#include "control/numeric.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/word.h"

using zix::control::besinv;
using zix::control::besrat;
using zix::control::shsort;
using zix::platform::Word;

namespace {

using namespace zix;

constexpr int kRecLen = 6;

// count records of kRecLen words with a real key in word 2 from a fixed
// pseudo-random sequence (the same on every run), the other words integers.
std::vector<Word> records(int count) {
    std::vector<Word> w(static_cast<size_t>(count) * kRecLen);
    std::uint32_t x = 2463534242u;
    for (int r = 0; r < count; ++r) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        Word* p = &w[static_cast<size_t>(r) * kRecLen];
        p[0] = Word::ofInt(r);
        p[1] = Word::ofReal(static_cast<float>(x % 100000u) * 0.001f);
        for (int j = 2; j < kRecLen; ++j) p[j] = Word::ofInt(r * j);
    }
    return w;
}

// Descending on word 2, as the E values are ordered; range(1) = 1 starts from
// records already in order.
void BM_Shsort(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    std::vector<Word> input = records(count);
    if (state.range(1)) shsort(input.data(), count, kRecLen, -2);
    std::vector<Word> work(input.size());
    for (auto _ : state) {
        state.PauseTiming();
        work = input;
        state.ResumeTiming();
        shsort(work.data(), count, kRecLen, -2);
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_Shsort)
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->ArgNames({"records", "sorted"})
    ->Unit(benchmark::kMillisecond);

// besrat over its whole range, one call per iteration.
void BM_Besrat(benchmark::State& state) {
    double x = 0.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(besrat(x));
        x += 0.0137;
        if (x > 30.0) x = -30.0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Besrat);

void BM_Besinv(benchmark::State& state) {
    double y = 0.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(besinv(y));
        y += 0.000731;
        if (y > 0.999) y = 0.0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Besinv);

}  // namespace
