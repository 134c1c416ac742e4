// Neighbour search over symmetry images: the neighbour code, the rules of
// one search (fixed atoms, special positions, the peak itself, inverted
// images, tolerance, the image limit) and the binned table against the scan
// of every pair.
#include "phasing/nbrsch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "group_of.h"

namespace zix::phasing {
namespace {

using zix::testing::groupOf;

const std::vector<int> none;  // no fixed peaks

// The peaks and flags must outlive the search (it holds views of them).
NeighbourSearch search(const NeighbourFrame& f, const std::vector<Vec3>& peaks, const std::vector<int>& fixed,
                       double dmin, double dmax) {
    NeighbourSearch s;
    s.frame = &f;
    s.peaks = peaks;
    s.fixed = fixed;
    s.dmin2 = dmin * dmin;
    s.dmax2 = dmax * dmax;
    return s;
}

TEST(NeighbourCode, PacksAndUnpacksEveryField) {
    const NeighbourCode cases[] = {
        {1, 0, 0, 0, 1, 1, 1},
        {-1, 0, 0, 0, 1, 1, 1},
        {1, 1, 3, 0, 500, 48, 4},
        {-1, 3, 3, 3, 500, 48, 9},
        {-1, 0, 1, 0, 17, 5, 2},
    };
    for (const NeighbourCode& c : cases) {
        const int code = packNeighbourCode(c);
        const NeighbourCode d = nbdecv(code);
        EXPECT_EQ(d.sign, c.sign);
        EXPECT_EQ(d.d1, c.d1);
        EXPECT_EQ(d.d2, c.d2);
        EXPECT_EQ(d.d3, c.d3);
        EXPECT_EQ(d.peak, c.peak) << code;
        EXPECT_EQ(d.op, c.op) << code;
        EXPECT_EQ(d.lattice, c.lattice) << code;
        EXPECT_EQ(nbpeak(code), c.peak);
    }
    // The inverted image names the same operator as its absolute value.
    EXPECT_EQ(nbdecv(-packNeighbourCode({1, 1, 0, 3, 7, 13, 2})).op, 13);
    EXPECT_EQ(packNeighbourCode({1, 1, 0, 3, 7, 13, 2}), 2 + 130 + 490 * 7 + 250000 * 103);
    const int words[] = {0, -(3 + 20 + 490 * 4)};
    const NeighbourCode zero = nbdec(words, 1);
    EXPECT_EQ(zero.sign + zero.peak + zero.op + zero.lattice, 0);
    EXPECT_EQ(nbdec(words, 2).op, 2);
    EXPECT_EQ(nbdec(words, 2).sign, -1);
    EXPECT_EQ(nbdec(words, 3).peak, 0);  // outside the words
}

TEST(NeighbourCode, ConpairFindsThePairInEitherOrder) {
    const crystal::BondTriple list[] = {{1, 4, 1}, {7, 3, -1}, {2, 5, 0}};
    EXPECT_EQ(conpair(list, 4, 1), 1);
    EXPECT_EQ(conpair(list, 3, 7), -1);
    EXPECT_EQ(conpair(list, 7, 3), -1);
    EXPECT_EQ(conpair(list, 2, 5), 0);
    EXPECT_EQ(conpair(list, 1, 5), 0);
}

// P 21/c, a = 6, b = 8, c = 10, beta = 100.
NeighbourFrame monoclinic() { return neighbourFrame({6.0, 8.0, 10.0, 90.0, 100.0, 90.0}, groupOf("p 21/c")); }

TEST(NeighbourSearchOne, FixedPairsUseTheGivenCoordinatesOnly) {
    const NeighbourFrame f = monoclinic();
    // Peak 2 sits 1.5 A along a from peak 1 but a whole cell away; its
    // symmetry images would bring it close, the fixed pair may not.
    const std::vector<Vec3> peaks = {{0.1, 0.2, 0.3}, {1.35, 0.2, 0.3}};
    std::vector<NeighbourImage> out;
    const std::vector<int> both = {1, 1}, second = {0, 1};
    const auto s = search(f, peaks, both, 0.0, 2.0);
    ASSERT_EQ(nbrsch(s, 1, -2, 0, out).status, 0);
    EXPECT_TRUE(out.empty());
    // Not fixed: the cell translation brings it to 1.5 A.
    const auto t = search(f, peaks, none, 0.0, 2.0);
    ASSERT_EQ(nbrsch(t, 1, -2, 0, out).status, 0);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NEAR(std::sqrt(out[0].d2), 1.5, 1e-9);
    EXPECT_EQ(nbdecv(out[0].code).op, 1);
    EXPECT_EQ(nbdecv(out[0].code).d1, 3);  // moved by one cell, the difference left is negative
    EXPECT_DOUBLE_EQ(out[0].shift[0], -1.0);
    // Fixed pair within reach: one identity image without cell translation.
    const std::vector<Vec3> close = {{0.1, 0.2, 0.3}, {0.35, 0.2, 0.3}};
    const auto u = search(f, close, both, 0.0, 2.0);
    ASSERT_EQ(nbrsch(u, 1, -2, 0, out).status, 0);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].code, packNeighbourCode({1, 0, 0, 0, 2, 1, 1}));
    // A fixed neighbour outside the interpretation also keeps to the identity.
    const auto v = search(f, peaks, second, 0.0, 2.0);
    ASSERT_EQ(nbrsch(v, 1, 2, 0, out).status, 0);
    EXPECT_TRUE(out.empty());
    ASSERT_EQ(nbrsch(v, 1, -2, 0, out).status, 0);
    EXPECT_EQ(out.size(), 1u);
}

TEST(NeighbourSearchOne, SpecialPositionGivesEachImageOnce) {
    // On the inversion centre at 0,0,0 of P 21/c the four operators make
    // two distinct positions: (0,0,0) and (0,1/2,1/2).
    const NeighbourFrame f = neighbourFrame({5.0, 5.0, 5.0, 90.0, 90.0, 90.0}, groupOf("p 21/c"));
    const std::vector<Vec3> peaks = {{0.3, 0.0, 0.0}, {0.0, 0.0, 0.0}};
    std::vector<NeighbourImage> out;
    const auto s = search(f, peaks, none, 0.0, 4.0);
    ASSERT_EQ(nbrsch(s, 1, -2, 0, out).status, 0);
    ASSERT_EQ(out.size(), 2u);  // the origin at 1.5 A and (0,1/2,1/2) at sqrt(1.5^2 + 2 x 2.5^2)
    EXPECT_NEAR(std::sqrt(out[0].d2), 1.5, 1e-9);
    EXPECT_NEAR(out[1].d2, 1.5 * 1.5 + 2 * 2.5 * 2.5, 1e-9);
    // Near but not on the centre (0.3 A away): the inverted image at 0.6 A counts as the same.
    const std::vector<Vec3> near = {{0.3, 0.0, 0.0}, {0.06, 0.0, 0.0}};
    const auto t = search(f, near, none, 0.0, 2.0);
    ASSERT_EQ(nbrsch(t, 1, -2, 0, out).status, 0);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_GT(out[0].code, 0);
}

TEST(NeighbourSearchOne, ThePeakItselfGivesItsImagesButNotItself) {
    const NeighbourFrame f = neighbourFrame({5.0, 5.0, 5.0, 90.0, 90.0, 90.0}, groupOf("p -1"));
    const std::vector<Vec3> peaks = {{0.1, 0.0, 0.0}};
    std::vector<NeighbourImage> out;
    const auto s = search(f, peaks, none, 0.0, 1.5);
    ASSERT_EQ(nbrsch(s, 1, -1, 0, out).status, 0);
    ASSERT_EQ(out.size(), 1u);  // its inverted image at 1.0 A
    EXPECT_LT(out[0].code, 0);  // carries the negative code of the second pass
    EXPECT_NEAR(out[0].d2, 1.0, 1e-9);
    EXPECT_NEAR(out[0].image[0], -0.1, 1e-12);
}

TEST(NeighbourSearchOne, ToleranceWidensTheSquaredLimitByHalfItsCode) {
    const NeighbourFrame f = neighbourFrame({10.0, 10.0, 10.0, 90.0, 90.0, 90.0}, groupOf("p 1"));
    // 1.7 A apart: d2 = 2.89, limit 1.6 A (2.56).
    const std::vector<Vec3> peaks = {{0.0, 0.0, 0.0}, {0.17, 0.0, 0.0}};
    std::vector<NeighbourImage> out;
    const auto s = search(f, peaks, none, 1.0, 1.6);
    ASSERT_EQ(nbrsch(s, 1, -2, 0, out).status, 0);
    EXPECT_TRUE(out.empty());
    ASSERT_EQ(nbrsch(s, 1, -2, 1, out).status, 0);  // 2.56 + 0.5
    EXPECT_EQ(out.size(), 1u);
    const auto t = search(f, peaks, none, 1.0, 1.75);
    ASSERT_EQ(nbrsch(t, 1, -2, -1, out).status, 0);  // 3.0625 - 0.5
    EXPECT_TRUE(out.empty());
}

TEST(NeighbourSearchOne, ACentralPointInPlaceOfAPeak) {
    const NeighbourFrame f = neighbourFrame({10.0, 10.0, 10.0, 90.0, 90.0, 90.0}, groupOf("p 1"));
    const std::vector<Vec3> peaks = {{0.5, 0.5, 0.5}};
    const Vec3 centre = {0.62, 0.5, 0.5};
    std::vector<NeighbourImage> out;
    const auto s = search(f, peaks, none, 0.0, 1.5);
    ASSERT_EQ(nbrsch(s, 0, 1, 0, out, &centre).status, 0);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NEAR(out[0].d2, 1.44, 1e-9);
}

// A frame of 48 pure translations along a 200 A axis, both signs and an
// F lattice: 384 distinct images of a peak, more than one call may keep.
NeighbourFrame crowded() {
    NeighbourFrame f;
    f.g = cellMetricTensor({200.0, 8.0, 8.0, 90.0, 90.0, 90.0});
    for (int k = 0; k < 48; ++k) {
        SymmetryOperator o;
        o.t = {k / 96.0, 0.0, 0.0};
        f.ops.push_back(o);
    }
    f.passes = 2;
    f.lattice = crystal::lattr(4);
    return f;
}

TEST(NeighbourSearchOne, MoreImagesThanTheLimitAreReported) {
    const NeighbourFrame f = crowded();
    const std::vector<Vec3> peaks = {{0.1, 0.2, 0.3}, {0.3, 0.1, 0.2}};
    std::vector<NeighbourImage> out;
    const auto s = search(f, peaks, none, 0.0, 150.0);
    const SearchStatus st = nbrsch(s, 1, -2, 0, out);
    EXPECT_EQ(st.status, -1);
    EXPECT_NE(st.message.find("more than 200 images of peak 2"), std::string::npos) << st.message;
    EXPECT_EQ(out.size(), static_cast<size_t>(kMaxImages));
    // Within a shorter limit the same search passes.
    const auto t = search(f, peaks, none, 0.0, 40.0);
    EXPECT_EQ(nbrsch(t, 1, -2, 0, out).status, 0);
    EXPECT_GT(out.size(), 20u);
    // The table reports the first overfull pair as the scan does and keeps
    // the same first images.
    const NeighbourTable grid = neighbourTable(s), scan = neighbourTableAllPairs(s);
    EXPECT_EQ(grid.status.status, -1);
    EXPECT_EQ(grid.status.message, scan.status.message);
    ASSERT_EQ(grid.blocks[0].size(), scan.blocks[0].size());
    for (size_t k = 0; k < grid.blocks[0].size(); ++k) EXPECT_EQ(grid.blocks[0][k].code, scan.blocks[0][k].code);
}

TEST(NeighbourSearchOne, MorePeaksThanACodeCanNameAreReported) {
    const NeighbourFrame f = neighbourFrame({10.0, 10.0, 10.0, 90.0, 90.0, 90.0}, groupOf("p 1"));
    std::vector<Vec3> peaks(501, Vec3{0.5, 0.5, 0.5});
    peaks[0] = {0.6, 0.5, 0.5};
    std::vector<NeighbourImage> out;
    const auto s = search(f, peaks, none, 0.0, 2.0);
    const SearchStatus st = nbrsch(s, 1, -2, 0, out);
    EXPECT_EQ(st.status, -1);
    EXPECT_NE(st.message.find("501 peaks"), std::string::npos) << st.message;
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(neighbourTable(s).status.message, st.message);
    EXPECT_EQ(neighbourTableAllPairs(s).status.message, st.message);
    peaks.pop_back();
    const auto t = search(f, peaks, none, 0.0, 2.0);
    EXPECT_EQ(nbrsch(t, 1, -500, 0, out).status, 0);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(nbpeak(out[0].code), 500);
}

// Random peaks with some on special positions and near the cell edges.
std::vector<Vec3> randomPeaks(std::mt19937& rng, int n) {
    std::uniform_real_distribution<double> u(-0.2, 1.2);
    std::vector<Vec3> p;
    const Vec3 special[] = {{0, 0, 0}, {0.5, 0.5, 0.5}, {0.25, 0.25, 0.25}, {0, 0.5, 0}, {0.5, 0, 0.25}};
    for (int k = 0; k < n; ++k) {
        Vec3 x = {u(rng), u(rng), u(rng)};
        if (k % 7 == 0) x = special[static_cast<size_t>(k / 7) % 5];
        if (k % 7 == 1) x = {1.0 - 1e-9, x[1], 0.0};                // on the edges
        if (k % 7 == 2) x = {0.5 + 1e-12, 0.999999, x[2]};            // at the half cell
        if (k % 7 == 3) x = {x[0], 0.02, 0.5};
        p.push_back(x);
    }
    return p;
}

void expectSameTable(const NeighbourTable& a, const NeighbourTable& b, const std::string& what) {
    EXPECT_EQ(a.status.status, b.status.status) << what;
    EXPECT_EQ(a.largest, b.largest) << what;
    ASSERT_EQ(a.blocks.size(), b.blocks.size()) << what;
    for (size_t i = 0; i < a.blocks.size(); ++i) {
        ASSERT_EQ(a.blocks[i].size(), b.blocks[i].size()) << what << " peak " << i + 1;
        for (size_t k = 0; k < a.blocks[i].size(); ++k) {
            EXPECT_EQ(a.blocks[i][k].code, b.blocks[i][k].code) << what << " peak " << i + 1 << " entry " << k;
            EXPECT_EQ(a.blocks[i][k].dist, b.blocks[i][k].dist);
            EXPECT_EQ(a.blocks[i][k].diff, b.blocks[i][k].diff);
        }
    }
}

struct TableCase {
    const char* symbol;
    std::array<double, 6> cell;
    int peaks;
    double dmax;
};

TEST(NeighbourTableGrid, SameAsTheScanOfEveryPair) {
    const TableCase cases[] = {
        {"p 1", {5.1, 6.2, 7.3, 80.0, 95.0, 105.0}, 40, 2.4},
        {"p 21/c", {6.0, 8.0, 10.0, 90.0, 100.0, 90.0}, 60, 2.4},
        {"p 21/c", {6.0, 8.0, 10.0, 90.0, 100.0, 90.0}, 60, 5.5},   // radius beyond half the a edge
        {"c 2/c", {12.0, 7.0, 14.0, 90.0, 115.0, 90.0}, 50, 3.0},
        {"r -3", {11.0, 11.0, 9.0, 90.0, 90.0, 120.0}, 40, 2.6},
        {"f m 3 m", {11.0, 11.0, 11.0, 90.0, 90.0, 90.0}, 30, 2.4},
        {"i a 3 d", {14.0, 14.0, 14.0, 90.0, 90.0, 90.0}, 30, 2.4},
        {"p 21 21 21", {4.0, 5.0, 30.0, 90.0, 90.0, 90.0}, 50, 2.4},  // short edges: every bin
    };
    std::mt19937 rng(20261217);
    for (const TableCase& c : cases) {
        const NeighbourFrame f = neighbourFrame(c.cell, groupOf(c.symbol));
        const std::vector<Vec3> peaks = randomPeaks(rng, c.peaks);
        const auto s = search(f, peaks, none, 0.9, c.dmax);
        const NeighbourTable grid = neighbourTable(s), scan = neighbourTableAllPairs(s);
        expectSameTable(grid, scan, c.symbol);
        EXPECT_GT(grid.largest, 0) << c.symbol;
    }
}

TEST(NeighbourTableGrid, FixedPeaksAndTheirTolerancesAsTheScan) {
    std::mt19937 rng(7);
    const NeighbourFrame f = neighbourFrame({9.0, 10.0, 11.0, 90.0, 97.0, 90.0}, groupOf("p 21/n"));
    const std::vector<Vec3> peaks = randomPeaks(rng, 60);
    std::vector<int> fixed(peaks.size(), 0);
    for (size_t k = 0; k < fixed.size(); k += 3) fixed[k] = 1;
    std::vector<crystal::BondTriple> bonds;
    for (int k = 1; k + 1 <= 60; k += 2) bonds.push_back({k, k + 1, (k % 4 == 1) ? 1 : -1});
    const auto s = search(f, peaks, fixed, 1.0, 1.9);
    expectSameTable(neighbourTable(s, bonds), neighbourTableAllPairs(s, bonds), "fixed");
}

}  // namespace
}  // namespace zix::phasing
