// The invariants section: the super-index table, the triplet search, the
// P10 sums, the quartets and the whole section, on the shipped example and
// the three measured data sets (their lists 1, 2, 3 and 7 made once by the
// program itself with "data" and "normal").
#include <benchmark/benchmark.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "bench/datasets.h"
#include "bench/tempdir.h"
#include "lists/liststore.h"
#include "lists/strfile.h"
#include "relations/invariants/section.h"

namespace {

namespace fs = std::filesystem;
using zix::relations::InvInput;
using zix::relations::InvSettings;
using zix::relations::InvWork;

using zixbench::kDataSets;

zixbench::TempDir& scratch() {
    static zixbench::TempDir d("invar");
    return d;
}

// The section's input of a data set, read from a structure file that the
// program wrote; nullptr when the data set is absent.
const InvInput* inputOf(int set) {
    static std::map<int, std::unique_ptr<InvInput>> cache;
    if (cache.count(set)) return cache[set].get();
    const zixbench::DataSet& s = kDataSets[set];
    const std::string src = zixbench::reflectionFile(s);
    if (src.empty()) return cache[set].get();
    const fs::path dir = scratch().path() / s.name;
    fs::create_directories(dir);
    // The example's reflections are read as its shipped job reads them.
    const bool fsq = std::string(s.name) != "example";
    std::ofstream(dir / "t.zix") << zixbench::dataJob(s, src, fsq, "%normal\n");
    if (zixbench::runProgram(dir, "t.zix") != 0) return nullptr;
    std::string title(80, ' ');
    int init = 0, st = 0;
    zix::lists::openStructureFile((dir / "t.bin").string(), false, title, init, st);
    if (st != 0) return nullptr;
    zix::lists::lstclr();
    auto in = std::make_unique<InvInput>();
    zix::relations::readInvInput(*in, st);
    zix::lists::closeStructureFile();
    if (st < 0) return nullptr;
    cache[set] = std::move(in);
    return cache[set].get();
}

// The work value after the set-up with the default settings (and the given
// number of strong reflections, 0 for the normalization's).
InvWork setUp(const InvInput& in, int nrtr) {
    InvWork w;
    w.set.emin = 1.2f;
    w.set.nrtr = nrtr;
    w.set.psiStrong = nrtr;
    zix::relations::invset(w, in);
    return w;
}

#define NEED_INPUT(state)                                               \
    const InvInput* in = inputOf(static_cast<int>(state.range(0)));     \
    if (!in) return state.SkipWithError("data set absent (set ZIX_TESTDATA)"); \
    state.SetLabel(kDataSets[state.range(0)].name + std::string(state.range(1) ? " nrtr " + std::to_string(state.range(1)) : ""))

void BM_SuperIndexTable(benchmark::State& state) {
    NEED_INPUT(state);
    InvWork w = setUp(*in, static_cast<int>(state.range(1)));
    for (auto _ : state) {
        std::fill(w.isr.begin(), w.isr.end(), 0);
        zix::relations::buildEquivalents(w, w.set.nrtr, true, false);
        benchmark::DoNotOptimize(w.isr.data());
    }
    state.counters["strong"] = w.set.nrtr;
}

void BM_TripletSearch(benchmark::State& state) {
    NEED_INPUT(state);
    InvWork w = setUp(*in, static_cast<int>(state.range(1)));
    for (auto _ : state) {
        zix::relations::trpgen(w, 0);
        w.lines.clear();
    }
    state.counters["strong"] = w.set.nrtr;
    state.counters["triplets"] = w.ntrip;
}

void BM_P10(benchmark::State& state) {
    NEED_INPUT(state);
    InvWork base = setUp(*in, static_cast<int>(state.range(1)));
    zix::relations::trpgen(base, 0);
    for (auto _ : state) {
        state.PauseTiming();
        InvWork w = base;
        state.ResumeTiming();
        std::string err;
        zix::relations::p10(w, err);
    }
    state.counters["triplets"] = base.ntrip;
}

void BM_Quartets(benchmark::State& state) {
    NEED_INPUT(state);
    InvWork base = setUp(*in, static_cast<int>(state.range(1)));
    zix::relations::trpgen(base, 0);
    std::string err;
    zix::relations::p10(base, err);
    int stored = 0;
    for (auto _ : state) {
        state.PauseTiming();
        InvWork w = base;
        state.ResumeTiming();
        zix::relations::trpgen(w, 1);
        zix::relations::negq(w);
        w.trp = base.trp;
        w.key = base.key;
        w.ntrip = base.ntrip;
        zix::relations::improveQuartets(w);
        stored = w.n20;
    }
    state.counters["quartets"] = stored;
}

// The kernels of the whole section, from the set-up to the improved quartets.
void BM_Section(benchmark::State& state) {
    NEED_INPUT(state);
    for (auto _ : state) {
        InvWork w = setUp(*in, static_cast<int>(state.range(1)));
        zix::relations::trpgen(w, 0);
        std::string err;
        zix::relations::p10(w, err);
        const auto trp = w.trp;
        const auto key = w.key;
        const int n = w.ntrip;
        zix::relations::trpgen(w, 1);
        zix::relations::negq(w);
        w.trp = trp;
        w.key = key;
        w.ntrip = n;
        zix::relations::improveQuartets(w);
        benchmark::DoNotOptimize(w.n20);
    }
}

void sets(benchmark::internal::Benchmark* b) {
    for (int s = 0; s < 4; ++s) b->Args({s, 0});
    // 500 phased reflections.
    b->Args({1, 500})->Args({3, 500});
}

BENCHMARK(BM_SuperIndexTable)->Apply(sets)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TripletSearch)->Apply(sets)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_P10)->Apply(sets)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Quartets)->Apply(sets)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Section)->Apply(sets)->Unit(benchmark::kMillisecond);

}  // namespace
