// The shift step's packed Cholesky inversion of one full-matrix block, at the
// sizes of the measured sets' anisotropic refinements (sucrose about 230
// parameters, ru about 390), and the solve that follows it.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "refine/shifts.h"

namespace {

// The packed upper triangle of B B^T + n I for a random B.
std::vector<float> positiveDefinite(int n) {
    std::mt19937 rng(99);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<double> b(static_cast<size_t>(n) * static_cast<size_t>(n));
    for (double& x : b) x = u(rng);
    std::vector<float> p;
    for (int i = 0; i < n; ++i)
        for (int j = i; j < n; ++j) {
            double s = i == j ? n : 0.0;
            for (int k = 0; k < n; ++k) s += b[static_cast<size_t>(i * n + k)] * b[static_cast<size_t>(j * n + k)];
            p.push_back(static_cast<float>(s));
        }
    return p;
}

void BM_Cholin(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<float> m = positiveDefinite(n);
    std::vector<float> v(static_cast<size_t>(n), 1.0f), x(static_cast<size_t>(n));
    for (auto _ : state) {
        std::vector<float> w = m;
        int row = 0;
        benchmark::DoNotOptimize(zix::refine::cholin(n, w, row));
        zix::refine::cholsv(n, w, v, x);
        benchmark::DoNotOptimize(x.data());
    }
}
BENCHMARK(BM_Cholin)->Arg(100)->Arg(230)->Arg(390)->Unit(benchmark::kMillisecond);

}  // namespace
