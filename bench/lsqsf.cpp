// One structure-factor and normal-equation pass of the least-squares
// refinement on the ru model (43 anisotropic non-hydrogen atoms refined in
// one full matrix with the scale: 388 parameters, riding hydrogen atoms),
// over the unique reflections to 0.7 A in P 21/c (about 10,000), on 1
// thread and on all cores; and the structure factors alone.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "bench/datasets.h"
#include "phasing/figures.h"
#include "refine/lsqsf.h"
#include "tests/refine/shelx_model.h"

namespace {

using namespace zix::refine;

// Builds the whole input in memory. When the model cannot be read it returns an empty input, with
// no reflections and no parameters.
SfPassInput problem(bool refine, int threads) {
    zix::testing::ShelxModel m;
    const std::string path = (zixbench::measuredDataDir() / "ru_p21c/05srv085.ins").string();
    if (!zix::testing::readShelxModel(path, m)) return {};
    SfPassInput in = zix::testing::modelInput(m, "p 21/c", true, true);
    const auto& c = in.s2c;
    // The index limits lie beyond the 0.7 A sphere of this cell: 14.264 / 0.7 = 20.4, 12.143 / 0.7
    // = 17.3 and 19.665 / 0.7 = 28.1. One quarter of the sphere is enough for monoclinic symmetry.
    for (int h = 0; h <= 25; ++h)
        for (int k = 0; k <= 25; ++k)
            for (int l = -35; l <= 35; ++l) {
                // With h = 0, (0, k, -l) is equivalent to (0, k, l), so only one of them is kept.
                if (h == 0 && l < 0) continue;
                const double s2 = c[0] * h * h + c[1] * h * k + c[2] * h * l + c[3] * k * k + c[4] * k * l + c[5] * l * l;
                // s2 is (sin theta / lambda) squared, so 0.7 A becomes 1 / (4 x 0.49) = 0.510. The
                // origin has s2 = 0 and is dropped here.
                if (s2 <= 0.0 || s2 > 1.0 / (4 * 0.7 * 0.7)) continue;
                if (h == 0 && k == 0 && l == 0) continue;
                // The observed value is made up from the indices: (1, 2, 3) gives 20 + 16 % 11 =
                // 25. A negative sum leaves a negative remainder, so values run from 10 to 30.
                in.refl.push_back({h, k, l, 20.0 + (h * 7 + k * 3 + l) % 11, 1.0});
            }
    in.refine = refine;
    in.weights = {2, {1.0, 0.0, 0.002}};
    int next = 0;
    // Anisotropic atoms take nine consecutive parameter numbers each; the others keep default
    // slots but still get an entry, so the list stays in step with in.atoms. For 43 such atoms
    // these are 0 to 386, the scale gets 387, and the single block has size 388.
    for (const LsqAtom& a : in.atoms) {
        std::array<SlotRef, kAtomSlots> slots{};
        if (a.anisotropic())
            for (int s = 0; s < 9; ++s) slots[static_cast<size_t>(s)].param = next++;
        in.params.atoms.push_back(slots);
    }
    in.params.scale.param = next++;
    in.params.blockSize = {next};
    in.threads = threads;
    return in;
}

void run(benchmark::State& state, bool refine) {
    if (!std::filesystem::is_directory(zixbench::measuredDataDir())) {
        state.SkipWithError("no test data");
        return;
    }
    // Argument 0 stands for the default thread count; other values are used as given.
    const int threads = state.range(0) == 0 ? zix::phasing::defaultThreadCount() : static_cast<int>(state.range(0));
    const SfPassInput in = problem(refine, threads);
    for (auto _ : state) {
        SfPassResult r = lsqsfKernel(in);
        benchmark::DoNotOptimize(r.fc.data());
    }
    state.counters["reflections"] = static_cast<double>(in.refl.size());
    state.counters["parameters"] = in.params.count();
    state.counters["threads"] = threads;
}

void passWithNormalEquations(benchmark::State& state) { run(state, true); }
void structureFactorsOnly(benchmark::State& state) { run(state, false); }

// Wall-clock time is measured because the processor time of the calling thread would leave out the
// work of the others.
BENCHMARK(passWithNormalEquations)->Arg(1)->Arg(4)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(structureFactorsOnly)->Arg(1)->Arg(4)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
