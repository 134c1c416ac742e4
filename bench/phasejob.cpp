// Trials per second of the phase command on the measured data sets and the
// shipped example, with one thread and with all cores. The program prepares
// each structure file once (data, normal, invariants, seminvariants); each
// timing runs a job of the phase command alone on that file, random starts
// with a fixed seed and no early stop, once with many trials and once with
// one, so that the difference is the time of the trials without the
// start-up and the convergence set-up.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "datasets.h"
#include "tempdir.h"

namespace {

namespace fs = std::filesystem;

using zixbench::kDataSets;

constexpr int kTrials = 49;

zixbench::TempDir& scratch() {
    static zixbench::TempDir d("phasejob");
    return d;
}

// The folder of a data set with its structure file made; empty when the
// data set is absent or the program failed.
fs::path prepared(int set) {
    const zixbench::DataSet& s = kDataSets[set];
    const std::string src = zixbench::reflectionFile(s);
    if (src.empty()) return {};
    const fs::path dir = scratch().path() / s.name;
    if (fs::exists(dir / "t.bin")) return dir;
    fs::create_directories(dir);
    std::ofstream(dir / "t.zix") << zixbench::dataJob(s, src, true, "%normal\n%invariants\n%seminvariants\n");
    for (int n : {1, kTrials})
        std::ofstream(dir / ("p" + std::to_string(n) + ".zix"))
            << "%structure t\n%job phase\n%phase\nrand\nmaxt " << n << "\nminf 2.0\ntest\n%end\n";
    if (zixbench::runProgram(dir, "t.zix", "1") != 0) return {};
    return dir;
}

double seconds(const fs::path& dir, const std::string& job, const std::string& threads) {
    const auto t0 = std::chrono::steady_clock::now();
    zixbench::runProgram(dir, job, threads);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// range(0): data set; range(1): threads (0: all cores).
void BM_PhaseTrials(benchmark::State& state) {
    const fs::path dir = prepared(static_cast<int>(state.range(0)));
    if (dir.empty()) return state.SkipWithError("data set absent (set ZIX_TESTDATA)");
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const std::string threads = std::to_string(state.range(1) == 0 ? cores : static_cast<unsigned>(state.range(1)));
    state.SetLabel(std::string(kDataSets[state.range(0)].name) + ", " + threads + " thread(s)");
    for (auto _ : state) {
        const double many = seconds(dir, "p" + std::to_string(kTrials) + ".zix", threads);
        const double one = seconds(dir, "p1.zix", threads);
        state.SetIterationTime(std::max(1e-6, many - one));
    }
    state.counters["trials/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * (kTrials - 1), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_PhaseTrials)
    ->ArgsProduct({{0, 1, 2, 3}, {1, 0}})
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);
