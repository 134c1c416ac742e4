// Origin analysis by space group, the origin-set search and its helpers.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "control/numeric.h"
#include "phasing/convset.h"
#include "tests/phasing/convset_fixture.h"

using namespace zix::phasing;
using zix::testing::groupOf;

namespace {

using Hkl = std::array<int, 3>;

// A set-up holding only the given reflections, analysed for the group.
PhaseSetup analysed(const std::string& symbol, const std::vector<Hkl>& hkl) {
    PhaseSetup s;
    s.group = groupOf(symbol);
    s.centric = s.group.centric;
    s.nref = static_cast<int>(hkl.size());
    s.hkl.assign(1, Hkl{});
    s.hkl.insert(s.hkl.end(), hkl.begin(), hkl.end());
    s.cls.assign(hkl.size() + 1, 0);
    s.mark.assign(hkl.size() + 1, 0);
    orgcls(s);
    return s;
}

Hkl classOf(const PhaseSetup& s, int r) {
    int a = 0, b = 0, c = 0;
    zix::control::unphkl(s.cls[static_cast<size_t>(r)], a, b, c);
    return {a, b, c};
}

struct OriginCase {
    const char* symbol;
    int nfix, norig;
    std::array<int, 3> moduli;
    Hkl probe, cls;
    int mark;
};

}  // namespace

TEST(OriginAnalysis, ModuliClassesAndRestrictionsByGroup) {
    const OriginCase cases[] = {
        {"p -1", 3, 0, {2, 2, 2}, {1, 0, 1}, {1, 0, 1}, 13},
        {"p 1", 3, 3, {0, 0, 0}, {1, -2, 3}, {1, -2, 3}, 1},
        {"p 21", 3, 1, {2, 0, 2}, {1, 3, -1}, {1, 3, -1}, 1},
        {"p 21 21 21", 3, 0, {2, 2, 2}, {2, 1, 0}, {0, 1, 0}, 7},
        {"p 21 21 21", 3, 0, {2, 2, 2}, {1, 2, 0}, {1, 0, 0}, 13},
        {"p 21/c", 3, 0, {2, 2, 2}, {1, 1, 1}, {1, 1, 1}, 13},
        {"c 2/c", 2, 0, {2, 2, 2}, {1, 1, 0}, {1, 1, 0}, 13},
        {"p 4", 2, 1, {2, 2, 0}, {1, 2, 0}, {0, 1, 0}, 13},
        {"p 4", 2, 1, {2, 2, 0}, {1, 0, 3}, {0, 1, 3}, 1},
        // the class h - k mod 3 takes the sign of the indices: (1, -1, 0) is no seminvariant
        {"p 3", 2, 1, {2, 3, 0}, {1, -1, 0}, {0, 2, 0}, 1},
        {"r 3", 1, 1, {2, 2, 0}, {1, 0, 2}, {0, 0, 2}, 1},
        {"p 6", 1, 1, {2, 2, 0}, {1, 0, 2}, {0, 0, 2}, 1},
        {"f m m m", 1, 0, {2, 2, 2}, {1, 1, 1}, {0, 0, 1}, 13},
        {"f m -3 m", 1, 0, {2, 2, 2}, {1, 1, 1}, {0, 0, 1}, 13},
    };
    for (const OriginCase& c : cases) {
        const PhaseSetup s = analysed(c.symbol, {c.probe});
        SCOPED_TRACE(c.symbol);
        EXPECT_EQ(s.origin.nfix, c.nfix);
        EXPECT_EQ(s.origin.norig, c.norig);
        EXPECT_EQ(s.origin.m, c.moduli);
        EXPECT_EQ(classOf(s, 1), c.cls);
        EXPECT_EQ(s.mark[1], c.mark);
    }
}

TEST(OriginAnalysis, ScrewAlongTheCouplingAxisFixesTheEnantiomorph) {
    EXPECT_EQ(analysed("p 43", {{1, 0, 0}}).centric, -1);
    EXPECT_EQ(analysed("p 42", {{1, 0, 0}}).centric, 0);
    EXPECT_EQ(analysed("p 4", {{1, 0, 0}}).centric, 0);
}

TEST(OriginAnalysis, AllEvenReflectionOfPMinus1IsAStructureSeminvariant) {
    const PhaseSetup s = analysed("p -1", {{2, 4, -2}, {2, 1, 0}});
    EXPECT_EQ(s.cls[1], kZeroClass);
    EXPECT_NE(s.cls[2], kZeroClass);
}

TEST(OriginAnalysis, VectorTestAndCommonFactor) {
    const zix::lists::SpaceGroup p4 = groupOf("p 4");
    const zix::lists::SpaceGroup p3 = groupOf("p 3");
    EXPECT_EQ(semvec(p4, 1, 1, 0, 2), 0);
    EXPECT_EQ(semvec(p3, 1, 1, 0, 2), 1);
    EXPECT_EQ(semvec(p3, 1, 2, 0, 3), 0);
    EXPECT_EQ(comfac(4, 6, 0), 2);
    EXPECT_EQ(comfac(3, 5, 0), 1);
    EXPECT_EQ(comfac(0, 0, 0), 2);
    EXPECT_EQ(comfac(1, 0, 0), 1);
    EXPECT_EQ(comfac(9, -6, 0), 3);
}

TEST(OriginSearch, FirstIndependentSetInOrderSkippingSeminvariants) {
    // (1 1 0), (1 0 0), (0 1 0) are dependent; (1 1 0), (1 0 0), (0 0 1) fix the origin
    const PhaseSetup s = analysed("p -1", {{2, 0, 2}, {1, 1, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    std::array<int, 3> list{};
    EXPECT_EQ(orgfix(s, true, 0, list), 0);
    EXPECT_EQ(list, (std::array<int, 3>{2, 3, 5}));
    // without storing, the list stays as it was
    std::array<int, 3> kept{7, 8, 9};
    EXPECT_EQ(orgfix(s, false, 0, kept), 0);
    EXPECT_EQ(kept, (std::array<int, 3>{7, 8, 9}));
}

TEST(OriginSearch, P1NeedsAUnimodularSetOfSignedIndices) {
    // 2h - k = 0 and h + k = 0 leave the shift 1/3 along x free: not an origin
    PhaseSetup s = analysed("p 1", {{2, -1, 0}, {1, 1, 0}, {0, 0, 1}});
    std::array<int, 3> list{};
    EXPECT_EQ(orgfix(s, true, 0, list), -1);
    s = analysed("p 1", {{1, -1, 0}, {1, 0, 0}, {0, 0, 1}});
    EXPECT_EQ(orgfix(s, true, 0, list), 0);
    EXPECT_EQ(list, (std::array<int, 3>{1, 2, 3}));
}

TEST(OriginSearch, GeneralReflectionsAreLimitedByThePolarCount) {
    // P1: every reflection is general; with norig lowered no set of three may form
    PhaseSetup s = analysed("p 1", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    std::array<int, 3> list{};
    s.origin.norig = 2;
    EXPECT_EQ(orgfix(s, true, 0, list), -1);
    s.origin.norig = 3;
    EXPECT_EQ(orgfix(s, true, 0, list), 0);
    // a fixed (negative) mark is no candidate
    s.mark[2] = -s.mark[2];
    EXPECT_EQ(orgfix(s, true, 0, list), -1);
}

TEST(OriginSearch, RequiredReflectionLimitsTheSetsTried) {
    // P4, classes (0, (h + k) mod 2, l): 1 (0 1 0), 2 (0 0 1), 3 (0 1 0), 4 (0 1 0), 5 (0 1 2)
    PhaseSetup s = analysed("p 4", {{1, 0, 0}, {1, 1, 1}, {0, 1, 0}, {0, 1, 0}, {0, 1, 2}});
    std::array<int, 3> list{};
    EXPECT_EQ(orgfix(s, true, 0, list), 0);
    EXPECT_EQ(list, (std::array<int, 3>{1, 2, 0}));
    // with 4 required: (1, 4) fails, (2, 4) would serve but is never tried, (4, 5) fails
    EXPECT_EQ(orgfix(s, true, 4, list), -1);
    // a serving partner behind the required reflection is found
    s = analysed("p 4", {{1, 0, 0}, {1, 1, 1}, {0, 1, 0}, {0, 1, 0}, {0, 1, 2}, {1, 0, 1}});
    EXPECT_EQ(orgfix(s, true, 4, list), 0);
    EXPECT_EQ(list, (std::array<int, 3>{4, 6, 0}));
}
