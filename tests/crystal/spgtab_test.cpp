// The interpreter's fixed tables: sizes, unique keys and internal consistency.
#include <gtest/gtest.h>

#include <set>

#include "crystal/spgtab.h"

namespace zix::crystal {
namespace {

int det(const spg::Mat3& m) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// Matrices 1 to 24 and those after them go into separate sets, so one that occurs in both axis
// sets is not taken for a duplicate; a repeat within a set makes its size fall short. Determinant
// 1 excludes improper rotations, which would give -1.
TEST(SpgTables, RotationMatricesAreProperAndDistinctPerAxisSet) {
    std::set<spg::Mat3> cubic, hex;
    for (int m = 1; m <= spg::kNumMatrices; ++m) {
        EXPECT_EQ(det(spg::rotmat(m)), 1) << spg::rotmatText(m);
        (m <= 24 ? cubic : hex).insert(spg::rotmat(m));
    }
    EXPECT_EQ(cubic.size(), 24u);
    EXPECT_EQ(hex.size(), 12u);
    // Two spot checks of the parsed images.
    spg::Mat3 m26 = {{{1, -1, 0}, {1, 0, 0}, {0, 0, 1}}};
    EXPECT_EQ(spg::rotmat(26), m26);
    // Each row is one image: this one reads z,x,y.
    spg::Mat3 m5 = {{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}};
    EXPECT_EQ(spg::rotmat(5), m5);
}

TEST(SpgTables, SymbolTypesHaveUniqueCodesAndGroupSizedOperatorLists) {
    std::set<int> codes;
    for (int t = 1; t <= spg::kNumTypes; ++t) {
        const auto& st = spg::symbolType(t);
        codes.insert(st.code);
        // Point-group orders 1, 2, 3, 4, 6, 8, 12, 24.
        EXPECT_TRUE(std::set<int>({1, 2, 3, 4, 6, 8, 12, 24}).count(st.nops)) << t;
        // Types up to 31 are their own base; later ones refer back to one of those.
        if (t <= 31) EXPECT_EQ(st.base, t);
        else EXPECT_LE(st.base, 31);
        // Highest operator number a generator may name: nops up to type 31, twice that above. Type
        // 44 with its 24 operators may reach 48.
        int nops = 2 * st.nops * (t > 31 ? 1 : 0) + st.nops * (t > 31 ? 0 : 1);
        for (int g : st.gens) EXPECT_LE(g, nops) << t;
    }
    EXPECT_EQ(codes.size(), static_cast<size_t>(spg::kNumTypes));
    EXPECT_EQ(spg::symbolType(34).code, 128);
    EXPECT_EQ(spg::symbolType(44).nops, 24);
}

TEST(SpgTables, VectorAndOriginTables) {
    EXPECT_EQ(spg::translationVector(0), (std::array<int, 3>{0, 0, 0}));
    // Components are twenty-fourths of a cell edge: 18 6 6 is 3/4, 1/4, 1/4.
    EXPECT_EQ(spg::translationVector(13), (std::array<int, 3>{18, 6, 6}));
    EXPECT_EQ(spg::translationVector(34), (std::array<int, 3>{0, 18, 9}));
    for (int c = 1; c <= spg::kNumVectors; ++c)
        for (int a = 0; a < 3; ++a) {
            EXPECT_GE(spg::translationVector(c)[a], 0);
            EXPECT_LT(spg::translationVector(c)[a], 24);
        }
    // A lookup by key needs unique keys. Entries hold vector numbers from 1, so the 0 returned for
    // key 1 below cannot come from an entry.
    std::set<int> keys;
    for (int i = 0; i < spg::kNumOrigins; ++i) {
        keys.insert(spg::origin(i).key);
        EXPECT_GE(spg::origin(i).vec, 1);
        EXPECT_LE(spg::origin(i).vec, spg::kNumVectors);
    }
    EXPECT_EQ(keys.size(), static_cast<size_t>(spg::kNumOrigins));
    EXPECT_EQ(spg::originVector(7), 26);
    EXPECT_EQ(spg::originVector(5205), 16);
    EXPECT_EQ(spg::originVector(1), 0);
}

TEST(SpgTables, LetterCodes) {
    // The same letter gives different codes by group and flag: letter 5 gives 9, 0 and 12 below.
    struct Case { int letter, group; bool high; int code; };
    const Case cases[] = {{0, 1, false, 1}, {1, 1, false, 0}, {3, 2, false, 4}, {4, 3, false, 7},
                          {5, 1, false, 9}, {4, 1, true, 7}, {5, 2, true, 0}, {5, 3, true, 12},
                          {1, 1, true, 2}, {2, 3, true, 0}};
    for (const Case& c : cases) EXPECT_EQ(spg::glideTranslationCode(c.letter, c.group, c.high), c.code);
}

TEST(SpgTables, SeminvariantTables) {
    std::set<int> sel;
    for (int sc = 1; sc <= spg::kNumSemCodes; ++sc) {
        // The selector packs two table numbers as tens and units: 117 would be vector text 11 and
        // condition text 7.
        int v = spg::seminvariantSelector(sc);
        sel.insert(v);
        EXPECT_GE(v / 10, 1);
        EXPECT_LE(v / 10, 11);
        EXPECT_GE(v % 10, 1);
        EXPECT_LE(v % 10, 7);
        EXPECT_EQ(std::string(spg::semvectorText(v / 10)).size(), 6u);
        EXPECT_EQ(std::string(spg::semconditionText(v % 10)).size(), 10u);
    }
    EXPECT_EQ(sel.size(), static_cast<size_t>(spg::kNumSemCodes));
    for (int t = 1; t <= spg::kNumTypes; ++t) {
        EXPECT_GE(spg::semcodeOfType(t), 1);
        EXPECT_LE(spg::semcodeOfType(t), 16);
    }
    // Terms count as parts of 192, the modulus in seminvariantByTable: 64 128 32 stands for 1/3,
    // 2/3 and 1/6.
    EXPECT_EQ(spg::seminvariantTable(14)[0], (std::array<int, 3>{64, 128, 32}));
    EXPECT_EQ(spg::seminvariantTable(18)[1], (std::array<int, 3>{0, 96, 48}));
}

TEST(SpgTables, ListingTexts) {
    // The argument is a sum of 1 for x, 3 for y and -4 for -z, moved up by 5 to stay positive: x-y
    // gives 3 and y-x gives 7.
    EXPECT_STREQ(spg::termText(1 + 5), "   x");
    EXPECT_STREQ(spg::termText(1 - 3 + 5), " x-y");
    EXPECT_STREQ(spg::termText(-1 + 3 + 5), " y-x");
    EXPECT_STREQ(spg::termText(-4 + 5), "  -z");
    EXPECT_STREQ(spg::translationText(0), "    ");
    // Twenty-fourths are printed in lowest terms: 9/24 is 3/8.
    EXPECT_STREQ(spg::translationText(9), "+3/8");
    EXPECT_STREQ(spg::translationText(20), "+5/6");
    for (int t = 0; t < 24; ++t) EXPECT_EQ(std::string(spg::translationText(t)).size(), 4u);
}

}  // namespace
}  // namespace zix::crystal
