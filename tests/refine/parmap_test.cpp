// The parameter map built from condition cards: blocks, weights, ties,
// riding atoms, the overall parameters and the card errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lists/layout/parameter_map.h"
#include "refine/parmap.h"

using zix::platform::Word;

namespace zix::refine {
namespace {

// A cell of 10 x 10 x 10 angstrom with right angles. Atoms in list order:
// 1 c1 and 2 c2 anisotropic carbons, 3 c12 an isotropic carbon, 4 n1, 5 h1
// 1.10 angstrom from c1, 6 h2 1.25 angstrom from c2.
MapInput structure(const std::vector<std::string>& lines) {
    MapInput in;
    std::vector<std::string> images = lines;
    images.push_back("end");
    in.cards = readCardImages(images, 100);
    in.atoms = {
        {"c1", "c", {0.10, 0.10, 0.10}, true},  {"c2", "c", {0.40, 0.40, 0.40}, true},
        {"c12", "c", {0.70, 0.10, 0.40}, false}, {"n1", "n", {0.10, 0.70, 0.40}, false},
        {"h1", "h", {0.21, 0.10, 0.10}, false},  {"h2", "h", {0.40, 0.525, 0.40}, false},
    };
    in.species = {"c", "n", "h", "o"};
    in.metric = {100, 0, 0, 0, 100, 0, 0, 0, 100};
    return in;
}

MapResult build(const std::vector<std::string>& lines) {
    const MapInput in = structure(lines);
    EXPECT_TRUE(in.cards.errors.empty()) << in.cards.errors.front();
    return mkl22(in);
}

enum Atom { C1 = 1, C2, C12, N1, H1, H2 };

// Blocks of the ten slots of one atom.
std::array<int, kParamSlots> blocks(const ParameterMap& map, int a) {
    std::array<int, kParamSlots> b{};
    for (int s = 1; s <= kParamSlots; ++s) b[static_cast<size_t>(s - 1)] = map.entry(a, s).block;
    return b;
}

using Blocks = std::array<int, kParamSlots>;
constexpr Blocks kAniso1 = {1, 1, 1, 1, 1, 1, 1, 1, 1, 0};  // every parameter but the occupancy in block 1
constexpr Blocks kIso1 = {1, 1, 1, 1, 0, 0, 0, 0, 0, 0};
constexpr Blocks kNone = {};

TEST(ParameterMap, BlocksOfTheMatrixCards) {
    struct Case {
        std::vector<std::string> cards;
        int blocks, scale, overallB;
        std::vector<std::pair<int, Blocks>> atoms;  // atoms checked and their blocks
    };
    const std::vector<Case> cases = {
        // No card refines nothing but the scale of the full matrix.
        {{"full", "fix h b[iso]"}, 1, 1, 0,
         {{C1, kAniso1}, {C2, kAniso1}, {C12, kIso1}, {N1, kIso1}, {H1, {1, 1, 1, 0, 0, 0, 0, 0, 0, 0}}}},
        {{"full c1 x y", "plus oc"}, 1, 1, 0,
         {{C1, {1, 1, 0, 0, 0, 0, 0, 0, 0, 1}}, {C2, {0, 0, 0, 0, 0, 0, 0, 0, 0, 1}}}},
        // Every atom its own block, the overall parameters the last.
        {{"diag"}, 7, 7, 7,
         {{C1, kAniso1}, {C2, {2, 2, 2, 2, 2, 2, 2, 2, 2, 0}}, {H2, {6, 6, 6, 6, 0, 0, 0, 0, 0, 0}}}},
        {{"diag c1 c2", "plus n1"}, 4, 4, 4,
         {{C1, kAniso1}, {C2, {2, 2, 2, 2, 2, 2, 2, 2, 2, 0}}, {C12, kNone}, {N1, {3, 3, 3, 3, 0, 0, 0, 0, 0, 0}}}},
        // Blocks: the scale and the overall B only where a card marks them.
        {{"bloc c1 c2", "bloc n1 x'"}, 2, 0, 0, {{C2, kAniso1}, {N1, {2, 2, 2, 0, 0, 0, 0, 0, 0, 0}}}},
        {{"bloc c1 x' sc bm", "bloc c2"}, 2, 1, 1, {{C1, {1, 1, 1, 0, 0, 0, 0, 0, 0, 0}}, {C2, {2, 2, 2, 2, 2, 2, 2, 2, 2, 0}}}},
        // "full" then "bloc": the scale is refined only where a card says so.
        {{"full", "bloc c2 ii"}, 2, 0, 0, {{C1, kAniso1}, {C2, {1, 1, 1, 2, 1, 1, 2, 1, 2, 0}}}},
        {{"full", "fix c2 un n1 x y z"}, 1, 1, 0,
         {{C1, kAniso1}, {C2, {0, 0, 0, 1, 1, 1, 1, 1, 1, 0}}, {C12, {0, 0, 0, 1, 0, 0, 0, 0, 0, 0}},
          {N1, {0, 0, 0, 1, 0, 0, 0, 0, 0, 0}}, {H1, kIso1}}},
        {{"full", "fix c2 un"}, 1, 1, 0, {{C1, kAniso1}, {C2, kNone}, {N1, kNone}, {H2, kNone}}},
        // c1 is its own label, so it does not name c12.
        {{"full", "fix c1"}, 1, 1, 0, {{C1, kNone}, {C12, kIso1}}},
    };
    for (const Case& c : cases) {
        const MapResult r = build(c.cards);
        const std::string what = c.cards.back();
        ASSERT_EQ(r.error, kMapBuilt) << what;
        EXPECT_EQ(r.map.blocks, c.blocks) << what;
        EXPECT_EQ(r.map.scaleBlock, c.scale) << what;
        EXPECT_EQ(r.map.overallBBlock, c.overallB) << what;
        EXPECT_FALSE(r.map.equivalences) << what;
        for (const auto& [a, b] : c.atoms) EXPECT_EQ(blocks(r.map, a), b) << what << " atom " << a;
    }
}

TEST(ParameterMap, DiagonalMatrixOfTwelveAtoms) {
    MapInput in = structure({"diag"});
    in.atoms.resize(12, MapAtom{"c9", "c", {0.5, 0.5, 0.5}, false});
    const MapResult r = mkl22(in);
    ASSERT_EQ(r.error, kMapBuilt);
    EXPECT_EQ(r.map.blocks, 13);
    EXPECT_EQ(r.map.scaleBlock, 13);
    EXPECT_EQ(r.map.overallBBlock, 13);
    for (int a = 1; a <= 12; ++a) EXPECT_EQ(r.map.entry(a, 1).block, a);
}

struct Tie {
    int atom, slot, block, equivAtom, equivSlot, weight = kUnitWeight;
};

TEST(ParameterMap, EquivalencesFactorsAndRidingAtoms) {
    struct Case {
        std::vector<std::string> cards;
        bool equivalences, factors;
        std::vector<Tie> entries;
    };
    const std::vector<Case> cases = {
        {{"full", "equi c1 11 22"}, true, false, {{C1, 4, 1, 0, 0}, {C1, 7, 1, C1, 4}}},
        // Without an atom list the card ties the parameters of every atom.
        {{"full", "equi x y"}, true, false, {{C1, 2, 1, C1, 1}, {N1, 2, 1, N1, 1}, {H2, 2, 1, H2, 1}}},
        {{"full", "equi c1 x c2 y"}, true, false, {{C2, 2, 1, C1, 1}, {C1, 1, 1, 0, 0}}},
        {{"full", "equi c1 x c12 b[iso]"}, true, false, {{C12, 4, 1, C1, 1}}},
        // A tie to an unrefined parameter puts both into the current block.
        {{"bloc c1 x", "equi c1 x n1 oc"}, true, false, {{N1, 10, 1, C1, 1}}},
        // Chains end at their root.
        {{"full", "equi c1 y z", "equi c1 x y"}, true, false, {{C1, 3, 1, C1, 1}, {C1, 2, 1, C1, 1}, {C1, 1, 1, 0, 0}}},
        {{"full", "equi c1 x c2 x", "equi c2 x c12 x"}, true, false, {{C12, 1, 1, C1, 1}, {C2, 1, 1, C1, 1}}},
        // The same card twice leaves the reference independent.
        {{"full", "equi c1 11 22", "equi c1 11 22"}, true, false, {{C1, 4, 1, 0, 0}, {C1, 7, 1, C1, 4}}},
        // A parameter tied to a fixed one is fixed too.
        {{"full", "equi c1 11 22", "fix c1 11"}, true, false, {{C1, 4, 0, 0, 0}, {C1, 7, 0, C1, 4}}},
        {{"full", "fact c1 y -1.", "fact oc 0.5"}, false, true,
         {{C1, 2, 1, 0, 0, -1000}, {C1, 10, 0, 0, 0, 500}, {H2, 10, 0, 0, 0, 500}, {C2, 2, 1, 0, 0}}},
        // h1 is 1.10 angstrom from c1, h2 1.25 from c2: only h1 rides.
        {{"full", "ride c h"}, true, false,
         {{H1, 1, 1, C1, 1}, {H1, 2, 1, C1, 2}, {H1, 3, 1, C1, 3}, {H1, 4, 1, 0, 0}, {H2, 1, 1, 0, 0}}},
        {{"full", "ride c h 1.3"}, true, false, {{H1, 3, 1, C1, 3}, {H2, 1, 1, C2, 1}, {H2, 3, 1, C2, 3}}},
        {{"full", "ride c2 h2 1.3"}, true, false, {{H2, 2, 1, C2, 2}, {H1, 2, 1, 0, 0}}},
        // Within reach of two carriers a rider follows the first.
        {{"full", "ride c h 7.0"}, true, false, {{H1, 1, 1, C1, 1}, {H2, 1, 1, C1, 1}}},
        // Under "diag" carrier and rider lie in different blocks: no riding.
        {{"diag", "ride c h"}, true, false, {{H1, 1, 5, 0, 0}}},
        // A riding atom whose coordinates are fixed joins the carrier's block.
        {{"full", "fix h x'", "ride c h"}, true, false, {{H1, 1, 1, C1, 1}, {H1, 4, 1, 0, 0}}},
        // A carrier coordinate fixed by its site stays fixed, and so does
        // its rider's; the free one is ridden.
        {{"full", "fix c1 x y", "ride c h"}, true, false,
         {{C1, 1, 0, 0, 0}, {C1, 2, 0, 0, 0}, {H1, 1, 0, 0, 0}, {H1, 2, 0, 0, 0}, {H1, 3, 1, C1, 3}}},
        // On a site x, -x, z the rider's y follows the carrier's x with the
        // carrier's factor.
        {{"full", "equi c1 x y", "fact c1 y -1.", "ride c h"}, true, true,
         {{C1, 2, 1, C1, 1, -1000}, {H1, 1, 1, C1, 1}, {H1, 2, 1, C1, 1, -1000}}},
    };
    for (const Case& c : cases) {
        const MapResult r = build(c.cards);
        std::string what;
        for (const auto& l : c.cards) what += l + "; ";
        ASSERT_EQ(r.error, kMapBuilt) << what << " card " << r.card;
        EXPECT_EQ(r.map.equivalences, c.equivalences) << what;
        EXPECT_EQ(r.map.factors, c.factors) << what;
        for (const Tie& t : c.entries) {
            const ParamEntry& e = r.map.entry(t.atom, t.slot);
            EXPECT_EQ(e.block, t.block) << what << " atom " << t.atom << " slot " << t.slot;
            EXPECT_EQ(e.equivAtom, t.equivAtom) << what << " atom " << t.atom << " slot " << t.slot;
            EXPECT_EQ(e.equivSlot, t.equivSlot) << what << " atom " << t.atom << " slot " << t.slot;
            EXPECT_EQ(e.weight, t.weight) << what << " atom " << t.atom << " slot " << t.slot;
        }
    }
}

TEST(ParameterMap, CardErrorsNameTheCard) {
    struct Case {
        std::vector<std::string> cards;
        int error, card;
    };
    const std::vector<Case> cases = {
        {{"bloc c1 c2 sc", "bloc c12 n1 bm"}, kOverallBlocks, 3},
        {{"diag", "fix c2", "equi c2 11 22"}, kEquivalenceConflict, 3},
        {{"bloc c1", "bloc c2", "equi c1 x c2 x"}, kEquivalenceConflict, 3},
        {{"full", "equi c1 x y", "equi c1 x c2 z", "equi c1 y c2 z"}, kEquivalenceConflict, 4},
        // A second code that names no single parameter ("sc") ties nothing.
        {{"full", "equi c1 x c2 sc"}, kEquivalenceConflict, 2},
        {{"full", "fix c7"}, kAtomUnknown, 2},
        {{"full", "fix c1 un c7"}, kAtomUnknown, 2},
        {{"full", "fix un c2"}, kAtomUnknown, 2},
        {{"full", "equi c7 x c1 y"}, kAtomUnknown, 2},
        {{"full", "equi c1 x c7 y"}, kAtomUnknown, 2},
        {{"full", "fact c9 y 2."}, kAtomUnknown, 2},
        {{"full", "ride c9 h"}, kAtomUnknown, 2},
        {{"full", "ride c h9"}, kAtomUnknown, 2},
        {{"diag c1 c9"}, kAtomUnknown, 1},
    };
    for (const Case& c : cases) {
        const MapInput in = structure(c.cards);
        std::string what;
        for (const auto& l : c.cards) what += l + "; ";
        const MapResult r = mkl22(in);
        EXPECT_EQ(r.error, c.error) << what << (in.cards.errors.empty() ? "" : in.cards.errors.front());
        EXPECT_EQ(r.card, c.card) << what;
    }
    // A species of the cell content that has no atom yet selects none.
    EXPECT_EQ(build({"full", "ride o h"}).error, kMapBuilt);
}

TEST(ParameterMap, WordsThroughTheLayout) {
    const MapResult r = build({"full", "equi c1 11 22", "fact c2 y -1.", "fix h b[iso]"});
    ASSERT_EQ(r.error, kMapBuilt);
    ParameterMap map = r.map;
    map.atom(2).count = 7;
    map.entry(2, 3).derivative = 41;
    std::vector<Word> words(static_cast<size_t>(parameterMapLength(map.atomCount())));
    const lists::WordView list(words);
    writeParameterMap(map, list);
    EXPECT_EQ(list.get(lists::l22::kFirstEntry), 16.0f);
    EXPECT_EQ(list.get(lists::l22::kWordsPerAtom), 51.0f);
    EXPECT_EQ(list.get(lists::l22::kEquivalences), 1.0f);
    EXPECT_EQ(list.get(lists::l22::kFactors), 1.0f);
    // Atom 1, slot 7 (b22) follows slot 4: words 17 + 1 + 5*6 + 3 and + 4.
    EXPECT_EQ(words[17 + 1 + 30 + 3 - 1].i(), 1);
    EXPECT_EQ(words[17 + 1 + 30 + 4 - 1].i(), 4);
    EXPECT_EQ(readParameterMap(lists::ConstWordView(std::span<const Word>(words)), map.atomCount()), map);
}

std::string rtrim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

TEST(ParameterMap, ListingOfTheMap) {
    const MapInput in = structure({"full", "ride c h", "equi c1 11 22", "fact n1 oc 0.5"});
    const MapResult r = mkl22(in);
    ASSERT_EQ(r.error, kMapBuilt);
    std::vector<std::array<double, kParamSlots>> params;
    std::vector<double> serials;
    for (const MapAtom& a : in.atoms) {
        params.push_back({a.xyz[0], a.xyz[1], a.xyz[2], 2.0, 0, 0, 0, 0, a.anisotropic ? 0.01 : 0.0, 1.0});
        serials.push_back(static_cast<double>(serials.size() + 1));
    }
    const std::vector<std::string> lines = mapListing(r.map, in.atoms, {1.5, 2.5}, params, serials);
    ASSERT_EQ(lines.size(), 15u + 5 * 6);
    EXPECT_EQ(lines[1], " number of atom(s) :     6");
    EXPECT_EQ(lines[6], "          parameter equivalent");
    EXPECT_EQ(rtrim(lines[8]), "    scale     ob(iso)");
    EXPECT_EQ(rtrim(lines[10]), "    1.50000   2.50000");
    EXPECT_EQ(rtrim(lines[11]), "       1         0");
    const std::string tens(10, ' ');
    // c1: its b22 follows its b11 (shown "11": c1 is anisotropic).
    EXPECT_EQ(rtrim(lines[15]).substr(0, 40), " c1        c      1.   0.10000   0.10000");
    EXPECT_EQ(rtrim(lines[16]), std::string(20, ' ') + "         1         1         1         1         1         1         1"
                                                       "         1         1         0");
    EXPECT_EQ(rtrim(lines[18]), std::string(24, ' ') + tens + tens + tens + tens + tens + tens + "  c1");
    EXPECT_EQ(rtrim(lines[19]), std::string(22, ' ') + tens + tens + tens + tens + tens + tens + "    11");
    // n1: the weight of its occupancy.
    EXPECT_EQ(rtrim(lines[15 + 3 * 5 + 2]), std::string(20, ' ') + "      1.00      1.00      1.00      1.00      1.00"
                                                                  "      1.00      1.00      1.00      1.00      0.50");
    // h1 rides on c1.
    EXPECT_EQ(rtrim(lines[15 + 4 * 5 + 3]), std::string(24, ' ') + "  c1        c1        c1");
    EXPECT_EQ(rtrim(lines[15 + 4 * 5 + 4]), std::string(22, ' ') + "    x         y         z");
}

}  // namespace
}  // namespace zix::refine
