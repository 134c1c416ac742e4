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

#include "bench/tempdir.h"
#include "lists/liststore.h"
#include "lists/strfile.h"
#include "relations/invariants/section.h"

namespace {

namespace fs = std::filesystem;
using zix::relations::InvInput;
using zix::relations::InvSettings;
using zix::relations::InvWork;

struct Set {
    const char* name;
    const char* file;  // "@" + project path, else relative to the test-data folder
    const char* cell;
    const char* symbol;
    const char* content;
    bool fsq;
};

const Set kSets[] = {
    {"example", "@examples/example.hkl", "7.9754 10.7302 14.8455 90 101.547 90", "p 21/c", "c 60 h 60 n 4 o 8", false},
    {"sucrose", "sucrose_p21/sucrose.hkl", "7.716 8.664 10.812 90 102.98 90", "p 21", "c 24 h 44 o 22", true},
    {"thpp", "thpp_p21n/thpp.hkl", "6.9196 14.5749 9.7248 90 90.637 90", "p 21/n", "c 40 h 40 f 8 n 16", true},
    {"ru", "ru_p21c/05srv085.hkl", "14.264 12.143 19.665 90 99.335 90", "p 21/c", "c 156 h 188 n 4 o 4 p 8 ru 4",
     true},
};

zixbench::TempDir& scratch() {
    static zixbench::TempDir d("invar");
    return d;
}

// The section's input of a data set, read from a structure file that the
// program wrote; nullptr when the data set is absent.
const InvInput* inputOf(int set) {
    static std::map<int, std::unique_ptr<InvInput>> cache;
    if (cache.count(set)) return cache[set].get();
    const Set& s = kSets[set];
    std::string src;
    if (s.file[0] == '@') {
        src = std::string(ZIX_SOURCE_DIR) + "/" + (s.file + 1);
    } else {
        const char* env = std::getenv("ZIX_TESTDATA");
        src = (fs::path(env && *env ? env : ZIX_TESTDATA_DIR) / s.file).string();
    }
    if (!fs::is_regular_file(src)) return cache[set].get();
    const fs::path dir = scratch().path() / s.name;
    fs::create_directories(dir);
    {
        std::ofstream job(dir / "t.zix");
        job << "%structure t\n%initialize\n%job " << s.name << "\n%data\ncell " << s.cell << "\nspac " << s.symbol
            << "\ncont " << s.content << "\n" << (s.fsq ? "fosq\n" : "") << "refl " << src << "\n%normal\n%end\n";
    }
    const std::string cmd = "cd '" + dir.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY '" +
                            std::string(ZIX_BIN_DIR) + "/zix97' t.zix > out.txt 2>&1";
    if (std::system(cmd.c_str()) != 0) return nullptr;
    std::string title(80, ' ');
    int init = 0, st = 0;
    zix::sfopen((dir / "t.bin").string(), false, title, init, st);
    if (st != 0) return nullptr;
    zix::lstclr();
    auto in = std::make_unique<InvInput>();
    zix::relations::readInvInput(*in, st);
    zix::sfclose();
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
    state.SetLabel(kSets[state.range(0)].name + std::string(state.range(1) ? " nrtr " + std::to_string(state.range(1)) : ""))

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
