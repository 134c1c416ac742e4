// Whole runs of the program as a separate process, batch mode (no display):
// the shipped example job (data and normal), its data section alone, and a
// job that only opens a new structure file, which is the start-up cost the
// others include. Wall-clock time of the child process, and its processor
// time as a counter.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "datasets.h"
#include "tempdir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Runs zix97 on job in dir with DISPLAY and WAYLAND_DISPLAY removed from the
// environment and its output discarded; the exit status, or -1. cpu gets the
// child's user and system time in seconds.
int runJob(const fs::path& dir, const std::string& job, double& cpu) {
    static const std::string exe = std::string(ZIX_BIN_DIR) + "/zix97";
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "DISPLAY=", 8) != 0 && std::strncmp(*e, "WAYLAND_DISPLAY=", 16) != 0) env.push_back(*e);
    env.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        if (::chdir(dir.c_str()) != 0) ::_exit(127);
        const int nul = ::open("/dev/null", O_RDWR);
        if (nul >= 0) {
            ::dup2(nul, 0);
            ::dup2(nul, 1);
            ::dup2(nul, 2);
        }
        char* argv[] = {const_cast<char*>(exe.c_str()), const_cast<char*>(job.c_str()), nullptr};
        ::execve(exe.c_str(), argv, env.data());
        ::_exit(127);
    }
    int st = 0;
    struct rusage ru {};
    if (::wait4(pid, &st, 0, &ru) != pid) return -1;
    cpu = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
          1e-6 * static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// The folder of one benchmark: a link to the reflection file as r.hkl and a
// job whose steps follow a new structure file's "%initialize".
class JobDir {
public:
    JobDir(const std::string& tag, const fs::path& hkl, const std::string& steps) : dir_(tag) {
        fs::create_symlink(hkl, dir_.path() / "r.hkl");
        std::ofstream job(dir_.path() / "b.zix");
        job << "%structure b\n%initialize\n%job Benchmark\n" << steps << "%end\n";
    }
    int run(double& cpu) { return runJob(dir_.path(), "b.zix", cpu); }

private:
    zixbench::TempDir dir_;
};

const fs::path kExample = fs::path(ZIX_SOURCE_DIR) / "examples" / "example.hkl";

constexpr const char* kData =
    "%data\n"
    "cell 7.9754 10.7302 14.8455 90 101.547 90\n"
    "spac p 21/c\n"
    "cont c 60 h 60 n 4 o 8\n"
    "fosq\n"
    "refl r.hkl\n";

void runBench(benchmark::State& state, const std::string& tag, const fs::path& hkl, const std::string& steps) {
    JobDir job(tag, hkl, steps);
    double total = 0.0;
    for (auto _ : state) {
        double cpu = 0.0;
        if (job.run(cpu) != 0) return state.SkipWithError("zix97 did not end ok");
        total += cpu;
    }
    // The child's own processor time per run (the CPU column is the parent's).
    state.counters["child_cpu_ms"] = benchmark::Counter(1000.0 * total / static_cast<double>(state.iterations()));
}

void BM_RunEmptyJob(benchmark::State& state) { runBench(state, "empty", kExample, ""); }
BENCHMARK(BM_RunEmptyJob)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RunExampleData(benchmark::State& state) { runBench(state, "data", kExample, kData); }
BENCHMARK(BM_RunExampleData)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RunExampleDataNormal(benchmark::State& state) {
    runBench(state, "normal", kExample, std::string(kData) + "%normal\n");
}
BENCHMARK(BM_RunExampleDataNormal)->Unit(benchmark::kMillisecond)->UseRealTime();

// A measured data set of 119082 reflections (F squared) from the test-data
// folder (ZIX_TESTDATA in the environment overrides the built-in path);
// skipped when it is absent.
void BM_RunSucroseDataNormal(benchmark::State& state) {
    const std::string hkl = zixbench::reflectionFile(zixbench::dataSet("sucrose"));
    if (hkl.empty()) return state.SkipWithError("no measured data sets (set ZIX_TESTDATA)");
    runBench(state, "sucrose", hkl,
             "%data\n"
             "cell 7.716 8.664 10.812 90 102.98 90\n"
             "spac p 21\n"
             "cont c 24 h 44 o 22\n"
             "fosq\n"
             "refl r.hkl\n"
             "%normal\n");
}
BENCHMARK(BM_RunSucroseDataNormal)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
