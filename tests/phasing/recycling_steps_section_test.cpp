// The first recycling step on the blocks: the peak table in, list 15, the
// labels and the recycling's work arrays out.
#include <gtest/gtest.h>

#include "crystal/speclib.h"
#include "lists/crystal_lists.h"
#include "lists/peak_list.h"
#include "phasing/map_coefficients.h"
#include "phasing/recycling_steps.h"
#include "tests/crystal/crystal_lists_fixture.h"
#include "tests/lists/sffixture.h"
#include "tests/phasing/carbon_structure.h"
#include "tests/common/blockreset.h"

using zix::crystal::spcini;
using zix::lists::celcon;
using zix::lists::fouprm;
using zix::lists::getl15;
using zix::lists::PeakTable;
using zix::lists::pklab;
using zix::lists::pktab;
using zix::lists::putl15;
using zix::lists::sav15;
using zix::lists::setSpaceGroup;

namespace zix::phasing {
namespace {

class RecyclingStepSection : public test::StructureFile {};

// Carbon, species 1 of the content in core, with the structure's curve.
void carbonInCore(const zix::testing::CarbonStructure& s) {
    celcon.atnum[1] = 6;
    for (size_t m = 0; m < 4; ++m) {
        celcon.a[1][m] = static_cast<float>(s.in.species[0].a[m]);
        celcon.b[1][m] = static_cast<float>(s.in.species[0].b[m]);
    }
    celcon.c[1] = static_cast<float>(s.in.species[0].c);
    celcon.rad[1] = 0.77f;
}

// The structure's reflections as the recycling's work arrays.
std::vector<MapReflection> workArrays(const zix::testing::CarbonStructure& s) {
    std::vector<MapReflection> refl;
    for (const SfReflection& r : s.in.refl) {
        MapReflection m;
        m.h = r.h;
        m.k = r.k;
        m.l = r.l;
        m.s2 = r.s2;
        m.amplitude = r.fo;
        m.weight = r.e;
        m.eobs = r.e;
        refl.push_back(m);
    }
    return refl;
}

TEST_F(RecyclingStepSection, FirstStepStoresThePeaksAndTheCoefficients) {
    const auto s = zix::testing::carbonStructure(8, 6, 321, 2.5);
    setSpaceGroup(s.in.group);
    fouprm.cell = {s.in.cell[0], s.in.cell[1], s.in.cell[2]};
    fouprm.angdeg = {90, 90, 90};
    spcini();
    celcon.nsp = 1;
    celcon.sym[1] = "c ";
    celcon.ncell[1] = s.in.species[0].ncell;
    carbonInCore(s);
    pktab.npk = 9;
    for (int i = 1; i <= 9; ++i) {
        const size_t u = static_cast<size_t>(i);
        const SfAtom& a = s.truth[std::min(u - 1, s.truth.size() - 1)];
        pktab.x[u] = static_cast<float>(i == 9 ? 0.5 : a.site.x);
        pktab.y[u] = static_cast<float>(i == 9 ? 0.5 : a.site.y);
        pktab.z[u] = static_cast<float>(i == 9 ? 0.5 : a.site.z);
        pktab.height[u] = static_cast<float>(i == 9 ? 5 : 100 - i);
        pktab.occ[u] = 1.0f;
        pktab.code[u] = i == 9 ? 0 : 101;
        pktab.b[u] = 2.5f;
    }
    pktab.b[0] = 2.5f;
    std::vector<MapReflection> refl = workArrays(s);
    RecyclingStepWords words;
    words.subCycle = 3;
    words.atomCount = 8;
    words.set = 1;
    int stop = -1;
    rcstp1(2, refl, static_cast<int>(refl.size()), words, stop);
    ASSERT_EQ(stop, 0);
    EXPECT_LT(words.r, 0.1);  // the peaks weighted by height stand for the atoms
    EXPECT_EQ(words.atomCount, 8);
    EXPECT_EQ(pklab.lab[1], "C(1)    ");
    EXPECT_EQ(pklab.lab[9], "Q(9)    ");
    for (const MapReflection& m : refl) {
        EXPECT_EQ(m.weight, 1.0);
        EXPECT_EQ(m.phase, m.calcPhase);
        EXPECT_GE(m.phase, 1);
        EXPECT_LE(m.phase, 360);
    }
    // the stored list gives the table back
    testing::resetToStart(pktab);
    int n = 0, p = 1, bonds = 0;
    ASSERT_EQ(getl15(n, p, bonds), 0);
    EXPECT_EQ(n, 9);
    EXPECT_EQ(pktab.code[1], 101);
    EXPECT_EQ(pktab.code[9], 0);
}

// From the second cycle of the second phase on, the atoms of the previous
// accepted cycle (list 30) give the new atoms near them their B values: the
// refinement then starts from the refined B, not from the overall B.
TEST_F(RecyclingStepSection, SecondStepStartsFromThePreviousCycleAtoms) {
    const auto s = zix::testing::carbonStructure(8, 6, 321, 2.5);
    const double cell[6] = {9.0, 11.0, 13.0, 90, 90, 90};
    zix::testref::storeCarbonOxygenCrystal(cell, "p 21 21 21", 32, 0);
    fouprm.cell = {9.0f, 11.0f, 13.0f};
    fouprm.angdeg = {90, 90, 90};
    spcini();
    // the structure factors take the curves of the content in core
    carbonInCore(s);
    celcon.atnum[2] = 8;
    auto fill = [&](float b) {
        pktab.npk = 8;
        for (int i = 1; i <= 8; ++i) {
            const size_t u = static_cast<size_t>(i);
            const SfAtom& a = s.truth[u - 1];
            pktab.x[u] = static_cast<float>(a.site.x);
            pktab.y[u] = static_cast<float>(a.site.y);
            pktab.z[u] = static_cast<float>(a.site.z);
            pktab.height[u] = static_cast<float>(100 - i);
            pktab.occ[u] = 1.0f;
            pktab.code[u] = 101;
            pktab.b[u] = b;
        }
    };
    // the previous cycle: the atoms with their refined B
    fill(2.5f);
    ASSERT_EQ(putl15(8, 0), 0);
    ASSERT_EQ(sav15(), 0);
    // the new map's peaks at the same places, the overall B far below
    fill(9.0f);
    pktab.b[0] = 1.0f;
    std::vector<MapReflection> refl = workArrays(s);
    RecyclingStepWords words;
    words.subCycle = 5;
    words.state = 3;
    words.r = 0.1;
    words.atomCount = 8;
    words.set = 1;
    int stop = -1;
    rcstp2(5, refl, static_cast<int>(refl.size()), words, stop);
    ASSERT_EQ(stop, 0);
    EXPECT_LT(words.r, 0.02);
    for (int i = 1; i <= 8; ++i) EXPECT_NEAR(pktab.b[static_cast<size_t>(i)], 2.5, 0.05) << i;
}

}  // namespace
}  // namespace zix::phasing
