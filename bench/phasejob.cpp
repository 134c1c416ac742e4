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

#include "tempdir.h"

namespace {

namespace fs = std::filesystem;

struct Set {
    const char* name;
    const char* file;  // "@" + project path, else relative to the test-data folder
    const char* cell;
    const char* symbol;
    const char* content;
    bool fsq;
};

const Set kSets[] = {
    {"example", "@examples/example.hkl", "7.9754 10.7302 14.8455 90 101.547 90", "p 21/c", "c 60 h 60 n 4 o 8", true},
    {"sucrose", "sucrose_p21/sucrose.hkl", "7.716 8.664 10.812 90 102.98 90", "p 21", "c 24 h 44 o 22", true},
    {"thpp", "thpp_p21n/thpp.hkl", "6.9196 14.5749 9.7248 90 90.637 90", "p 21/n", "c 40 h 40 f 8 n 16", true},
    {"ru", "ru_p21c/05srv085.hkl", "14.264 12.143 19.665 90 99.335 90", "p 21/c", "c 156 h 188 n 4 o 4 p 8 ru 4",
     true},
};

constexpr int kTrials = 49;

zixbench::TempDir& scratch() {
    static zixbench::TempDir d("phasejob");
    return d;
}

int runIn(const fs::path& dir, const std::string& job, const std::string& threads) {
    const std::string cmd = "cd '" + dir.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY ZIX97_THREADS=" + threads +
                            " '" + std::string(ZIX_BIN_DIR) + "/zix97' " + job + " > out.txt 2>&1";
    return std::system(cmd.c_str());
}

// The folder of a data set with its structure file made; empty when the
// data set is absent or the program failed.
fs::path prepared(int set) {
    const Set& s = kSets[set];
    std::string src;
    if (s.file[0] == '@') {
        src = std::string(ZIX_SOURCE_DIR) + "/" + (s.file + 1);
    } else {
        const char* env = std::getenv("ZIX_TESTDATA");
        src = (fs::path(env && *env ? env : ZIX_TESTDATA_DIR) / s.file).string();
    }
    if (!fs::is_regular_file(src)) return {};
    const fs::path dir = scratch().path() / s.name;
    if (fs::exists(dir / "t.bin")) return dir;
    fs::create_directories(dir);
    std::ofstream(dir / "t.zix") << "%structure t\n%initialize\n%job " << s.name << "\n%data\ncell " << s.cell
                                 << "\nspac " << s.symbol << "\ncont " << s.content << "\n" << (s.fsq ? "fosq\n" : "")
                                 << "refl " << src << "\n%normal\n%invariants\n%seminvariants\n%end\n";
    for (int n : {1, kTrials})
        std::ofstream(dir / ("p" + std::to_string(n) + ".zix"))
            << "%structure t\n%job phase\n%phase\nrand\nmaxt " << n << "\nminf 2.0\ntest\n%end\n";
    if (runIn(dir, "t.zix", "1") != 0) return {};
    return dir;
}

double seconds(const fs::path& dir, const std::string& job, const std::string& threads) {
    const auto t0 = std::chrono::steady_clock::now();
    runIn(dir, job, threads);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// range(0): data set; range(1): threads (0: all cores).
void BM_PhaseTrials(benchmark::State& state) {
    const fs::path dir = prepared(static_cast<int>(state.range(0)));
    if (dir.empty()) return state.SkipWithError("data set absent (set ZIX_TESTDATA)");
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const std::string threads = std::to_string(state.range(1) == 0 ? cores : static_cast<unsigned>(state.range(1)));
    state.SetLabel(std::string(kSets[state.range(0)].name) + ", " + threads + " thread(s)");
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
