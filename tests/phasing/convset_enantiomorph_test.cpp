// The enantiomorph choice on small hand-made work areas.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "phasing/convset.h"
#include "tests/phasing/convset_fixture.h"

using namespace zix::phasing;
using zix::testing::groupOf;

namespace {

// Six reflections, the first two the starting set, the rest left out;
// no relationships unless a test adds them.
PhaseSetup workArea(const char* symbol) {
    PhaseSetup s;
    s.group = groupOf(symbol);
    s.centric = s.group.centric;
    s.nref = 6;
    s.iorde = {0, 1, 2, 3, 4, 5, 6};
    s.psi = {0, -1.0, 2.0, -3.0, 4.0, 5.0, 6.0};
    s.mark = {0, 1, 1, 13, 13, 1, 1};
    s.state = {0, 360200, 90200, -100, -100, -100, -100};
    s.weight.assign(7, 0.0);
    s.cls.assign(7, kZeroClass);
    s.hkl.assign(7, {1, 0, 0});
    s.start.assign(7, 0);
    s.contrib = {0};
    s.relstore = {0};
    s.startLength = 2;
    return s;
}

bool warned(const std::vector<std::string>& lines, const std::string& text) {
    for (const auto& l : lines)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace

TEST(Enantiomorph, CentrosymmetricGroupOnlyFinishes) {
    PhaseSetup s = workArea("p -1");
    std::vector<std::string> lines;
    std::string message;
    EXPECT_EQ(enanfx(s, 3, lines, message), 0);
    EXPECT_EQ(s.nant[0], 0);
    EXPECT_EQ(s.psi, (std::vector<double>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(s.iorde, (std::vector<int>{0, 1, 2, 0, 0, 0, 0}));
    EXPECT_TRUE(lines.empty());
}

TEST(Enantiomorph, UserReflectionInTheStartingSetStays) {
    PhaseSetup s = workArea("c 2");
    s.nant[0] = 2;
    std::vector<std::string> lines;
    std::string message;
    EXPECT_EQ(enanfx(s, 3, lines, message), 0);
    EXPECT_EQ(s.nant[0], 2);
    EXPECT_EQ(s.iorde[3], 0);
}

TEST(Enantiomorph, SignTestOnTheRestriction) {
    // outside the parity mode the sign is +1: a reflection restricted to 90 or
    // 270 degrees serves, one restricted to 0 or 180 does not
    PhaseSetup s = workArea("c 2");
    s.mark[4] = 7;
    s.nant[0] = 4;
    std::vector<std::string> lines;
    std::string message;
    EXPECT_EQ(enanfx(s, 0, lines, message), 0);
    EXPECT_EQ(s.nant[0], 4);
    EXPECT_EQ(s.iorde[3], 4);
    EXPECT_EQ(s.state[4], -1);
    EXPECT_DOUBLE_EQ(s.weight[4], 100.0);

    s = workArea("c 2");
    s.nant[0] = 4;  // mark 13
    lines.clear();
    EXPECT_EQ(enanfx(s, 0, lines, message), 0);
    EXPECT_TRUE(warned(lines, "enantiomorph fixing reflexion chosen by the user does not fix the enantiomorph"));
    // no symbols: the first general reflection after the starting set serves, sign +1
    EXPECT_TRUE(warned(lines, "the reflexions in the starting set will not define the enantiomorph"));
    EXPECT_EQ(s.nant[0], 5);
    EXPECT_EQ(s.iorde[3], 5);
    EXPECT_DOUBLE_EQ(s.weight[5], 5.5);
}

TEST(Enantiomorph, StrongestSymbolPartnerOfALeftOutReflection) {
    PhaseSetup s = workArea("c 2");
    s.state = {0, -1, -1, -100, -100, -100, -100};
    s.psi = {0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0};
    // triplet (3, 1, 2): reflection 3 was left out, 1 and 2 are symbols
    s.relstore = {0, packRelation(3, 1, -1), packRelation(2, 150, 0)};
    s.start = {0, 1, 2, 3, 3, 3, 3};
    s.contrib = {0, 1, 1, 1};
    std::vector<std::string> lines;
    std::string message;
    EXPECT_EQ(enanfx(s, 2, lines, message), 0);
    EXPECT_EQ(s.nant[0], 2);
    // a symbol is not placed again after the starting set
    EXPECT_EQ(s.iorde[3], 0);
}

TEST(Enantiomorph, NoGeneralReflectionLeftIsAnError) {
    PhaseSetup s = workArea("c 2");
    s.mark = {0, 1, 1, 13, 13, 7, 7};
    std::vector<std::string> lines;
    std::string message;
    EXPECT_EQ(enanfx(s, 0, lines, message), -1);
    EXPECT_EQ(message, " The enantiomorph can not be fixed. The program is killed");
}

TEST(Enantiomorph, ParityModeTakesTheSignFromTheOriginReflections) {
    // P212121: lattice P with every modulus 2; reflections 1 to 3 fix the
    // origin with classes (1 0 0), (0 1 0), (0 0 1)
    auto area = [](int originMark) {
        PhaseSetup s = workArea("p 21 21 21");
        s.origin.nfix = 3;
        s.origin.m = {2, 2, 2};
        s.startLength = 3;
        s.state = {0, 90200, 90200, 90200, -100, -100, -100};
        s.mark = {0, originMark, 13, 13, 13, 1, 1};
        s.cls = {0, packClass(1, 0, 0), packClass(0, 1, 0), packClass(0, 0, 1), packClass(1, 0, 0), kZeroClass, kZeroClass};
        s.nant[0] = 4;  // class (1 0 0), restricted to 0 or 180
        return s;
    };
    std::vector<std::string> lines;
    std::string message;
    // with the partner of its class restricted to 90 or 270 the sign is -1, which a 0/180 reflection needs
    PhaseSetup s = area(7);
    EXPECT_EQ(enanfx(s, 0, lines, message), 0);
    EXPECT_EQ(s.nant[0], -4);
    EXPECT_FALSE(warned(lines, "chosen by the user"));
    // with the partner restricted to 0 or 180 the sign is +1: refused
    s = area(13);
    lines.clear();
    EXPECT_EQ(enanfx(s, 0, lines, message), 0);
    EXPECT_TRUE(warned(lines, "chosen by the user does not fix the enantiomorph"));
    EXPECT_NE(s.nant[0], -4);
}
