// Bond angles and fragment building on small peak sets in a large P 1 cell.
#include "phasing/frgbld.h"

#include <gtest/gtest.h>

#include "control/blocks.h"
#include "platform/units.h"
#include "tests/common/listing.h"
#include "tests/common/scratch.h"

#include <cmath>
#include <sstream>
#include <string>

using zix::control::resetAllBlocks;
using zix::platform::closeUnit;


namespace zix::phasing {
namespace {

constexpr double kEdge = 40.0;  // cubic P 1 cell: no image comes near

// Peaks given in Angstrom; every neighbour between dmin and dmax is an
// accepted bond. One group of the given angle kind.
struct Fixture {
    NeighbourFrame frame;
    std::vector<Vec3> peaks;
    NeighbourTable table;
    FragmentWork work;

    Fixture(const std::vector<Vec3>& cart, const std::vector<double>& heights, int kind = 2, double dmin = 1.0,
            double dmax = 1.65) {
        frame.g = cellMetricTensor({kEdge, kEdge, kEdge, 90.0, 90.0, 90.0});
        frame.ops = {SymmetryOperator{}};
        for (const Vec3& c : cart) peaks.push_back({0.3 + c[0] / kEdge, 0.3 + c[1] / kEdge, 0.3 + c[2] / kEdge});
        NeighbourSearch s;
        s.frame = &frame;
        s.peaks = peaks;
        s.dmin2 = dmin * dmin;
        s.dmax2 = dmax * dmax;
        table = neighbourTable(s);
        const size_t n = peaks.size();
        work.g = frame.g;
        work.table = &table;
        work.accepted.resize(n);
        work.inconsistent.resize(n);
        for (size_t i = 0; i < n; ++i) {
            work.accepted[i].open = true;
            for (size_t k = 0; k < table.blocks[i].size(); ++k) {
                const NeighbourEntry& e = table.blocks[i][k];
                if (e.dist >= dmin && e.dist <= dmax)
                    work.accepted[i].bonds.push_back({static_cast<int>(k) + 1, e.code, {}});
            }
        }
        work.group.assign(n, 1);
        work.groupKind = {kind};
        for (size_t i = 0; i < n; ++i) work.relHeight.push_back(heights[i] / heights[0]);
        work.heavyLimit = 1;
        work.heavyTypes = 0;
        work.types = 1;
        work.fixed.assign(n, 0);
        work.result.assign(n, 100);
    }
    FragmentResult build() {
        bndang(work);
        return frgbld(work);
    }
};

// A point at distance r and angle t (degrees) in the x-y plane.
Vec3 polar(double r, double t, const Vec3& from = {0, 0, 0}) {
    const double a = t * std::acos(-1.0) / 180.0;
    return {from[0] + r * std::cos(a), from[1] + r * std::sin(a), from[2]};
}

std::vector<double> falling(size_t n) {
    std::vector<double> h;
    for (size_t k = 0; k < n; ++k) h.push_back(100.0 - 5.0 * static_cast<double>(k));
    return h;
}

TEST(BondAngles, EveryPairOfBondsAtAPeak) {
    // Peak 1 with three bonds at 0, 110 and 230 degrees in a plane.
    Fixture fx({{0, 0, 0}, polar(1.5, 0), polar(1.4, 110), polar(1.45, 230)}, falling(4));
    EXPECT_EQ(bndang(fx.work), 1);
    const auto& bonds = fx.work.accepted[0].bonds;
    ASSERT_EQ(bonds.size(), 3u);
    ASSERT_EQ(bonds[0].angles.size(), 2u);
    EXPECT_EQ(nbpeak(bonds[0].angles[0].code), 3);
    EXPECT_NEAR(bonds[0].angles[0].degrees, 110.0, 1e-6);
    EXPECT_EQ(bonds[0].angles[0].angle, static_cast<int>(bonds[0].angles[0].degrees));
    EXPECT_NEAR(bonds[0].angles[1].degrees, 130.0, 1e-6);  // 230 degrees the other way round
    EXPECT_NEAR(bonds[1].angles[1].degrees, 120.0, 1e-6);
    EXPECT_TRUE(fx.work.accepted[1].bonds[0].angles.empty());  // one bond: no angle
}

TEST(BondAngles, Listing) {
    Fixture fx({{0, 0, 0}, polar(1.5, 0), polar(1.4, 110), polar(1.45, 230)}, falling(4));
    bndang(fx.work);
    auto listed = [&](int level) {
        resetAllBlocks();
        zix::testing::ScratchDir dir("zixang_");
        EXPECT_TRUE(zix::testing::openListing(dir.file("l.out")));
        printBondAngles(fx.work, level);
        std::string text = zix::testing::readListing(dir.file("l.out"));
        closeUnit(6);
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string l; std::getline(in, l);) {
            while (!l.empty() && l.back() == ' ') l.pop_back();
            lines.push_back(l);
        }
        return lines;
    };
    // Each angle once (second neighbour not lower than the first), two per line.
    const std::vector<std::string> want = {"",
                                           "  bond angles in this interpretation",
                                           "",
                                           " (  2(  1) -   1 -   3(  1)) 110.0     (  2(  1) -   1 -   4(  1)) 130.0",
                                           " (  3(  1) -   1 -   4(  1)) 120.0"};
    EXPECT_EQ(listed(2), want);
    EXPECT_TRUE(listed(1).empty());
    // No peak with two bonds: a line that says so above print level 1.
    fx.work.accepted[0].bonds.resize(1);
    bndang(fx.work);
    EXPECT_EQ(listed(2), (std::vector<std::string>{"", "  no bond angles in this interpretation", ""}));
    EXPECT_TRUE(listed(1).empty());
}

TEST(BondAngles, AngleKindsAndTheirLimits) {
    Fixture fx({{0, 0, 0}, polar(1.5, 0)}, falling(2));
    struct Case {
        int kind, angle, want;
    };
    const Case cases[] = {{1, 55, 2}, {1, 54, -1}, {1, 180, 2}, {2, 85, 2}, {2, 84, -1}, {2, 145, 2},
                          {2, 146, -1}, {3, 60, 2}, {0, 100, 0}, {4, 100, 0}};
    for (const Case& c : cases) {
        fx.work.groupKind = {c.kind};
        EXPECT_EQ(angok(fx.work, 1, 2, 2, c.angle), c.want) << c.kind << " " << c.angle;
    }
    EXPECT_NE(angleKindError(fx.work, 1, 2, 3).find("angle kind 4"), std::string::npos);
}

TEST(FragmentBuilding, TwoMoleculesTwoFragmentsTheLargestFirst) {
    // A three-peak chain with the highest peak, and far from it a
    // five-membered ring of lower peaks.
    std::vector<Vec3> p = {{0, 0, 0}, polar(1.5, 0), polar(1.5, 115)};
    const Vec3 ring = {10, 10, 10};
    for (int k = 0; k < 5; ++k) p.push_back(polar(1.3, 72.0 * k, ring));  // sides of 1.53 A
    Fixture fx(p, falling(p.size()));
    const FragmentResult r = fx.build();
    ASSERT_EQ(r.status.status, 0) << r.status.message;
    EXPECT_EQ(r.count, 2);
    ASSERT_EQ(r.size.size(), 2u);
    EXPECT_EQ(r.size[0], 5);  // the ring, the larger, became fragment 1
    EXPECT_EQ(r.size[1], 3);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(r.state[static_cast<size_t>(k)], 302) << k;
    for (int k = 3; k < 8; ++k) EXPECT_EQ(r.state[static_cast<size_t>(k)], 301) << k;
    double sq = 0.0;
    for (int k = 3; k < 8; ++k) sq += fx.work.relHeight[static_cast<size_t>(k)] * fx.work.relHeight[static_cast<size_t>(k)];
    EXPECT_NEAR(r.heightSquares[0], sq, 1e-12);
}

TEST(FragmentBuilding, ACandidateOutsideTheAngleRangeIsRejectedByTheReference) {
    // At peak 1 the bond to peak 3 makes 70 degrees with the reference bond
    // to peak 2: outside 85..145.
    Fixture fx({{0, 0, 0}, polar(1.5, 0), polar(1.5, 70)}, falling(3));
    const FragmentResult r = fx.build();
    ASSERT_EQ(r.status.status, 0);
    EXPECT_EQ(r.state, (std::vector<int>{301, 301, -(100 * 2 + 1)}));
    EXPECT_EQ(r.count, 1);
    // With the wide range of kind 1 it is accepted.
    fx.work.groupKind = {1};
    EXPECT_EQ(fx.build().state, (std::vector<int>{301, 301, 301}));
}

TEST(FragmentBuilding, OfTwoIncompatibleCandidatesTheHigherScoreStays) {
    // Peaks 3 and 4 both fit the reference bond (105 and 140 degrees) but
    // make 35 degrees with each other; 3 is the higher.
    Fixture fx({{0, 0, 0}, polar(1.5, 0), polar(1.5, 105), polar(1.5, 140)}, falling(4));
    FragmentResult r = fx.build();
    EXPECT_EQ(r.state, (std::vector<int>{301, 301, 301, -(100 * 3 + 1)}));
    // Made higher, 4 wins and rejects 3.
    fx.work.relHeight[3] = 0.99;
    r = fx.build();
    EXPECT_EQ(r.state, (std::vector<int>{301, 301, -(100 * 4 + 1), 301}));
}

TEST(FragmentBuilding, APeakBondedOnlyToARejectedPeakIsDroppedUnlessHeavyOrFixed) {
    // 3 is rejected at peak 1 (70 degrees); 4 hangs on 3 alone.
    const std::vector<Vec3> p = {{0, 0, 0}, polar(1.5, 0), polar(1.5, 70), polar(1.5, 70, polar(1.5, 70))};
    Fixture fx(p, falling(4));
    ASSERT_GT(std::sqrt(std::pow(p[3][0], 2) + std::pow(p[3][1], 2)), 1.65);
    FragmentResult r = fx.build();
    EXPECT_EQ(r.state[2], -201);
    EXPECT_EQ(r.state[3], 0);
    EXPECT_EQ(r.count, 1);
    fx.work.fixed[3] = 1;
    r = fx.build();
    EXPECT_EQ(r.state[3], 302);  // its own fragment, kept as a fixed atom
    EXPECT_EQ(r.count, 2);
    fx.work.fixed[3] = 0;
    fx.work.heavyLimit = 4;
    r = fx.build();
    EXPECT_EQ(r.state[3], 302);
}

TEST(FragmentBuilding, FragmentsThatMeetThroughABondMerge) {
    // Peak 1 is a heavy peak whose list holds no bond (fragment 1 alone);
    // peak 2 seeds fragment 2 and brings in peak 3, whose list bonds it to
    // both 1 and 2: when 3 is processed fragment 2 joins fragment 1.
    Fixture fx({{0, 0, 0}, {3, 0, 0}, {1.5, 0.8, 0}}, falling(3), 2, 1.0, 1.8);
    fx.work.accepted[0].bonds.clear();
    ASSERT_EQ(fx.work.accepted[2].bonds.size(), 2u);
    const FragmentResult r = fx.build();
    ASSERT_EQ(r.status.status, 0);
    EXPECT_EQ(r.state, (std::vector<int>{301, 301, 301}));
    EXPECT_EQ(r.count, 1);
}

TEST(FragmentBuilding, InconsistentPeaksAreRejectedByTheAcceptedOne) {
    // Peak 3 lies 0.5 A from peak 2: the interpretation lists them as
    // inconsistent. Peak 2, accepted first, rejects 3, which then carries
    // its fragment.
    Fixture fx({{0, 0, 0}, polar(1.5, 0), polar(1.5, 0, {0, 0.5, 0}), polar(1.5, 120)}, falling(4));
    fx.work.inconsistent[1] = {3};
    fx.work.inconsistent[2] = {2};
    const FragmentResult r = fx.build();
    ASSERT_EQ(r.status.status, 0);
    EXPECT_EQ(r.state[0], 301);
    EXPECT_EQ(r.state[1], 301);
    EXPECT_LT(r.state[2], 0);
    EXPECT_EQ(frgno(r.state[2]), 1);
    EXPECT_EQ(r.state[3], 301);
}

TEST(FragmentBuilding, PeaksWithoutSpeciesOrListAreNotBuilt) {
    Fixture fx({{0, 0, 0}, polar(1.5, 0), polar(1.5, 120)}, falling(3));
    fx.work.result[2] = -99999;
    fx.work.accepted[2].open = false;
    fx.work.accepted[0].bonds.pop_back();
    const FragmentResult r = fx.build();
    EXPECT_EQ(r.state[0], 301);
    EXPECT_EQ(r.state[1], 301);
    EXPECT_EQ(r.state[2], -101);
}

TEST(FragmentBuilding, CapacitiesAndBadKindsAreErrors) {
    {
        // More than 30 competing neighbours at one peak.
        std::vector<Vec3> p = {{0, 0, 0}, {1.5, 0, 0}};
        for (int k = 0; k < 32; ++k) {
            const double t = (100.0 + 2.5 * k) * std::acos(-1.0) / 180.0;
            const double ph = (k % 2 ? 40.0 : -40.0) * std::acos(-1.0) / 180.0;
            p.push_back({1.5 * std::cos(t), 1.5 * std::sin(t) * std::cos(ph), 1.5 * std::sin(t) * std::sin(ph)});
        }
        Fixture fx(p, falling(p.size()), 1, 0.2, 1.65);
        const FragmentResult r = fx.build();
        EXPECT_EQ(r.status.status, -1);
        EXPECT_NE(r.status.message.find("more than 30 competing neighbours at peak 1"), std::string::npos)
            << r.status.message;
    }
    {
        // 100 isolated heavy peaks: 100 fragments.
        std::vector<Vec3> p;
        for (int k = 0; k < 100; ++k) p.push_back({4.0 * (k % 10), 4.0 * (k / 10), 0.0});
        Fixture fx(p, falling(100));
        fx.work.heavyTypes = fx.work.types = 1;
        fx.work.heavyLimit = 100;
        const FragmentResult r = fx.build();
        EXPECT_EQ(r.status.status, -1);
        EXPECT_NE(r.status.message.find("more than 99 fragments"), std::string::npos) << r.status.message;
        p.pop_back();
        Fixture fy(p, falling(99));
        fy.work.heavyTypes = fy.work.types = 1;
        fy.work.heavyLimit = 99;  // one-peak fragments of heavy peaks stay
        const FragmentResult s = fy.build();
        EXPECT_EQ(s.status.status, 0);
        EXPECT_EQ(s.count, 99);
    }
    {
        Fixture fx({{0, 0, 0}, polar(1.5, 0), polar(1.5, 120)}, falling(3), 7);
        const FragmentResult r = fx.build();
        EXPECT_EQ(r.status.status, -1);
        EXPECT_NE(r.status.message.find("angle kind 7"), std::string::npos);
    }
}

TEST(StateCodes, SplitAndFragment) {
    EXPECT_EQ(stsplit(305).state, 3);
    EXPECT_EQ(stsplit(305).fragment, 5);
    EXPECT_EQ(stsplit(-1204).state, -12);
    EXPECT_EQ(stsplit(-1204).fragment, -4);
    EXPECT_EQ(frgno(-1204), 4);
    EXPECT_EQ(frgno(0), 0);
}

}  // namespace
}  // namespace zix::phasing
