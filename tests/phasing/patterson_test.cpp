// Pieces of the Patterson section: the Laue class of a symbol, the
// Patterson symmetry of a group and the coefficients of each type.
#include "phasing/patterson.h"

#include <gtest/gtest.h>

#include <string>

#include "lists/symmetry.h"

using zix::lists::SpaceGroup;

using namespace zix;
using namespace zix::phasing;

namespace {

TEST(Patterson, LaueClasses) {
    struct Case {
        const char* symbol;
        int family;
        const char* name;
    };
    const Case cases[] = {
        {"p -1", 1, " -1  "},       {"p 21/c", 2, " 2/m "},     {"p b c a", 3, " mmm "},
        {"p 4/m", 4, " 4/m "},      {"p 4/m m m", 4, "4/mmm"},  {"p 63/m", 5, " 6/m "},
        {"p 63/m m c", 5, "6/mmm"}, {"r -3", 5, "  -3 "},       {"r -3 m", 5, " -3m "},
        {"P 3 1 2", 5, " -3m "},    {"p 31", 5, "  -3 "},       {"f m -3 m", 6, " m-3m"},
        {"p m -3", 6, " m-3 "},     {"i 41/a m d", 4, "4/mmm"}, {"p 62", 5, " 6/m "},
    };
    for (const Case& c : cases) {
        std::string name = "?????";
        lauecl(c.symbol, c.family, name);
        EXPECT_EQ(name, c.name) << c.symbol;
    }
    std::string kept = "keep ";
    lauecl("p 21/c", 0, kept);
    EXPECT_EQ(kept, "keep ");
}

TEST(Patterson, SymmetryLosesTranslationsAndGainsTheInversion) {
    // P 21: the identity and the screw axis along y.
    SpaceGroup g;
    g.nsym = g.nopall = 2;
    g.centric = 0;
    const int rot[2][3][3] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}};
    for (int o = 0; o < 2; ++o)
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) g.rot[o][i][j] = rot[o][i][j];
    g.trn24[1][1] = 12;
    g.trn[1][1] = 0.5;
    const SpaceGroup p = pattersonGroup(g);
    EXPECT_EQ(p.centric, 1);
    EXPECT_EQ(p.nsym, 2);
    ASSERT_EQ(p.nopall, 4);
    for (int o = 0; o < 4; ++o)
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(p.trn24[o][i], 0);
            for (int j = 0; j < 3; ++j) EXPECT_EQ(p.rot[o][i][j], (o < 2 ? 1 : -1) * rot[o % 2][i][j]);
        }
    // The product table of 2/m: the twofold times the inversion is the mirror.
    EXPECT_EQ(p.mult[1][2], 4);
    EXPECT_EQ(p.mult[3][3], 1);
}

TEST(Patterson, CoefficientTypes) {
    EXPECT_DOUBLE_EQ(pattersonCoefficient(1, 2.0, 3.0), 4.0);
    EXPECT_DOUBLE_EQ(pattersonCoefficient(2, 2.0, 3.0), 9.0);
    EXPECT_DOUBLE_EQ(pattersonCoefficient(3, 2.0, 3.0), 6.0);
}

}  // namespace
