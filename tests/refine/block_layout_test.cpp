// The block layout of the normal matrix: parameter counts, derivative
// addresses, the parameter list in block order, the matrix addresses and
// the fall-back when the work store is too small.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "refine/block_layout.h"

namespace zix::refine {
namespace {

// A map of atoms whose slots lie in the given blocks (10 per atom).
ParameterMap mapOf(int blocks, const std::vector<std::array<int, kParamSlots>>& slotBlocks, int scale, int overallB) {
    ParameterMap map;
    map.blocks = blocks;
    map.scaleBlock = scale;
    map.overallBBlock = overallB;
    for (const auto& b : slotBlocks) {
        AtomParams a;
        for (int s = 1; s <= kParamSlots; ++s) a.slot(s).block = b[static_cast<size_t>(s - 1)];
        map.atoms.push_back(a);
    }
    return map;
}

void follow(ParameterMap& map, int a, int s, int ra, int rs) {
    map.entry(a, s).equivAtom = ra;
    map.entry(a, s).equivSlot = rs;
    map.equivalences = true;
}

const std::vector<int> kRecords = {101, 139, 177};  // atom-record addresses of three atoms

// Full matrix: c1 anisotropic, c2 isotropic, h1 riding on c1 with its B
// fixed; the scale refined; two derivative components.
TEST(BlockLayout, FullMatrixWithARidingAtom) {
    ParameterMap map = mapOf(1, {{1, 1, 1, 1, 1, 1, 1, 1, 1, 0}, {1, 1, 1, 1, 0, 0, 0, 0, 0, 0}, {1, 1, 1, 0, 0, 0, 0, 0, 0, 0}},
                             1, 0);
    for (int k = 1; k <= 3; ++k) follow(map, 3, k, 1, k);
    const BlockLayout lay = layoutBlocks(map, kRecords, 2, 1000, 350000);
    ASSERT_TRUE(lay.fits());
    EXPECT_EQ(lay.parameters, 14);
    EXPECT_EQ(lay.largestBlock, 14);
    EXPECT_EQ(lay.normalWords, 14 * 15 / 2 + 14);
    EXPECT_EQ(lay.blockTable, 1000);
    EXPECT_EQ(lay.paramList, 1008);
    EXPECT_EQ(lay.derivatives, 1036);
    EXPECT_EQ(lay.lastCompacted, 1049);
    EXPECT_EQ(lay.normal, 1064);
    EXPECT_EQ(lay.work, 1064 + 119);
    EXPECT_EQ(lay.nextFree, 1183 + 32);
    ASSERT_EQ(lay.blocks.size(), 2u);
    EXPECT_EQ(lay.block(1), (BlockEntry{14, 1036, 1008, 1064}));
    EXPECT_EQ(lay.block(2).matrix, 1183);  // the closing entry: the end of the last block
    // Counts: h1 has only followers and still counts 1.
    EXPECT_EQ(map.atom(1).count, 9);
    EXPECT_EQ(map.atom(2).count, 4);
    EXPECT_EQ(map.atom(3).count, 1);
    for (int s = 1; s <= 9; ++s) EXPECT_EQ(map.entry(1, s).derivative, 1036 + 2 * (s - 1)) << s;
    for (int s = 1; s <= 4; ++s) EXPECT_EQ(map.entry(2, s).derivative, 1054 + 2 * (s - 1)) << s;
    EXPECT_EQ(lay.scaleDerivative, 1062);
    EXPECT_EQ(lay.overallBDerivative, 0);
    for (int s = 1; s <= 3; ++s) EXPECT_EQ(map.entry(3, s).derivative, map.entry(1, s).derivative) << s;
    EXPECT_EQ(map.entry(3, 4).derivative, 0);
    ASSERT_EQ(lay.params.size(), 14u);
    EXPECT_EQ(lay.params[0], (ParamRef{101, 1, 1}));
    EXPECT_EQ(lay.params[9], (ParamRef{139, 2, 1}));
    EXPECT_EQ(lay.params[13], (ParamRef{-1, -1, 0}));  // the scale last
}

TEST(BlockLayout, OverallParametersCloseTheirBlocks) {
    // Block 1: c1's coordinates with the scale and the overall B; block 2: c2.
    ParameterMap map = mapOf(2, {{1, 1, 1, 0, 0, 0, 0, 0, 0, 0}, {2, 2, 2, 2, 0, 0, 0, 0, 0, 0}}, 1, 1);
    const BlockLayout lay = layoutBlocks(map, kRecords, 1, 1, 350000);
    ASSERT_TRUE(lay.fits());
    EXPECT_EQ(lay.block(1).count, 5);
    EXPECT_EQ(lay.block(2).count, 4);
    ASSERT_EQ(lay.params.size(), 9u);
    EXPECT_EQ(lay.params[3], (ParamRef{-1, -1, 0}));  // the scale the last but one of block 1
    EXPECT_EQ(lay.params[4], (ParamRef{0, 0, 0}));    // the overall B the last
    EXPECT_EQ(lay.params[5], (ParamRef{139, 2, 1}));
    EXPECT_EQ(lay.scaleDerivative, lay.derivatives + 3);
    EXPECT_EQ(lay.overallBDerivative, lay.derivatives + 4);
    EXPECT_EQ(lay.block(2).derivative, lay.derivatives + 5);
    EXPECT_EQ(lay.block(2).paramList, lay.paramList + 10);
    EXPECT_EQ(lay.block(2).matrix, lay.normal + 15 + 5);
    EXPECT_EQ(lay.block(3).matrix, lay.block(2).matrix + 10 + 4);
}

TEST(BlockLayout, BlocksWithoutParametersAndFollowersOfFixedParameters) {
    // Block 2 holds only c2's x, which follows c1's x in block 1: no
    // parameter, no matrix words. c2's y follows c1's y, which is fixed.
    ParameterMap map = mapOf(3, {{1, 1, 0, 0, 0, 0, 0, 0, 0, 0}, {2, 1, 0, 0, 0, 0, 0, 0, 0, 0}, {3, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
                             0, 0);
    follow(map, 2, 1, 1, 1);
    follow(map, 2, 2, 1, 3);
    const BlockLayout lay = layoutBlocks(map, kRecords, 1, 1, 350000);
    ASSERT_TRUE(lay.fits());
    EXPECT_EQ(lay.block(2).count, 0);
    EXPECT_EQ(lay.block(3).matrix, lay.block(2).matrix);
    EXPECT_EQ(map.atom(2).count, 1);
    EXPECT_EQ(map.entry(2, 1).derivative, map.entry(1, 1).derivative);
    EXPECT_EQ(map.entry(2, 2).block, 0);
    EXPECT_EQ(map.entry(2, 2).derivative, 0);
    EXPECT_EQ(lay.parameters, 3);
}

TEST(BlockLayout, DiagonalMatrixOfTwoHundredAtoms) {
    std::vector<std::array<int, kParamSlots>> blocks;
    for (int a = 1; a <= 200; ++a) blocks.push_back({a, a, a, a, a, a, a, a, a, 0});
    ParameterMap map = mapOf(201, blocks, 201, 201);
    const BlockLayout lay = layoutBlocks(map, std::vector<int>(200, 1), 4, 1, 350000);
    ASSERT_TRUE(lay.fits());
    EXPECT_EQ(lay.normalWords, 200 * (45 + 9) + 2 + 3);
    EXPECT_EQ(lay.parameters, 1802);
    EXPECT_EQ(lay.largestBlock, 9);
}

TEST(BlockLayout, TooLargeForTheWorkStoreOrBadBlocks) {
    // Full matrix of 60 anisotropic atoms and the scale: 541 parameters,
    // 147,152 words of normal equations; four components.
    std::vector<std::array<int, kParamSlots>> blocks(60, {1, 1, 1, 1, 1, 1, 1, 1, 1, 0});
    ParameterMap map = mapOf(1, blocks, 1, 0);
    const std::vector<int> records(60, 1);
    const BlockLayout fits = layoutBlocks(map, records, 4, 1, 350000);
    ASSERT_TRUE(fits.fits());
    const long long end = fits.nextFree;
    ParameterMap again = mapOf(1, blocks, 1, 0);
    // Started one word later the next free index would be the limit itself.
    BlockLayout full = layoutBlocks(again, records, 4, static_cast<int>(350000 - end + 1), 350000);
    EXPECT_EQ(full.fault, LayoutFault::NoRoom);
    EXPECT_EQ(full.parameters, 541);
    EXPECT_EQ(full.normalWords, 541LL * 542 / 2 + 541);
    EXPECT_EQ(again.entry(1, 1).derivative, 0);  // no address assigned
    again = mapOf(1, blocks, 1, 0);
    EXPECT_TRUE(layoutBlocks(again, records, 4, static_cast<int>(350000 - end), 350000).fits());

    ParameterMap bad = mapOf(2, {{3, 0, 0, 0, 0, 0, 0, 0, 0, 0}}, 0, 0);
    EXPECT_EQ(layoutBlocks(bad, kRecords, 1, 1, 350000).fault, LayoutFault::BadBlock);
    bad = mapOf(2, {{1, 0, 0, 0, 0, 0, 0, 0, 0, 0}}, 4, 0);
    EXPECT_EQ(layoutBlocks(bad, kRecords, 1, 1, 350000).fault, LayoutFault::BadBlock);
}

TEST(BlockLayout, BlockListingLines) {
    // Six atoms of nine parameters in one block: 54 parameters and the
    // scale, two items each, five parameters a line.
    std::vector<std::array<int, kParamSlots>> blocks(6, {1, 1, 1, 1, 1, 1, 1, 1, 1, 0});
    ParameterMap map = mapOf(1, blocks, 1, 0);
    const BlockLayout lay = layoutBlocks(map, std::vector<int>(6, 1), 1, 1, 350000);
    const std::vector<std::string> labels = {"c1", "c2", "c3", "c4", "c5", "c6"};
    const std::vector<bool> aniso(6, true);
    const std::vector<std::string> lines = blockListing(lay, labels, aniso);
    ASSERT_GE(lines.size(), 8u);
    EXPECT_EQ(lines[2], " number of block(s) =     1");
    EXPECT_EQ(lines[3], " number of parameters to refine =    55");
    EXPECT_EQ(lines[5], " block     parameters");
    EXPECT_EQ(lines[7].substr(0, 34), "   1      c1        x         c1  ");
    EXPECT_EQ(lines[8].substr(0, 30), "          c1        b(13)     ");
    // 109 items: ten full lines and one of nine that ends with the scale.
    EXPECT_EQ(lines[16].substr(0, 30), "          c6        x         ");
    EXPECT_EQ(lines[17].substr(0, 30), "          c6        b(13)     ");
    EXPECT_NE(lines[17].find("c6        b(33)     scale"), std::string::npos);
    EXPECT_EQ(lines[18], " ");
    EXPECT_EQ(lines.size(), 19u);

    const std::vector<std::string> d = derivativeListing(lay, map, labels, aniso);
    EXPECT_EQ(d[4], " parameter               block          address      (step= 1)");
    // The derivatives follow the block table (8 words) and the list (110).
    EXPECT_EQ(d[6], std::string(11, ' ') + "scale" + std::string(12, ' ') + "1" + std::string(12, ' ') + "173");
    EXPECT_EQ(d[7], " c1" + std::string(8, ' ') + "x" + std::string(16, ' ') + "1" + std::string(12, ' ') + "119");
    EXPECT_EQ(d.size(), 6u + 1 + 54);
}

}  // namespace
}  // namespace zix::refine
