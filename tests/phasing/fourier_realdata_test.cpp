// The E-map of the measured data sets with the true phases of their
// published models (tools/map_phases.py): every non-hydrogen atom has a
// peak within 0.15 angstrom among the strongest peaks. Skipped when the
// data sets are not beside the project.
#include <algorithm>
#include <map>

#include "phasing/map_coefficients.h"
#include "tests/common/measured.h"
#include "tests/phasing/mapjob.h"

using zix::control::cmdData;
using zix::control::cmdFourier;
using zix::control::cmdNormal;
using zix::lists::spaceGroup;

namespace zix::test {
namespace {

using testing::MeasuredSet;

// Share of the atoms that must lie within 0.15 angstrom of a peak. Near the
// ruthenium atom the series-termination ripples of an E-map move or swallow
// some carbon peaks: cctbx's own E-map of the model's 1500 strongest E
// values with true phases leaves 10 of the 43 atoms beyond 0.15 angstrom of
// its 53 strongest peaks.
double nearShare(const MeasuredSet& set) { return std::string(set.name) == "ru" ? 0.75 : 1.0; }

struct Model {
    std::vector<Atom> atoms;
    std::vector<double> occupancy;
    std::vector<phasing::UniqueCoefficient> phases;  // unit amplitude at the true phase
};

Model readModel(const std::string& name) {
    Model m;
    std::ifstream in(std::string(ZIX_SOURCE_DIR) + "/tests/phasing/data/" + name + "_phases.txt");
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream s(line);
        if (line.rfind("atom", 0) == 0) {
            std::string word;
            Atom a;
            double occ = 0;
            s >> word >> a.label >> a.x[0] >> a.x[1] >> a.x[2] >> occ;
            m.atoms.push_back(a);
            m.occupancy.push_back(occ);
        } else {
            int h = 0, k = 0, l = 0, p = 0;
            s >> h >> k >> l >> p;
            m.phases.push_back({h, k, l, std::cos(p * M_PI / 180), std::sin(p * M_PI / 180)});
        }
    }
    return m;
}

class RealEMap : public MapJob, public ::testing::WithParamInterface<MeasuredSet> {};

TEST_P(RealEMap, TruePhasesPutAPeakOnEveryAtom) {
    ZIX_SKIP_WITHOUT_MEASURED_DATA();
    const MeasuredSet& set = GetParam();
    const fs::path data = testing::measuredFile(set);
    const Model model = readModel(set.name);
    ASSERT_FALSE(model.atoms.empty());
    start();
    const auto st = runCommands({{cmdData,
                          {std::string("cell ") + set.cell, std::string("spac ") + set.symbol,
                           std::string("cont ") + set.content, "fosq", "refl " + data.string()}},
                         {cmdNormal, {"nref 1500"}}});
    ASSERT_EQ(st, (std::vector<int>{0, 0})) << listing();

    // The E-map takes the strongest reflections up to the phasing's largest
    // count (1500) with the model's phases: every equivalent of the
    // model's strong reflections, as the maps store them.
    const auto ex = phasing::expandCoefficients(model.phases, phasing::coefficientSymmetry(spaceGroup()),
                                                {1000, 1000, 1000, 0.3}, {0, 0, 0});
    std::map<std::array<int, 3>, std::complex<double>> table;
    for (const phasing::MapCoefficient& c : ex.coefficients) table[std::array<int, 3>{c.h, c.k, c.l}] = {c.re, c.im};
    int found = 0, asked = 0;
    ASSERT_NO_FATAL_FAILURE(storePhaseSet([&](const L7Entry& r) {
        ++asked;
        auto it = table.find({r.h, r.k, r.l});
        double sign = 1.0;
        if (it == table.end()) {
            it = table.find({-r.h, -r.k, -r.l});
            sign = -1.0;
        }
        if (it == table.end()) return 0;
        ++found;
        const int p = static_cast<int>(std::lround(sign * std::arg(it->second) * 180 / M_PI));
        return p == 0 ? 360 : p;
    }));
    // The model's strong reflections hold nearly all of the strongest measured ones.
    EXPECT_GT(found, asked * 9 / 10) << found << " of " << asked;

    const size_t strongest = model.atoms.size() + model.atoms.size() / 4;
    const auto fr = runCommands({{cmdFourier, {"peak " + std::to_string(strongest), "rec 0"}}});
    ASSERT_EQ(fr, std::vector<int>{0}) << listing();
    const auto peaks = storedPeaks();
    ASSERT_EQ(peaks.size(), strongest);
    double worst = 0.0;
    int atoms = 0, near = 0;
    std::string far;
    for (size_t a = 0; a < model.atoms.size(); ++a) {
        // A minor component of a disordered site is not an atom of the map.
        if (model.occupancy[a] < 0.5) continue;
        double best = 1e9;
        for (const auto& p : peaks) best = std::min(best, distance({p[0], p[1], p[2]}, model.atoms[a].x));
        ++atoms;
        if (best < 0.15) ++near;
        else far += " " + model.atoms[a].label;
        worst = std::max(worst, best);
    }
    EXPECT_GE(near, static_cast<int>(std::ceil(nearShare(set) * atoms))) << set.name << ": beyond 0.15 A:" << far;
    std::cout << "[ " << set.name << " ] " << asked << " phased reflections, " << near << " of " << atoms
              << " atoms within 0.15 A of the " << strongest << " strongest peaks, largest distance " << worst
              << " A\n";
}

INSTANTIATE_TEST_SUITE_P(Sets, RealEMap, ::testing::ValuesIn(testing::kMeasuredSets), testing::measuredSetName);

}  // namespace
}  // namespace zix::test
