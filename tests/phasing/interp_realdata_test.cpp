// The published models of the measured data sets as peak lists: their atoms
// in shuffled order, each at a random symmetry image, come out as one
// fragment per molecule.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/measured.h"
#include "tests/phasing/interp_fixture.h"
#include "tests/phasing/published_models.h"

namespace zix::testing {
namespace {

namespace fs = std::filesystem;

// Species of the elements the models hold (the cell content in increasing
// order of atomic number).
const std::vector<std::string> kElements{"C", "N", "O", "F", "P", "Ru"};

TEST(PublishedModelsAsPeaks, OneFragmentPerMoleculeWithEveryBondJoined) {
    ZIX_SKIP_WITHOUT_MEASURED_DATA();
    const std::string root = testing::measuredDataDir().string();
    const std::vector<phasing::Reference> refs = phasing::readReference();
    ASSERT_EQ(refs.size(), 3u);
    std::uint32_t seed = 20261217u;
    auto next = [&seed](int n) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(n));
    };
    for (const phasing::Reference& ref : refs) {
        SCOPED_TRACE(ref.file);
        std::array<double, 6> cell{};
        std::vector<Vec3> model;
        ASSERT_TRUE(phasing::readModel(root + "/" + ref.file, ref, cell, model));
        InterpInput in;
        in.mode = 4;
        in.cell = cell;
        in.group = groupOf(ref.symbol.c_str());
        in.captureListing = true;
        const phasing::NeighbourFrame frame = phasing::neighbourFrame(in.cell, in.group);
        const double ngp = static_cast<double>(frame.ops.size() * static_cast<size_t>(frame.passes * frame.lattice.count));
        // The cell content: the elements present, as many as the model holds.
        std::map<std::string, int> cellIndex;
        for (const std::string& e : kElements) {
            const auto count = std::count_if(ref.atoms.begin(), ref.atoms.end(), [&](const auto& a) { return a.second == e; });
            if (count == 0) continue;
            std::string lower = e;
            for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            in.species.push_back(species(lower, static_cast<double>(count) * ngp));
            cellIndex[e] = static_cast<int>(in.species.size());
        }
        // The atoms shuffled, each at a random image, with its species code.
        std::vector<size_t> order(model.size());
        for (size_t k = 0; k < order.size(); ++k) order[k] = k;
        for (size_t k = order.size(); k > 1; --k) std::swap(order[k - 1], order[static_cast<size_t>(next(static_cast<int>(k)))]);
        std::map<std::string, int> peakOf;
        for (size_t k : order) {
            const auto& o = frame.ops[static_cast<size_t>(next(static_cast<int>(frame.ops.size())))];
            const double sign = frame.passes == 2 && next(2) == 1 ? -1.0 : 1.0;
            const Vec3 r = crystal::rowmv3(o.r, model[k]);
            InterpPeak p;
            for (size_t q = 0; q < 3; ++q) p.x[q] = sign * (r[q] + o.t[q]) + (next(3) - 1);
            p.occ = 1.0;
            const int s = cellIndex.at(ref.atoms[k].second);
            p.code = 100 * s;
            p.height = in.species[static_cast<size_t>(s) - 1].atnum;
            in.peaks.push_back(p);
            peakOf[ref.atoms[k].first] = static_cast<int>(in.peaks.size());
        }
        const InterpResult r = phasing::interpret(in);
        ASSERT_EQ(r.status, 0) << r.message;
        EXPECT_EQ(r.fragments, ref.molecules) << joined(r);
        // Every atom is accepted but some of the ring bound side-on to the
        // ruthenium with the methyl groups on them (angles of about 37
        // degrees at the metal) and the nitrogens of the nitrile groups
        // (180 degrees at their carbon).
        const std::map<std::string, std::set<std::string>> givenUp{
            {"thpp_p21n/thpp.ins", {"N12"}},
            {"ru_p21c/05srv085.ins", {"C11", "C13", "C15", "C16", "C18", "C20", "N1"}}};
        std::set<std::string> rejected;
        for (const auto& [label, peak] : peakOf)
            if (r.codes[static_cast<size_t>(peak) - 1] <= 0) rejected.insert(label);
        EXPECT_EQ(rejected, givenUp.count(ref.file) ? givenUp.at(ref.file) : std::set<std::string>{});
        // Every reference bond between two accepted atoms joins them as they
        // now stand.
        std::set<std::pair<int, int>> found;
        for (const auto& b : r.bonds) found.insert({std::min(b.first, b.second), std::max(b.first, b.second)});
        int checked = 0;
        for (const auto& b : ref.bonds) {
            const int p = peakOf.at(b.a), q = peakOf.at(b.b);
            if (r.codes[static_cast<size_t>(p) - 1] <= 0 || r.codes[static_cast<size_t>(q) - 1] <= 0) continue;
            ++checked;
            EXPECT_EQ(found.count({std::min(p, q), std::max(p, q)}), 1u) << b.a << "-" << b.b;
            EXPECT_NEAR(distance(in.cell, r.x[static_cast<size_t>(p) - 1], r.x[static_cast<size_t>(q) - 1]), b.d, 2e-3);
        }
        EXPECT_GT(checked, static_cast<int>(ref.bonds.size()) * 3 / 4);
    }
}

}  // namespace
}  // namespace zix::testing
