// The published models of the measured data sets, their atoms taken as
// peaks in shuffled order and each moved to a random symmetry image: the
// neighbour table with the pair limits of the species finds every bond of
// the reference connectivity (tools/interp_bonds_ref.py), and the fragment
// building puts each molecule into one fragment.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "group_of.h"
#include "phasing/frgbld.h"
#include "tests/common/measured.h"
#include "tests/phasing/published_models.h"

namespace zix::phasing {
namespace {

// Covalent radii of the program's scattering-factor file.
double radius(const std::string& element) {
    static const std::map<std::string, double> r = {{"C", 0.77}, {"N", 0.70}, {"O", 0.66},
                                                    {"F", 0.64}, {"P", 1.10}, {"Ru", 1.46}};
    return r.at(element);
}

using zix::testing::groupOf;

TEST(PublishedModels, EveryBondFoundAndOneFragmentPerMolecule) {
    ZIX_SKIP_WITHOUT_MEASURED_DATA();
    const std::string root = testing::measuredDataDir().string();
    const std::vector<Reference> refs = readReference();
    ASSERT_EQ(refs.size(), 3u);
    std::mt19937 rng(1997);
    for (int trial = 0; trial < 4; ++trial)
    for (const Reference& ref : refs) {
        SCOPED_TRACE(ref.file + " trial " + std::to_string(trial));
        std::array<double, 6> cell{};
        std::vector<Vec3> model;
        ASSERT_TRUE(readModel(root + "/" + ref.file, ref, cell, model));
        const NeighbourFrame frame = neighbourFrame(cell, groupOf(ref.symbol));
        const size_t n = model.size();

        // Peaks: the atoms in shuffled order, each at a random symmetry
        // image (operator, sign, lattice translation and whole cells). The
        // peaks of a map come by decreasing height: the species by atomic
        // number, the atoms of one species in the shuffled order.
        const std::map<std::string, double> z = {{"C", 6}, {"N", 7}, {"O", 8}, {"F", 9}, {"P", 15}, {"Ru", 44}};
        std::vector<size_t> order(n);
        for (size_t k = 0; k < n; ++k) order[k] = k;
        std::shuffle(order.begin(), order.end(), rng);
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            return z.at(ref.atoms[a].second) > z.at(ref.atoms[b].second);
        });
        std::vector<Vec3> peaks;
        std::uniform_int_distribution<int> pickOp(0, static_cast<int>(frame.ops.size()) - 1), pickCell(-2, 2),
            pickSign(0, frame.passes - 1), pickLat(0, frame.lattice.count - 1);
        for (size_t k : order) {
            const SymmetryOperator& o = frame.ops[static_cast<size_t>(pickOp(rng))];
            const double sign = pickSign(rng) ? -1.0 : 1.0;
            const Vec3 r = crystal::rowmv3(o.r, model[k]);
            const Vec3& t = frame.lattice.t[static_cast<size_t>(pickLat(rng))];
            Vec3 p{};
            for (size_t a = 0; a < 3; ++a) p[a] = sign * (r[a] + o.t[a]) + t[a] + pickCell(rng);
            peaks.push_back(p);
        }
        std::vector<std::string> label(n), element(n);
        for (size_t k = 0; k < n; ++k) {
            label[k] = ref.atoms[order[k]].first;
            element[k] = ref.atoms[order[k]].second;
        }

        // Pair limits of the species as the interpretation forms them with
        // one group per species: r1 + r2 - 0.35 (at least 0.8) to r1 + r2 + 0.41.
        double rmax = 0.0;
        for (const auto& e : element) rmax = std::max(rmax, radius(e));
        NeighbourSearch search;
        search.frame = &frame;
        search.peaks = peaks;
        search.dmin2 = 0.64;
        search.dmax2 = std::max(5.76, std::pow(2.0 * rmax + 0.41, 2));
        const NeighbourTable table = neighbourTable(search);
        ASSERT_EQ(table.status.status, 0) << table.status.message;

        FragmentWork work;
        work.g = frame.g;
        work.table = &table;
        work.accepted.resize(n);
        work.inconsistent.resize(n);
        std::map<std::string, int> species;
        for (size_t i = 0; i < n; ++i) {
            work.accepted[i].open = true;
            const double ri = radius(element[i]);
            for (size_t k = 0; k < table.blocks[i].size(); ++k) {
                const NeighbourEntry& e = table.blocks[i][k];
                const size_t j = static_cast<size_t>(nbpeak(e.code) - 1);
                const double sum = ri + radius(element[j]);
                if (e.dist >= std::max(0.8, sum - 0.35) && e.dist <= sum + 0.41)
                    work.accepted[i].bonds.push_back({static_cast<int>(k) + 1, e.code, {}});
                else
                    ASSERT_GT(e.dist, 0.9 * std::max(0.8, sum - 0.35)) << "too close: " << label[i] << " " << label[j];
            }
            species.try_emplace(element[i], static_cast<int>(species.size()) + 1);
        }
        // Every reference bond is an accepted bond, from both of its atoms.
        for (const auto& b : ref.bonds) {
            for (int side = 0; side < 2; ++side) {
                const std::string& from = side ? b.b : b.a;
                const std::string& to = side ? b.a : b.b;
                const size_t i = static_cast<size_t>(std::find(label.begin(), label.end(), from) - label.begin());
                bool found = false;
                for (const auto& ab : work.accepted[i].bonds) {
                    const NeighbourEntry& e = table.blocks[i][static_cast<size_t>(ab.entry - 1)];
                    found = found || (label[static_cast<size_t>(nbpeak(e.code) - 1)] == to && std::fabs(e.dist - b.d) < 2e-3);
                }
                EXPECT_TRUE(found) << from << " - " << to << " " << b.d;
            }
        }
        size_t accepted = 0;
        for (const auto& l : work.accepted) accepted += l.bonds.size();
        EXPECT_EQ(accepted, 2 * ref.bonds.size()) << "bonds beyond the reference";

        // One group per species, the wide angle range of a refined model;
        // heights by atomic number.
        for (size_t i = 0; i < n; ++i) work.group.push_back(species[element[i]]);
        work.groupKind.assign(species.size(), 1);
        for (size_t i = 0; i < n; ++i) work.relHeight.push_back(z.at(element[i]) / z.at(element[0]));
        work.heavyLimit = 0;
        work.types = static_cast<int>(species.size());
        work.fixed.assign(n, 0);
        work.result.assign(n, 100);
        bndang(work);
        const FragmentResult r = frgbld(work);
        ASSERT_EQ(r.status.status, 0) << r.status.message;
        EXPECT_EQ(r.count, ref.molecules);
        // The molecules of the reference bonds and the fragments of the
        // accepted peaks are the same partition.
        std::vector<size_t> parent(n);
        for (size_t k = 0; k < n; ++k) parent[k] = k;
        auto find = [&](size_t a) {
            while (parent[a] != a) a = parent[a] = parent[parent[a]];
            return a;
        };
        auto at = [&](const std::string& l) { return static_cast<size_t>(std::find(label.begin(), label.end(), l) - label.begin()); };
        for (const auto& b : ref.bonds) parent[find(at(b.a))] = find(at(b.b));
        std::map<size_t, int> fragmentOf;
        std::map<int, size_t> moleculeOf;
        for (size_t i = 0; i < n; ++i) {
            if (r.state[i] <= 300) {
                // At the ruthenium the five carbons of the bound ring lie at
                // about 37 degrees from their ring neighbours, below the 55
                // degrees that any angle kind allows: some of that ring and
                // the methyl groups on them are given up. Nothing else is.
                const bool cpRing = ref.file.find("05srv085") != std::string::npos && label[i].size() == 3 &&
                                    label[i][0] == 'C' && (label[i].substr(1) >= "11" && label[i].substr(1) <= "20");
                EXPECT_TRUE(cpRing) << label[i] << " state " << r.state[i];
                continue;
            }
            const int f = frgno(r.state[i]);
            const size_t m = find(i);
            EXPECT_EQ(fragmentOf.try_emplace(m, f).first->second, f) << label[i];
            EXPECT_EQ(moleculeOf.try_emplace(f, m).first->second, m) << label[i];
        }
        EXPECT_EQ(fragmentOf.size(), static_cast<size_t>(ref.molecules));
    }
}

}  // namespace
}  // namespace zix::phasing
