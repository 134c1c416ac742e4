#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "tests/phasing/interp_fixture.h"

namespace zix::testing {
namespace {

constexpr std::array<double, 6> kCell{10.0, 11.0, 12.0, 90.0, 90.0, 90.0};

// Toluene: a six-ring with a methyl group, lying across the cell edge at x = 1.
InterpInput splitToluene() {
    auto ring = ringCartesian(6, 1.39, 9.8, 5.5, 6.0);
    const auto& c1 = ring[0];
    const double ux = (c1[0] - 9.8), uy = (c1[1] - 5.5), len = std::hypot(ux, uy);
    ring.push_back({c1[0] + 1.51 * ux / len, c1[1] + 1.51 * uy / len, 6.0});
    std::vector<Vec3> xs;
    for (const auto& c : ring) {
        Vec3 f = frac(kCell, c[0], c[1], c[2]);
        f[0] -= std::floor(f[0]);
        xs.push_back(f);
    }
    InterpInput in;
    in.mode = 2;
    in.print = 1;
    in.cell = kCell;
    in.group = groupOf("p 1");
    in.species = {species("h", 8), species("c", 7)};
    in.peaks = peaksAt(xs, {});
    in.captureListing = true;
    return in;
}

// A five-atom chain C-C-C-C-O in the plane, as Cartesian coordinates.
std::vector<std::array<double, 3>> chain(double x0, double y0, double z0) {
    std::vector<std::array<double, 3>> out;
    for (int k = 0; k < 5; ++k) out.push_back({x0 + 1.25 * k, y0 + (k % 2 == 0 ? 0.0 : 0.85), z0});
    return out;
}

// Two chains related by the 21 screw axis of P 21/c, the second given at a
// far image of itself; peaks in height order, the chains interleaved.
InterpInput screwPair(Vec3& firstCentre) {
    const std::array<double, 6> cell{20.0, 12.0, 16.0, 90.0, 100.0, 90.0};
    InterpInput in;
    in.mode = 2;
    in.print = 0;
    in.cell = cell;
    in.group = groupOf("p 21/c");
    in.species = {species("h", 40), species("c", 32), species("o", 8)};
    std::vector<Vec3> a, b;
    // Orthogonal coordinates into a monoclinic cell: x along a, y along b, z in the ac plane.
    const double beta = 100.0 * M_PI / 180.0;
    auto toFrac = [&](const std::array<double, 3>& c) {
        const double fz = c[2] / (cell[2] * std::sin(beta));
        const double fx = (c[0] - fz * cell[2] * std::cos(beta)) / cell[0];
        return Vec3{fx, c[1] / cell[1], fz};
    };
    for (const auto& c : chain(1.0, 1.0, 2.0)) a.push_back(toFrac(c));
    for (const auto& c : chain(9.0, 3.0, 5.0)) b.push_back(toFrac(c));
    // Give the second chain as its image through -x, 1/2 + y, 1/2 - z and two cells along a.
    for (Vec3& x : b) x = {-x[0] + 2.0, 0.5 + x[1], 0.5 - x[2]};
    firstCentre = {0, 0, 0};
    for (const Vec3& x : a)
        for (size_t k = 0; k < 3; ++k) firstCentre[k] += x[k] / a.size();
    std::vector<Vec3> xs;
    std::vector<double> hs;
    for (size_t k = 0; k < 5; ++k) {
        xs.push_back(a[k]);
        hs.push_back(k == 4 ? 130.0 : 100.0 - k);
        xs.push_back(b[k]);
        hs.push_back(k == 4 ? 129.0 : 99.5 - k);
    }
    // The oxygens (highest) first.
    std::vector<size_t> order(xs.size());
    for (size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::stable_sort(order.begin(), order.end(), [&](size_t p, size_t q) { return hs[p] > hs[q]; });
    std::vector<Vec3> xo;
    std::vector<double> ho;
    for (size_t k : order) {
        xo.push_back(xs[k]);
        ho.push_back(hs[k]);
    }
    in.peaks = peaksAt(xo, ho);
    in.captureListing = true;
    return in;
}

TEST(PeakInterpretation, MoleculeAcrossTheCellEdgeComesOutWholeWithItsRing) {
    const InterpInput in = splitToluene();
    const InterpResult r = phasing::interpret(in);
    ASSERT_EQ(r.status, 0) << r.message;
    ASSERT_EQ(r.fragments, 1);
    EXPECT_EQ(r.fragmentSizes, std::vector<int>{7});
    ASSERT_EQ(r.rings.size(), 1u);
    EXPECT_EQ(r.rings[0], (std::vector<int>{1, 2, 3, 4, 5, 6}));
    for (int c : r.codes) EXPECT_EQ(c, 101);
    // Every bond now joins the peaks as they stand: the ring and the methyl group.
    ASSERT_EQ(r.bonds.size(), 7u);
    for (const auto& b : r.bonds) {
        const double d = distance(kCell, r.x[static_cast<size_t>(b.first) - 1], r.x[static_cast<size_t>(b.second) - 1]);
        EXPECT_NEAR(d, b.first == 1 && b.second == 7 ? 1.51 : 1.39, 0.01) << b.first << "-" << b.second;
    }
    const std::string text = joined(r);
    EXPECT_NE(text.find(" fragment number   1 ,    7 peaks included"), std::string::npos) << text;
    EXPECT_NE(text.find(" ring       * "), std::string::npos) << text;
    EXPECT_EQ(text.find("polimeric"), std::string::npos) << text;
}

TEST(PeakInterpretation, SecondMoleculeMovesByTheSymmetryThatBringsItNearest) {
    Vec3 centreA{};
    const InterpInput in = screwPair(centreA);
    const InterpResult r = phasing::interpret(in);
    ASSERT_EQ(r.status, 0) << r.message;
    ASSERT_EQ(r.fragments, 2);
    EXPECT_EQ(r.fragmentSizes, (std::vector<int>{5, 5}));
    // Centres of the two fragments as they came out.
    std::array<Vec3, 2> centre{};
    for (size_t i = 0; i < r.x.size(); ++i) {
        const int f = r.codes[i] % 100;
        ASSERT_TRUE(f == 1 || f == 2) << r.codes[i];
        for (size_t k = 0; k < 3; ++k) centre[static_cast<size_t>(f) - 1][k] += r.x[i][k] / 5.0;
    }
    // No symmetry image of the second centre lies nearer to the first.
    const phasing::NeighbourFrame frame = phasing::neighbourFrame(in.cell, in.group);
    double best = 1e9;
    for (int s = 1; s <= frame.passes; ++s)
        for (const auto& op : frame.ops)
            for (int dx = -3; dx <= 3; ++dx)
                for (int dy = -3; dy <= 3; ++dy)
                    for (int dz = -3; dz <= 3; ++dz) {
                        const Vec3 v = crystal::rowmv3(op.r, centre[1]);
                        const double sg = s == 1 ? 1.0 : -1.0;
                        const Vec3 im{sg * (v[0] + op.t[0]) + dx, sg * (v[1] + op.t[1]) + dy, sg * (v[2] + op.t[2]) + dz};
                        best = std::min(best, distance(in.cell, centre[0], im));
                    }
    EXPECT_NEAR(distance(in.cell, centre[0], centre[1]), best, 1e-6);
    EXPECT_LT(best, 6.0);
    // Each chain is whole.
    for (const auto& b : r.bonds)
        EXPECT_LT(distance(in.cell, r.x[static_cast<size_t>(b.first) - 1], r.x[static_cast<size_t>(b.second) - 1]), 1.7);
    EXPECT_EQ(r.bonds.size(), 8u);
}

// A chain without rings grows from its first peak: each bonded peak moves to
// the image nearest to the peak it was reached from.
TEST(PeakInterpretation, ChainAcrossTheCellEdgesIsJoinedBondByBond) {
    std::vector<Vec3> xs;
    for (const auto& c : chain(8.2, 10.5, 11.6)) {
        Vec3 f = frac(kCell, c[0], c[1], c[2] + 0.6 * (c[0] - 8.2));
        for (double& x : f) x -= std::floor(x);
        xs.push_back(f);
    }
    InterpInput in;
    in.mode = 2;
    in.cell = kCell;
    in.group = groupOf("p 1");
    in.species = {species("h", 10), species("c", 4), species("o", 1)};
    in.peaks = peaksAt(xs, {90, 89, 88, 87, 120});
    in.captureListing = true;
    const InterpResult r = phasing::interpret(in);
    ASSERT_EQ(r.status, 0) << r.message;
    ASSERT_EQ(r.fragments, 1);
    ASSERT_EQ(r.bonds.size(), 4u);
    for (const auto& b : r.bonds)
        EXPECT_NEAR(distance(kCell, r.x[static_cast<size_t>(b.first) - 1], r.x[static_cast<size_t>(b.second) - 1]), 1.687, 0.01);
    EXPECT_TRUE(r.rings[0].empty());
}

// The model window's connectivity: every atom fixed, its bonds handed in.
// Nothing moves and the bonds come back merged with the ones found.
TEST(PeakInterpretation, FixedAtomsStayAndKeepTheirBonds) {
    InterpInput in = splitToluene();
    for (auto& p : in.peaks) {
        if (p.x[0] < 0.5) p.x[0] += 1.0;  // the model's own contiguous coordinates
        p.code = 200;
    }
    in.mode = 5;
    in.fixed.assign(in.peaks.size(), 1);
    in.connectivity = true;
    in.conn = {{1, 2, 1}, {2, 3, 1}, {3, 4, 1}, {4, 5, 1}, {5, 6, 1}, {1, 6, 1}, {1, 7, 1}, {3, 7, -1}};
    const InterpResult r = phasing::interpret(in);
    ASSERT_EQ(r.status, 0) << r.message;
    EXPECT_EQ(r.fixed, in.fixed);
    // (The structure as a whole comes back by one cell along a: its mean x was above 1.)
    for (size_t i = 0; i < in.peaks.size(); ++i)
        for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(r.x[i][k] + (k == 0 ? 1.0 : 0.0), in.peaks[i].x[k], 1e-12) << i;
    EXPECT_EQ(r.fragments, 1);
    for (int c : r.codes) EXPECT_EQ(c, 101);
    // The seven bonds found, and the suppressed pair of the list merged in.
    ASSERT_EQ(r.bonds.size(), 8u);
    EXPECT_EQ(std::count_if(r.bonds.begin(), r.bonds.end(), [](const crystal::BondTriple& b) { return b.code == -1; }), 1);
}

// A zigzag chain along a whose period is one cell edge: the ring of its
// link table closes only through the lattice translation.
TEST(PeakInterpretation, ChainClosingThroughALatticeTranslationIsPolymeric) {
    const std::array<double, 6> cell{5.0, 10.0, 10.0, 90.0, 90.0, 90.0};
    std::vector<Vec3> xs;
    for (int k = 0; k < 4; ++k) xs.push_back({0.25 * k + 0.05, 0.3 + (k % 2) * 0.09, 0.5});
    InterpInput in;
    in.mode = 2;
    in.print = 1;
    in.cell = cell;
    in.group = groupOf("p 1");
    in.species = {species("c", 4)};
    in.peaks = peaksAt(xs, {});
    in.captureListing = true;
    const InterpResult r = phasing::interpret(in);
    ASSERT_EQ(r.status, 0) << r.message;
    ASSERT_EQ(r.fragments, 1);
    EXPECT_EQ(r.fragmentSizes, std::vector<int>{4});
    ASSERT_EQ(r.polymericPairs.size(), 1u);
    const std::string text = joined(r);
    EXPECT_NE(text.find(" interpretation finds a polimeric structure through bond(s) "), std::string::npos) << text;
}

TEST(PeakInterpretation, RingWithinOneCopyIsNotPolymeric) {
    const InterpResult r = phasing::interpret(splitToluene());
    ASSERT_EQ(r.status, 0);
    EXPECT_TRUE(r.polymericPairs.empty());
}

// Bromobenzene in P1: the height break after the bromine peak makes it a
// group of its own.
struct HeavyCase {
    const char* name;
    double brHeight;
    std::vector<InterpResult::Group> groups;
    int brCode;  // result code of the bromine peak
};

class HeavyAtomGroups : public ::testing::TestWithParam<HeavyCase> {};

TEST_P(HeavyAtomGroups, HeightBreaksMakeTheGroups) {
    const HeavyCase& c = GetParam();
    auto ring = ringCartesian(6, 1.39, 5.0, 5.5, 6.0);
    std::vector<Vec3> xs;
    const auto& c1 = ring[0];
    xs.push_back(frac(kCell, c1[0] + 1.89, c1[1], c1[2]));
    for (const auto& p : ring) xs.push_back(frac(kCell, p[0], p[1], p[2]));
    InterpInput in;
    in.mode = 2;
    in.print = 3;
    in.cell = kCell;
    in.group = groupOf("p 1");
    in.species = {species("h", 5), species("c", 6), species("br", 1)};
    std::vector<double> hs{c.brHeight, 100, 99, 98, 97, 96, 95};
    in.peaks = peaksAt(xs, hs);
    in.captureListing = true;
    const InterpResult r = phasing::interpret(in);
    ASSERT_EQ(r.status, 0) << r.message;
    ASSERT_EQ(r.groups.size(), c.groups.size()) << joined(r);
    for (size_t g = 0; g < c.groups.size(); ++g) {
        EXPECT_EQ(r.groups[g].firstPeak, c.groups[g].firstPeak) << g;
        EXPECT_EQ(r.groups[g].lastPeak, c.groups[g].lastPeak) << g;
        EXPECT_EQ(r.groups[g].kind, c.groups[g].kind) << g;
        EXPECT_EQ(r.groups[g].lastType, c.groups[g].lastType) << g;
    }
    EXPECT_EQ(r.fragments, 1);
    EXPECT_EQ(r.codes[0], c.brCode);
    for (size_t i = 1; i < r.codes.size(); ++i) EXPECT_EQ(r.codes[i], 201);
    const std::string text = joined(r);
    EXPECT_NE(text.find(" Tentative of peak labelling in terms of atomic species"), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HeavyAtomGroups,
    ::testing::Values(
        // 350 / 100 is above the threshold 0.222 x 35/6 + 1.167: a clear break.
        // The bromine peak is type 1, the carbon peaks type 2.
        HeavyCase{"clearBreak", 350.0, {{1, 1, 1, 1}, {2, 7, 2, 2}}, 101},
        // 150 / 100 is not: the bromine peak stands in a group of any
        // species down to carbon, and is labelled as its lightest type.
        HeavyCase{"noBreak", 150.0, {{1, 1, 3, 2}, {2, 7, 2, 2}}, 201}),
    [](const auto& info) { return std::string(info.param.name); });

// Benzene on an inversion centre of P-1: half of its peaks are given, the
// other half are their images through the centre.
TEST(PeakInterpretation, MoleculeOnAnInversionCentreIsOneFragmentOfItsHalf) {
    const std::array<double, 6> cell{7.0, 8.0, 9.0, 90.0, 90.0, 90.0};
    std::vector<Vec3> xs;
    const auto ring = ringCartesian(6, 1.39, 0.0, 0.0, 0.0);
    for (int k = 0; k < 3; ++k) xs.push_back(frac(cell, ring[static_cast<size_t>(k)][0], ring[static_cast<size_t>(k)][1], 0.0));
    xs[1][0] += 1.0;  // one of them a cell away
    InterpInput in;
    in.mode = 2;
    in.print = 1;
    in.cell = cell;
    in.group = groupOf("p -1");
    in.species = {species("h", 12), species("c", 6)};
    in.peaks = peaksAt(xs, {});
    in.captureListing = true;
    const InterpResult r = phasing::interpret(in);
    ASSERT_EQ(r.status, 0) << r.message;
    EXPECT_EQ(r.fragments, 1);
    EXPECT_EQ(r.fragmentSizes, std::vector<int>{3});
    for (int c : r.codes) EXPECT_EQ(c, 101) << joined(r);
    // The half molecule is contiguous: 1-2 and 2-3 bonded as they stand.
    EXPECT_NEAR(distance(cell, r.x[0], r.x[1]), 1.39, 0.01);
    EXPECT_NEAR(distance(cell, r.x[1], r.x[2]), 1.39, 0.01);
}

}  // namespace
}  // namespace zix::testing

namespace zix::testing {
namespace {

// Failures end the interpretation with an error status and their message;
// nothing is written back and the run goes on.
struct FailureCase {
    const char* name;
    InterpInput (*make)();
    const char* message;
};

InterpInput tenSpecies() {
    InterpInput in;
    in.mode = 4;
    in.cell = {20.0, 20.0, 20.0, 90.0, 90.0, 90.0};
    in.group = groupOf("p 1");
    const char* syms[] = {"h", "c", "n", "o", "f", "p", "s", "cl", "br", "ru"};
    std::vector<Vec3> xs;
    for (int k = 0; k < 10; ++k) {
        in.species.push_back(species(syms[k], 1));
        xs.push_back({0.1 * k, 0.05, 0.05});
    }
    in.peaks = peaksAt(xs, {});
    for (int k = 0; k < 10; ++k) {
        in.peaks[static_cast<size_t>(k)].code = 100 * (k + 1);
        in.peaks[static_cast<size_t>(k)].height = k == 0 ? 1.0 : 10.0 * in.species[static_cast<size_t>(k)].atnum;
    }
    in.captureListing = true;
    return in;
}

InterpInput hundredPairs() {
    InterpInput in;
    in.mode = 2;
    in.cell = {60.0, 60.0, 60.0, 90.0, 90.0, 90.0};
    in.group = groupOf("p 1");
    in.species = {species("c", 200)};
    std::vector<Vec3> xs;
    for (int k = 0; k < 100; ++k) {
        const Vec3 c{0.1 * (k % 10) + 0.02, 0.1 * (k / 10) + 0.02, 0.5};
        xs.push_back(c);
        xs.push_back({c[0] + 1.5 / 60.0, c[1], c[2]});
    }
    in.peaks = peaksAt(xs, std::vector<double>(200, 100.0));
    in.captureListing = true;
    return in;
}

class InterpretationFailures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(InterpretationFailures, EndWithAnErrorStatusAndTheirMessage) {
    const FailureCase& c = GetParam();
    const InterpResult r = phasing::interpret(c.make());
    EXPECT_EQ(r.status, -1);
    EXPECT_NE(r.message.find(c.message), std::string::npos) << r.message;
    EXPECT_TRUE(r.codes.empty());
    EXPECT_TRUE(r.bonds.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Capacities, InterpretationFailures,
    ::testing::Values(FailureCase{"moreThanNineGroups", tenSpecies, "more than 9 groups"},
                      FailureCase{"moreThan99Fragments", hundredPairs, "99 fragments"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PeakInterpretation, TwoPeaksOrFewerCarryTheirSpeciesOnly) {
    InterpInput in;
    in.mode = 2;
    in.cell = kCell;
    in.group = groupOf("p 1");
    in.species = {species("h", 4), species("c", 2), species("o", 1)};
    in.peaks = peaksAt({{0.1, 0.1, 0.1}, {0.2, 0.1, 0.1}}, {});
    in.captureListing = true;
    const InterpResult r = phasing::interpret(in);
    ASSERT_EQ(r.status, 0);
    // 100 x the type of the lightest species above hydrogen (carbon, type 2).
    EXPECT_EQ(r.codes, (std::vector<int>{200, 200}));
    EXPECT_FALSE(r.bondsReplaced);
    EXPECT_EQ(r.fragments, 0);
}

}  // namespace
}  // namespace zix::testing

namespace zix::testing {
namespace {

// Modes 4 and 5 check the oxygens: one with three bonds becomes carbon, and
// while fewer oxygens than expected are found a carbon with one short bond
// becomes oxygen.
InterpInput knownSpecies(const std::vector<std::array<double, 3>>& cart, const std::vector<int>& codes, double oxygens) {
    InterpInput in;
    in.mode = 4;
    in.print = 2;
    in.cell = kCell;
    in.group = groupOf("p 1");
    in.species = {species("c", 8), species("o", oxygens)};
    std::vector<Vec3> xs;
    for (const auto& c : cart) xs.push_back(frac(kCell, c[0], c[1], c[2]));
    in.peaks = peaksAt(xs, {});
    for (size_t k = 0; k < codes.size(); ++k) in.peaks[k].code = codes[k];
    in.captureListing = true;
    return in;
}

TEST(PeakInterpretation, OxygenWithThreeBondsBecomesCarbon) {
    // O at the centre of three carbons 1.45 A away at tetrahedral angles.
    const double s = 1.45 / std::sqrt(3.0);
    const InterpInput in = knownSpecies({{5, 5, 5}, {5 + s, 5 + s, 5 + s}, {5 - s, 5 - s, 5 + s}, {5 - s, 5 + s, 5 - s}},
                                        {200, 100, 100, 100}, 1);
    const InterpResult r = phasing::interpret(in);
    ASSERT_EQ(r.status, 0) << r.message;
    ASSERT_EQ(r.fragments, 1);
    EXPECT_EQ(r.codes[0], 201);         // carbon is type 2 (oxygen type 1)
    EXPECT_EQ(r.speciesCodes[0], 101);  // carbon is cell-content species 1
    EXPECT_NE(joined(r).find(" Warning!! Atom o(  1). An oxigen is bonded to more than two atoms "), std::string::npos)
        << joined(r);
}

TEST(PeakInterpretation, CarbonWithOneShortBondBecomesOxygenWhileOxygensAreMissing) {
    // O1-C2-C3-C4=C5 in a zigzag; the last bond 1.22 A.
    const std::vector<std::array<double, 3>> cart{
        {3.0, 5.0, 5.0}, {4.24, 5.72, 5.0}, {5.56, 5.0, 5.0}, {6.88, 5.72, 5.0}, {7.93, 5.10, 5.0}};
    for (double expected : {2.0, 1.0}) {
        const InterpResult r = phasing::interpret(knownSpecies(cart, {200, 100, 100, 100, 100}, expected));
        ASSERT_EQ(r.status, 0) << r.message;
        ASSERT_EQ(r.fragments, 1) << joined(r);
        // With one oxygen expected and one found, nothing changes.
        EXPECT_EQ(r.speciesCodes[4], expected == 2.0 ? 201 : 100) << expected;
        EXPECT_EQ(r.codes[4], expected == 2.0 ? 101 : 201) << expected;
        for (size_t k = 1; k < 4; ++k) EXPECT_EQ(r.speciesCodes[k], 100);
    }
}

}  // namespace
}  // namespace zix::testing

namespace zix::testing {
namespace {

// 480 peaks in 80 chains of six: the fragment centres of the expansion are
// searched beside the peaks, however many peaks there are.
TEST(PeakInterpretation, ManyPeaksAndFragmentsExpand) {
    InterpInput in;
    in.mode = 2;
    in.cell = {100.0, 80.0, 20.0, 90.0, 90.0, 90.0};
    in.group = groupOf("p 1");
    in.species = {species("c", 480)};
    std::vector<Vec3> xs;
    for (int c = 0; c < 80; ++c)
        for (int k = 0; k < 6; ++k)
            xs.push_back(frac(in.cell, 1.0 + 10.0 * (c % 10) + 1.25 * k, 2.0 + 10.0 * (c / 10) + (k % 2) * 0.85, 10.0));
    in.peaks = peaksAt(xs, std::vector<double>(xs.size(), 100.0));
    in.captureListing = true;
    const InterpResult r = phasing::interpret(in);
    ASSERT_EQ(r.status, 0) << r.message;
    EXPECT_EQ(r.fragments, 80);
    EXPECT_EQ(r.bonds.size(), 400u);
}

}  // namespace
}  // namespace zix::testing
