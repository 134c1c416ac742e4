// Geometric, bond-list and text helpers.
#include "crystal/geometry.h"

#include <gtest/gtest.h>

#include <cmath>

#include "lists/workstore.h"

using zix::lists::kWorkWords;
using zix::lists::lsqstore;
using zix::platform::Word;

namespace zix::crystal {
namespace {

// Cartesian coordinates of a fractional vector of a cell (a along x, b in
// the x-y plane) and the cell's metric.
struct Cell {
    double a, b, c, al, be, ga;
    Mat3 m{};  // columns: the edges
    Cell(double a_, double b_, double c_, double al_, double be_, double ga_) : a(a_), b(b_), c(c_), al(al_), be(be_), ga(ga_) {
        const double r = std::acos(-1.0) / 180.0;
        const double ca = std::cos(al * r), cb = std::cos(be * r), cg = std::cos(ga * r), sg = std::sin(ga * r);
        const double cy = (ca - cb * cg) / sg;
        const double cz = std::sqrt(1.0 - cb * cb - cy * cy);
        m = {a, b * cg, c * cb, 0.0, b * sg, c * cy, 0.0, 0.0, c * cz};
    }
    Vec3 cart(const Vec3& x) const { return rowmv3(m, x); }
    Mat3 metric() const {
        Mat3 g{};
        for (size_t i = 0; i < 3; ++i)
            for (size_t k = 0; k < 3; ++k)
                for (size_t j = 0; j < 3; ++j) g[3 * i + k] += m[3 * j + i] * m[3 * j + k];
        return g;
    }
};

double norm(const Vec3& v) { return std::sqrt(vdot(v, v)); }
Vec3 cross(const Vec3& u, const Vec3& v) {
    return {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
}

TEST(GeometryHelpers, MetricDistancesAnglesAndBisectorInAnObliqueCell) {
    const Cell cell(5.0, 6.0, 7.0, 80.0, 100.0, 110.0);
    const Mat3 g = cell.metric();
    const Vec3 c = {0.1, 0.2, 0.3}, a = {0.35, 0.1, 0.2}, b = {0.05, 0.45, 0.4};
    const Vec3 ca = vsub(cell.cart(a), cell.cart(c)), cb = vsub(cell.cart(b), cell.cart(c));
    EXPECT_NEAR(vdist(g, a, c), norm(ca), 1e-12);
    EXPECT_NEAR(gdot(g, vsub(a, c), vsub(b, c)), vdot(ca, cb), 1e-12);
    EXPECT_NEAR(qform(g, vsub(a, c), vsub(b, c)), vdot(ca, cb), 1e-12);
    EXPECT_NEAR(vangl(g, c, a, b), std::acos(vdot(ca, cb) / (norm(ca) * norm(cb))), 1e-12);
    EXPECT_EQ(vangl(g, c, c, b), 0.0);  // a point on the centre has no angle
    // The bisector point lies at equal angles from both bonds.
    const Vec3 m = vbisec(g, c, a, b);
    EXPECT_NEAR(vangl(g, c, a, m), vangl(g, c, m, b), 1e-12);
    EXPECT_NEAR(vangl(g, c, a, m) * 2.0, vangl(g, c, a, b), 1e-12);
    const Vec3 p = vinter(a, b, 0.25);
    EXPECT_NEAR(vdist(g, a, p) * 4.0, vdist(g, a, b), 1e-12);
    EXPECT_NEAR(det3(g), std::pow(det3(cell.m), 2), 1e-9);
}

TEST(GeometryHelpers, CrossProductAndPlanesFollowTheCartesianOnes) {
    const Cell cell(5.0, 6.0, 7.0, 80.0, 100.0, 110.0);
    const Mat3 g = cell.metric();
    // G* from the inverse of G.
    const double d = det3(g);
    const Mat3 gs = {(g[4] * g[8] - g[5] * g[7]) / d, (g[2] * g[7] - g[1] * g[8]) / d, (g[1] * g[5] - g[2] * g[4]) / d,
                     (g[5] * g[6] - g[3] * g[8]) / d, (g[0] * g[8] - g[2] * g[6]) / d, (g[2] * g[3] - g[0] * g[5]) / d,
                     (g[3] * g[7] - g[4] * g[6]) / d, (g[1] * g[6] - g[0] * g[7]) / d, (g[0] * g[4] - g[1] * g[3]) / d};
    const Vec3 a = {0.35, 0.1, 0.2}, c = {0.1, 0.2, 0.3}, b = {0.05, 0.45, 0.4};
    const Vec3 u = vsub(a, c), v = vsub(b, c);
    // Reciprocal components h of a vector: h_k = vector . edge_k.
    const Vec3 n = cross(cell.cart(u), cell.cart(v));
    const Vec3 h = vcross(g, u, v);
    for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(h[k], vdot(n, {cell.m[k], cell.m[3 + k], cell.m[6 + k]}), 1e-9);
    // Back: the fractional components of the cross product of two reciprocal vectors.
    const Vec3 back = vcross(gs, rowmv3(g, u), rowmv3(g, v));
    const Vec3 nf = vcross(g, u, v);
    const Vec3 frac = rowmv3(gs, nf);
    for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(back[k], frac[k], 1e-9);

    Plane p{};
    ASSERT_TRUE(plane3(a, c, b, g, gs, p));
    // Unit normal: every point of the plane has normal . x = p4.
    EXPECT_NEAR(qform(gs, {p[0], p[1], p[2]}, {p[0], p[1], p[2]}), 1.0, 1e-12);
    for (const Vec3& x : {a, b, c}) EXPECT_NEAR(vdot({p[0], p[1], p[2]}, x), p[3], 1e-12);
    EXPECT_FALSE(plane3(a, c, vinter(c, a, 2.0), g, gs, p));  // three points on a line

    ASSERT_TRUE(planep(a, b, c, g, p));
    EXPECT_NEAR(vdot({p[0], p[1], p[2]}, c), p[3], 1e-12);
    EXPECT_NEAR(vdot({p[0], p[1], p[2]}, vsub(a, b)), vdist(g, a, b), 1e-12);  // normal along b -> a
    EXPECT_FALSE(planep(a, a, c, g, p));

    Vec3 x = u, w = rowmv3(g, u);
    ASSERT_TRUE(vunit(x, w));
    EXPECT_NEAR(vdot(x, w), 1.0, 1e-12);
    Vec3 zero{}, zw{};
    EXPECT_FALSE(vunit(zero, zw));
    const Mat3 t = trans3({1, 2, 3, 4, 5, 6, 7, 8, 9});
    EXPECT_EQ(t, (Mat3{1, 4, 7, 2, 5, 8, 3, 6, 9}));
}

TEST(GeometryHelpers, LatticeTranslationsOfEveryCode) {
    const double h = 0.5, t = 1.0 / 3.0;
    struct Case {
        int code, count;
        std::array<Vec3, 4> vectors;
    };
    const Case cases[] = {
        {1, 1, {}},
        {2, 2, {Vec3{0, 0, 0}, Vec3{h, h, h}}},
        {3, 3, {Vec3{0, 0, 0}, Vec3{t, 2 * t, 2 * t}, Vec3{2 * t, t, t}}},
        {4, 4, {Vec3{0, 0, 0}, Vec3{0, h, h}, Vec3{h, 0, h}, Vec3{h, h, 0}}},
        {5, 2, {Vec3{0, 0, 0}, Vec3{0, h, h}}},
        {6, 2, {Vec3{0, 0, 0}, Vec3{h, 0, h}}},
        {7, 2, {Vec3{0, 0, 0}, Vec3{h, h, 0}}},
        {0, 1, {}},
        {9, 1, {}},
    };
    for (const Case& c : cases) {
        const LatticeTranslations l = lattr(c.code);
        EXPECT_EQ(l.count, c.count) << c.code;
        for (int k = 0; k < 4; ++k)
            for (size_t a = 0; a < 3; ++a) EXPECT_NEAR(l.t[k][a], c.vectors[k][a], 1e-15) << c.code << " " << k;
    }
}

TEST(GeometryHelpers, TensorTransformation) {
    const std::array<double, 6> u = {1.0, 0.1, 0.2, 2.0, 0.3, 3.0};
    EXPECT_EQ(anitrf({1, 0, 0, 0, 1, 0, 0, 0, 1}, u), u);
    // Swapping axes 1 and 2 swaps 11 with 22 and 13 with 23.
    const auto s = anitrf({0, 1, 0, 1, 0, 0, 0, 0, 1}, u);
    EXPECT_EQ(s, (std::array<double, 6>{2.0, 0.1, 0.3, 1.0, 0.2, 3.0}));
    // An atom moved by R has at h the temperature factor the original has at
    // Rt h: b11 h2 + b12 hk + ... with each cross term once. The hexagonal
    // six-fold mixes the diagonal into the cross terms.
    auto q = [](const std::array<double, 6>& b, const std::array<double, 3>& h) {
        return b[0] * h[0] * h[0] + b[1] * h[0] * h[1] + b[2] * h[0] * h[2] + b[3] * h[1] * h[1] +
               b[4] * h[1] * h[2] + b[5] * h[2] * h[2];
    };
    for (const Mat3& m : {Mat3{1, -1, 0, 1, 0, 0, 0, 0, 1}, Mat3{1, 2, 0, 0, 1, -1, 3, 0, 1}}) {
        const auto r = anitrf(m, u);
        for (const std::array<double, 3>& h : {std::array<double, 3>{1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, -1, 3}, {-1, 4, 2}}) {
            const std::array<double, 3> rth = {m[0] * h[0] + m[3] * h[1] + m[6] * h[2],
                                               m[1] * h[0] + m[4] * h[1] + m[7] * h[2],
                                               m[2] * h[0] + m[5] * h[1] + m[8] * h[2]};
            EXPECT_NEAR(q(r, h), q(u, rth), 1e-12) << h[0] << " " << h[1] << " " << h[2];
        }
    }
}

TEST(GeometryHelpers, BondListsMergeInOrderAndWithinTheirCapacity) {
    std::vector<BondTriple> dest = {{1, 2, 1}, {1, 5, 1}, {3, 4, 0}};
    const BondTriple source[] = {{1, 5, -1}, {2, 3, 1}, {1, 3, 1}, {4, 6, 0}, {9, 1, 1}, {0, 0, 7}};
    ASSERT_EQ(bndmrg(dest, source, 100), 0);
    const std::vector<BondTriple> want = {{1, 2, 1}, {1, 3, 1}, {1, 5, -1}, {2, 3, 1}, {3, 4, 0}, {9, 1, 1}};
    EXPECT_EQ(dest, want);
    // No room for the one new pair: nothing changes.
    const BondTriple more[] = {{2, 3, -1}, {5, 6, 1}};
    EXPECT_EQ(bndmrg(dest, more, 6), -1);
    EXPECT_EQ(dest, want);
    EXPECT_EQ(bndmrg(dest, more, 7), 0);
    EXPECT_EQ(dest.size(), 7u);
    EXPECT_EQ(dest[3], (BondTriple{2, 3, -1}));
}

TEST(GeometryHelpers, BondTableWidth) {
    const int three[] = {1, 2, 1, 2, 3, 0, 4, 5, -1};
    EXPECT_EQ(conwid(three, 3), 3);
    const int two[] = {1, 2, 2, 3, 4, 5};  // pairs: read as triples the third word is 2
    EXPECT_EQ(conwid(two, 2), 2);
    EXPECT_EQ(widenBondTable(two, 3), (std::vector<BondTriple>{{1, 2, 0}, {2, 3, 0}, {4, 5, 0}}));
    EXPECT_EQ(conwid(three, 10), 3);  // a count past the words reads only what is there
}

TEST(GeometryHelpers, RecordSortOnTheWorkStoreByAnIntegerKey) {
    const int first = 101, width = 3;
    const int keys[] = {5, -2, 9, 5, 0, 7, 1};
    const int n = 7;
    for (int r = 0; r < n; ++r) {
        lsqstore(first + r * width) = Word::ofReal(r * 1.5);
        lsqstore(first + r * width + 1) = Word::ofInt(keys[r]);
        lsqstore(first + r * width + 2) = Word::ofText("ab");
    }
    int key = 2;
    ASSERT_EQ(recsrt(first, n, width, key), 0);
    EXPECT_EQ(key, 1);
    for (int r = 1; r < n; ++r) EXPECT_LE(lsqstore(first + (r - 1) * width + 1).i(), lsqstore(first + r * width + 1).i());
    // The record travels whole: the key 9 came with 2 x 1.5.
    EXPECT_EQ(lsqstore(first + (n - 1) * width + 1).i(), 9);
    EXPECT_FLOAT_EQ(lsqstore(first + (n - 1) * width).r(), 3.0f);
    key = -2;
    ASSERT_EQ(recsrt(first, n, width, key), 0);
    EXPECT_EQ(lsqstore(first + 1).i(), 9);
    EXPECT_EQ(lsqstore(first + (n - 1) * width + 1).i(), -2);
    key = 4;
    EXPECT_EQ(recsrt(first, n, width, key), -1);  // key outside the record
    key = 1;
    EXPECT_EQ(recsrt(kWorkWords - 2, 2, width, key), -1);  // past the end of the work store
    std::array<Word, 4> buf{};
    EXPECT_EQ(wsget(first + 1, buf, 4), 0);
    EXPECT_EQ(buf[0].i(), lsqstore(first + 1).i());
    EXPECT_EQ(wsput(kWorkWords - 1, buf, 4), -1);
    EXPECT_EQ(wsget(first, buf, 5), -1);  // the array is shorter
}

TEST(GeometryHelpers, LabelText) {
    std::string buf;
    int pos = 1;
    apname(pos, "c ", buf);
    apnum(pos, 12, buf);
    EXPECT_EQ(buf, "c(12)");
    EXPECT_EQ(pos, 6);
    apname(pos, "cl", buf);
    apnum(pos, 0, buf);
    apnum(pos, -123456, buf);  // the last five digits of the magnitude
    EXPECT_EQ(buf, "c(12)cl(23456)");
    pos = 1;
    std::string b2;
    apname(pos, "  ", b2);
    EXPECT_EQ(pos, 1);
    EXPECT_EQ(b2, "  ");
    const std::vector<std::string> words = {"ab", "c", "de"};
    EXPECT_EQ(a2to1(words, 3), "abc de");
    EXPECT_EQ(a2to1(words, 2), "abc ");
}

}  // namespace
}  // namespace zix::crystal
