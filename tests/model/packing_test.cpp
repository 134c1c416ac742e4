// Symmetry packing against cctbx expansions (tools/model_ref.py): entry
// counts and positions, with the program's own space groups and lattice
// translations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "model/cell.h"
#include "model/packing.h"
#include "tests/model/model_ref.h"
#include "tests/phasing/group_of.h"

namespace zix::model {
namespace {

using testing::modelReference;

struct PackCase {
    std::string name, symbol;
    std::array<double, 6> cell{};
    std::array<int, 3> ncells{};
    std::vector<Vec3> atoms;
    std::vector<PackedEntry> want;
};

std::vector<PackCase> packCases() {
    std::vector<PackCase> out;
    for (const auto& r : modelReference("pack")) {
        PackCase c;
        c.name = r.words[0];
        c.symbol = r.words[1];
        std::replace(c.symbol.begin(), c.symbol.end(), '_', ' ');
        for (int k = 0; k < 6; ++k) c.cell[k] = r.num(2 + k);
        for (int k = 0; k < 3; ++k) c.ncells[k] = std::stoi(r.words[8 + k]);
        out.push_back(c);
    }
    for (auto& c : out) {
        for (const auto& a : modelReference("packatom"))
            if (a.words[0] == c.name) c.atoms.push_back({a.num(1), a.num(2), a.num(3)});
        for (const auto& e : modelReference("packed"))
            if (e.words[0] == c.name) c.want.push_back({{e.num(2), e.num(3), e.num(4)}, std::stoi(e.words[1]), 0});
    }
    return out;
}

PackingResult packCase(const PackCase& c, int limit = kMaxEntries) {
    const CellGeometry g = cellGeometry(c.cell);
    return molpack(c.atoms, {}, packingSymmetry(testing::groupOf(c.symbol)), c.ncells, g.margin, limit);
}

TEST(Packing, CountsAndPositionsEqualCctbxExpansion) {
    const auto cases = packCases();
    ASSERT_EQ(cases.size(), 7u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PackingResult got = packCase(c);
        EXPECT_TRUE(got.complete());
        ASSERT_EQ(got.entries.size(), c.want.size());
        // The atoms come first, unchanged, as their own source.
        for (size_t i = 0; i < c.atoms.size(); ++i) {
            EXPECT_EQ(got.entries[i].srcatom, static_cast<int>(i) + 1);
            EXPECT_EQ(got.entries[i].genop, 1);
        }
        // Every entry is one reference position of its source atom, each
        // matched once.
        std::vector<char> used(c.want.size(), 0);
        for (const auto& e : got.entries) {
            bool found = false;
            for (size_t k = 0; k < c.want.size() && !found; ++k) {
                const auto& w = c.want[k];
                if (used[k] || w.srcatom != e.srcatom) continue;
                if (std::fabs(w.frac[0] - e.frac[0]) < 1e-6 && std::fabs(w.frac[1] - e.frac[1]) < 1e-6 &&
                    std::fabs(w.frac[2] - e.frac[2]) < 1e-6)
                    used[k] = 1, found = true;
            }
            EXPECT_TRUE(found) << e.srcatom << " " << e.frac[0] << " " << e.frac[1] << " " << e.frac[2];
        }
    }
}

TEST(Packing, DuplicateToleranceDeletedAtomsAndTheLimit) {
    PackCase c = packCases().front();  // P 21/c, one cell
    const size_t full = packCase(c).entries.size();
    // A second atom 0.0009 from the first in every coordinate is the same
    // position; 0.0011 apart in one coordinate it is another.
    struct Near { Vec3 delta; size_t extra; };
    for (const Near& n : {Near{{0.0009, 0.0009, 0.0009}, 0}, Near{{0.0011, 0.0, 0.0}, full / 3}}) {
        PackCase two = c;
        two.atoms = {c.atoms[0], {c.atoms[0][0] + n.delta[0], c.atoms[0][1] + n.delta[1], c.atoms[0][2] + n.delta[2]}};
        PackCase one = c;
        one.atoms = {c.atoms[0]};
        const size_t base = packCase(one).entries.size();
        // The second atom itself always stays; its images merge or not.
        EXPECT_EQ(packCase(two).entries.size(), base + (n.extra ? base : 1)) << n.delta[0];
    }
    // A deleted atom keeps its entry (and its copies at the faces) but gets
    // no images.
    const CellGeometry g = cellGeometry(c.cell);
    const std::vector<unsigned char> deleted{0, 1, 0};
    const PackingResult d = molpack(c.atoms, deleted, packingSymmetry(testing::groupOf(c.symbol)), c.ncells, g.margin, kMaxEntries);
    EXPECT_EQ(std::count_if(d.entries.begin(), d.entries.end(), [](const PackedEntry& e) { return e.srcatom == 2 && e.genop != 1; }), 0);
    EXPECT_GT(std::count_if(d.entries.begin(), d.entries.end(), [](const PackedEntry& e) { return e.srcatom == 3 && e.genop != 1; }), 0);
    // At the limit the expansion stops with what it has.
    struct Limit { int limit; PackingStop stop; };
    for (const Limit& l : {Limit{5, PackingStop::operators}, Limit{30, PackingStop::cells}, Limit{static_cast<int>(full), PackingStop::none}}) {
        const PackingResult r = packCase(c, l.limit);
        EXPECT_EQ(r.stop, l.stop) << l.limit;
        EXPECT_LE(r.entries.size(), static_cast<size_t>(l.limit));
    }
    PackCase f = packCases()[4];  // F d d d: the centring stage
    const PackingResult r = packCase(f, 20);
    EXPECT_EQ(r.stop, PackingStop::centring);
    EXPECT_EQ(r.entries.size(), 20u);
}

TEST(Packing, BoxesPerCoordinate) {
    EXPECT_EQ(box01({1.0, -0.25, 2.5}), (Vec3{1.0, 0.75, 0.5}));
    EXPECT_EQ(boxmrg({1.25, -0.5, 1.1}, {0.3, 0.3, 0.1}), (Vec3{1.25, 0.5, 1.1}));
}

}  // namespace
}  // namespace zix::model

namespace zix::model {
namespace {

// The second packing in the margin box holds the positions of the one-cell
// packing with its margins (the cctbx expansion of the one-cell cases),
// and in the unit box the positions of the unit cell alone.
TEST(Packing, SecondPackingFillsTheMarginBoxOrTheUnitBox) {
    auto holds = [](const std::vector<PackedEntry>& entries, const PackedEntry& w) {
        return std::any_of(entries.begin(), entries.end(), [&](const PackedEntry& e) {
            return e.srcatom == w.srcatom && std::fabs(e.frac[0] - w.frac[0]) < 2e-3 &&
                   std::fabs(e.frac[1] - w.frac[1]) < 2e-3 && std::fabs(e.frac[2] - w.frac[2]) < 2e-3;
        });
    };
    int cases = 0;
    for (const auto& c : packCases()) {
        if (c.ncells != std::array<int, 3>{1, 1, 1}) continue;
        SCOPED_TRACE(c.name);
        ++cases;
        const CellGeometry g = cellGeometry(c.cell);
        const PackingSymmetry sym = packingSymmetry(testing::groupOf(c.symbol));
        const PackingResult margin = molpack2(c.atoms, {}, sym, 0, g.margin, kMaxEntries);
        EXPECT_TRUE(margin.complete());
        EXPECT_EQ(margin.entries.size(), c.want.size());
        for (const auto& w : c.want) EXPECT_TRUE(holds(margin.entries, w)) << w.srcatom;
        const PackingResult unit = molpack2(c.atoms, {}, sym, 1, g.margin, kMaxEntries);
        size_t inside = 0;
        for (const auto& w : c.want) {
            const bool in = std::all_of(w.frac.begin(), w.frac.end(), [](double x) { return x >= 1e-4 && x < 1.0 - 1e-4; });
            if (!in) continue;
            ++inside;
            EXPECT_TRUE(holds(unit.entries, w)) << w.srcatom;
        }
        EXPECT_GE(unit.entries.size(), inside);
        for (const auto& e : unit.entries)
            for (double x : e.frac) {
                EXPECT_GE(x, 0.0);
                EXPECT_LE(x, 1.0);
            }
    }
    EXPECT_GT(cases, 3);
}

}  // namespace
}  // namespace zix::model
