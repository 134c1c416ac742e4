// The recycling's steps on the atom list: species assignment, short
// contacts, carry-over from the previous cycle, the ghost count and the two
// steps around the structure factors.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "phasing/magic.h"
#include "phasing/recycling_steps.h"
#include "tests/phasing/carbon_structure.h"
#include "tests/phasing/group_of.h"

using zix::lists::PeakTable;

namespace zix::phasing {
namespace {

using zix::testing::groupOf;

SfSpecies speciesOf(int atnum, int ncell, double a0) {
    SfSpecies s;
    s.atnum = atnum;
    s.ncell = ncell;
    s.a = {a0, 0, 0, 0};
    s.b = {10, 0, 0, 0};
    return s;
}

// Carbon and oxygen (in that order) in a 10 A cubic P1 cell.
RecyclingStepInput stepInput(int carbons, int oxygens, const char* group = "p 1") {
    RecyclingStepInput in;
    in.sf.group = groupOf(group);
    in.sf.cell = {10, 10, 10, 90, 90, 90};
    in.sf.species = {speciesOf(6, carbons, 6.0), speciesOf(8, oxygens, 8.0)};
    in.weight = {6, 8};
    in.radius = {0.77, 0.66};
    in.symbol = {"C ", "O "};
    in.r = 0.3;
    return in;
}

void addPeak(PeakTable& t, double x, double y, double z, double height, int code, double occ = 1.0) {
    const size_t i = static_cast<size_t>(++t.npk);
    t.x[i] = static_cast<float>(x);
    t.y[i] = static_cast<float>(y);
    t.z[i] = static_cast<float>(z);
    t.height[i] = static_cast<float>(height);
    t.occ[i] = static_cast<float>(occ);
    t.code[i] = code;
    t.b[i] = 3.0f;
}

std::vector<int> codes(const PeakTable& t) {
    return std::vector<int>(t.code.begin() + 1, t.code.begin() + 1 + t.npk);
}

TEST(RecyclingSteps, SpeciesAssignmentByCountAndHeight) {
    struct Peak {
        double height;
        int code;
        double occ;
    };
    struct Case {
        const char* what;
        int carbons, oxygens;
        double r;
        std::vector<Peak> peaks;
        std::vector<int> expected;
    } cases[] = {
        {"heights decide",
         4, 2, 0.3,
         {{10, 101, 1}, {9.6, 101, 1}, {7.4, 101, 1}, {3.5, 201, 1}, {7.0, -101, 1}},
         {201, 201, 101, 201, -101}},
        {"wider bounds below R 0.2",
         4, 2, 0.15,
         {{10, 101, 1}, {9.6, 101, 1}, {7.4, 101, 1}, {3.5, 201, 1}, {7.0, -101, 1}},
         {201, 201, 101, 101, -101}},
        {"counts run out: later peaks keep their species",
         2, 2, 0.3,
         {{10, 101, 1}, {5.5, 201, 1}, {5.4, 201, 1}, {5.3, 201, 1}},
         {201, 101, 101, 201}},
        {"a peak too heavy for every count stops the assignment",
         1, 2, 0.3,
         {{10, 101, 1}, {7.5, 201, 2}, {5.0, 201, 1}},
         {201, 201, 201}},
    };
    for (const Case& c : cases) {
        RecyclingStepInput in = stepInput(c.carbons, c.oxygens);
        in.r = c.r;
        PeakTable t;
        for (const Peak& p : c.peaks) addPeak(t, 0.1 * t.npk, 0, 0, p.height, p.code, p.occ);
        spasgn(t, t.npk, in);
        EXPECT_EQ(codes(t), c.expected) << c.what;
    }
}

TEST(RecyclingSteps, ShortContactsRemoveTheLaterAtom) {
    RecyclingStepInput in = stepInput(10, 2);
    in.printLevel = 1;
    PeakTable t;
    addPeak(t, 0.10, 0.1, 0.1, 9, 101);
    addPeak(t, 0.15, 0.1, 0.1, 8, 101);  // 0.5 A from the first: 1.04 > 0.5
    addPeak(t, 0.30, 0.1, 0.1, 7, 101);  // 1.5 A from the second that is gone
    addPeak(t, 0.41, 0.1, 0.1, 6, 101);  // 1.1 A: 1.04 < 1.1, kept
    std::vector<std::string> lines;
    shrtct(t, in, lines);
    EXPECT_EQ(codes(t), (std::vector<int>{101, 0, 101, 101}));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_NE(lines[0].find("rejected"), std::string::npos) << lines[0];
    EXPECT_EQ(lines.back(), "   1)  101        2)    0        3)  101        4)  101");

    // an image by the inversion counts as well
    in = stepInput(10, 2, "p -1");
    PeakTable u;
    addPeak(u, 0.20, 0.3, 0.3, 9, 101);
    addPeak(u, -0.25, -0.3, -0.3, 8, 101);  // 0.5 A from the first's inverse
    lines.clear();
    shrtct(u, in, lines);
    EXPECT_EQ(codes(u), (std::vector<int>{101, 0}));
}

TEST(RecyclingSteps, PreviousAtomsCarryOverWithinDmin) {
    RecyclingStepInput in = stepInput(10, 2);
    PeakTable& old = in.previous;
    addPeak(old, 0.100, 0.1, 0.1, 9, 101);
    old.b[1] = 4.0f;
    addPeak(old, 0.500, 0.5, 0.5, 9, 201);
    old.b[2] = 5.0f;
    addPeak(old, 0.800, 0.8, 0.8, 9, 101);
    old.b[3] = 6.0f;
    PeakTable t;
    t.b[0] = 2.0f;                        // overall B
    addPeak(t, 0.155, 0.1, 0.1, 9, 101);  // 0.55 A from old 1, same species
    addPeak(t, 0.540, 0.5, 0.5, 9, 101);  // 0.40 A from old 2, oxygen then, carbon now
    addPeak(t, 0.865, 0.8, 0.8, 9, 101);  // 0.65 A from old 3: no match
    std::vector<std::string> lines;
    lstcmp(t, in, lines);
    EXPECT_FLOAT_EQ(t.x[1], 0.100f);
    EXPECT_FLOAT_EQ(t.b[1], 4.0f);
    EXPECT_FLOAT_EQ(t.x[2], 0.500f);
    EXPECT_FLOAT_EQ(t.b[2], (5.0f * 8 / 6 + 2.0f) / 2);
    EXPECT_FLOAT_EQ(t.x[3], 0.865f);
    EXPECT_FLOAT_EQ(t.b[3], 2.0f);
}

TEST(RecyclingSteps, GhostCount) {
    PeakTable t;
    addPeak(t, 0, 0, 0, 9, 101);
    addPeak(t, 0, 0, 0, 9, 0);
    addPeak(t, 0, 0, 0, 9, -201);
    int atoms = 5;
    std::vector<std::string> lines;
    EXPECT_EQ(ghstct(t, atoms, 2, lines), 2);
    EXPECT_EQ(atoms, 2);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "           3  ghost(s) rejected");
    PeakTable none;
    addPeak(none, 0, 0, 0, 9, 0);
    EXPECT_EQ(ghstct(none, atoms, 2, lines), 0);
    EXPECT_EQ(atoms, 2);  // kept when no entry has a species
}

// A P 21 21 21 structure of carbon atoms, its reflections, and its peaks:
// the atoms a little off, strongest first, then weak ghosts.
struct Trial {
    RecyclingStepInput in;
    std::vector<SfAtom> truth;
};

Trial carbonTrial(int natoms, int ghosts) {
    Trial tr;
    auto s = zix::testing::carbonStructure(natoms, 8, 1234, 2.5);
    tr.truth = s.truth;
    RecyclingStepInput& in = tr.in;
    in.sf = s.in;
    in.sf.atoms.clear();
    in.weight = {6};
    in.radius = {0.77};
    in.symbol = {"C "};
    PeakTable& t = in.table;
    for (int i = 0; i < natoms; ++i) {
        const SfAtom& a = tr.truth[static_cast<size_t>(i)];
        addPeak(t, a.site.x + 0.01, a.site.y - 0.008, a.site.z + 0.006, 100.0 - i, 101);
    }
    std::int32_t seed = 77;
    auto next = [&seed] {
        double r = 0;
        randu(seed, seed, r);
        return r;
    };
    for (int g = 0; g < ghosts; ++g) addPeak(t, next(), next(), next(), 20.0 - g, 101);
    t.b[0] = 2.5f;
    in.sf.overallB = 2.5;
    in.sf.atomCount = natoms + ghosts;
    in.sf.minimumAtoms = natoms;
    return tr;
}

TEST(RecyclingSteps, SecondPhaseDropsWeakGhostsAndRefines) {
    Trial tr = carbonTrial(10, 3);
    RecyclingStepInput& in = tr.in;
    in.mode = 9;
    in.sf.recyclingState = 1;
    in.sf.minimumAtoms = 13;  // the B test may remove none: the heights decide
    RecsfInput start = in.sf;
    for (int i = 1; i <= 10; ++i)
        start.atoms.push_back({{in.table.x[static_cast<size_t>(i)], in.table.y[static_cast<size_t>(i)],
                               in.table.z[static_cast<size_t>(i)]}, 1.0, 2.5, 1});
    const double r0 = recsfKernel(start).r;
    const RecyclingStepResult res = rcstp2Kernel(in);
    ASSERT_EQ(res.stop, 0);
    std::vector<int> expected(10, 101);
    expected.insert(expected.end(), {0, 0, 0});
    EXPECT_EQ(codes(res.table), expected);
    EXPECT_EQ(res.atomCount, 10);
    EXPECT_LT(res.sf.r, 0.5 * r0);
    for (int i = 1; i <= 13; ++i) EXPECT_EQ(res.table.occ[static_cast<size_t>(i)], 1.0f) << i;
    // the coordinates moved towards the atoms
    EXPECT_LT(std::abs(res.table.x[1] - tr.truth[0].site.x), 0.01);
}

TEST(RecyclingSteps, FirstPhaseWeighsPeaksAndPutsTheTableBack) {
    Trial tr = carbonTrial(10, 3);
    RecyclingStepInput& in = tr.in;
    in.mode = 2;
    in.printLevel = 3;
    // the ten atoms fill the content; the ghosts count by their height,
    // too little to stay atoms
    const RecyclingStepResult res = rcstp1Kernel(in);
    ASSERT_EQ(res.stop, 0);
    std::vector<int> expected(10, 101);
    expected.insert(expected.end(), {0, 0, 0});
    EXPECT_EQ(codes(res.table), expected);
    ASSERT_EQ(res.lines.size(), 4u);
    EXPECT_EQ(res.lines[0].substr(0, 21), " atom  11 rejected   ") << res.lines[0];
    EXPECT_EQ(res.atomCount, 10);
    for (int i = 1; i <= 13; ++i) EXPECT_EQ(res.table.occ[static_cast<size_t>(i)], 1.0f) << i;
    EXPECT_EQ(res.table.x[1], in.table.x[1]);  // no refinement in the first phase
    EXPECT_LT(res.sf.r, 0.25);
    EXPECT_NEAR(res.sf.scale * res.sf.k, 1.0, 1e-12);
    // with a known fragment on the first cycle the occupancies stay as they are
    in.fragmentAtoms = 5;
    const RecyclingStepResult frag = rcstp1Kernel(in);
    EXPECT_NE(frag.sf.r, res.sf.r);
}

TEST(RecyclingSteps, BreakStopsTheStep) {
    Trial tr = carbonTrial(6, 0);
    RecyclingStepInput& in = tr.in;
    in.mode = 9;
    in.sf.recyclingState = 2;
    in.sf.breakRequested = [] { return true; };
    EXPECT_EQ(rcstp2Kernel(in).stop, 1);
    EXPECT_EQ(rcstp1Kernel(in).stop, 1);
}

}  // namespace
}  // namespace zix::phasing
