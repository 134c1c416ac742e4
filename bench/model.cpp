// Model window geometry on a packed model of about 9,800 entries: the ru
// complex (86 atoms of its .ins, P 21/c) packed over 3 x 3 x 3 cells, and
// one turn of the packed model: rotation, depth order, centring and fit,
// mapping and projection to a 720 x 460 area. Needs the measured data sets.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "datasets.h"
#include "model/cell.h"
#include "model/packing.h"
#include "model/view.h"
#include "tests/phasing/group_of.h"

namespace {

using namespace zix;
using namespace zix::model;

// The atoms of the ru model: every record between FVAR and HKLF or END
// whose second word is a scattering-factor number.
std::vector<Vec3> ruAtoms() {
    std::ifstream in(zixbench::measuredDataDir() / "ru_p21c" / "05srv085.ins");
    std::vector<Vec3> atoms;
    bool on = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("FVAR", 0) == 0) { on = true; continue; }
        if (line.rfind("HKLF", 0) == 0 || line.rfind("END", 0) == 0) on = false;
        std::istringstream s(line);
        std::string label, sfac;
        Vec3 x{};
        if (!on || !(s >> label >> sfac >> x[0] >> x[1] >> x[2])) continue;
        if (sfac.find_first_not_of("0123456789") != std::string::npos) continue;
        atoms.push_back(x);
    }
    return atoms;
}

struct Packed {
    CellGeometry cell;
    PackingSymmetry sym;
    std::vector<Vec3> atoms;
};

const Packed& ru() {
    static const Packed p{cellGeometry({14.264, 12.143, 19.665, 90, 99.335, 90}), packingSymmetry(zix::testing::groupOf("p 21/c")), ruAtoms()};
    return p;
}

void BM_PackRu3Cells(benchmark::State& state) {
    const Packed& p = ru();
    if (p.atoms.empty()) {
        state.SkipWithError("measured data sets absent");
        return;
    }
    size_t n = 0;
    for (auto _ : state) {
        const PackingResult r = molpack(p.atoms, {}, p.sym, {3, 3, 3}, p.cell.margin, kMaxEntries);
        n = r.entries.size();
        benchmark::DoNotOptimize(n);
    }
    state.counters["entries"] = static_cast<double>(n);
}
BENCHMARK(BM_PackRu3Cells)->Unit(benchmark::kMillisecond);

void BM_TurnAndProjectRu3Cells(benchmark::State& state) {
    const Packed& p = ru();
    if (p.atoms.empty()) {
        state.SkipWithError("measured data sets absent");
        return;
    }
    const PackingResult r = molpack(p.atoms, {}, p.sym, {3, 3, 3}, p.cell.margin, kMaxEntries);
    std::vector<ViewEntry> entries;
    for (const auto& e : r.entries) entries.push_back({mxv3(p.cell.orth, e.frac), 0.25, true, true});
    const size_t n = entries.size();
    std::vector<double> z(n + 1), rad(n + 1, 0.25);
    std::vector<int> order(n);
    for (size_t i = 0; i < n; ++i) order[i] = static_cast<int>(i) + 1;
    const Mat3 turn = rotmat(kIdentity, 5, 2, {});
    for (auto _ : state) {
        for (size_t i = 0; i < n; ++i) {
            entries[i].xyz = mxv3(turn, entries[i].xyz);
            z[i + 1] = entries[i].xyz[2];
        }
        depthOrder(order, z, rad);
        const FitBox fit = molbox(entries, kNoPerspective);
        for (auto& e : entries) {
            e.xyz[0] -= fit.cx;
            e.xyz[1] -= fit.cy;
        }
        const WorldMap map = winmap(fitBox(fit.box, 5, 720.0 / 460.0), 720.0 / 460.0, 720, 460, 0, 0, 460);
        const Projection pr = project(entries, static_cast<int>(n), map, kNoPerspective);
        benchmark::DoNotOptimize(pr.meanRadius);
    }
    state.counters["entries"] = static_cast<double>(n);
}
BENCHMARK(BM_TurnAndProjectRu3Cells)->Unit(benchmark::kMillisecond);

}  // namespace
