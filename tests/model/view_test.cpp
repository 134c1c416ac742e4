// Cell geometry, rotations and projection of the model window against
// numbers of numpy, cctbx and scipy (tools/model_ref.py).
#include <gtest/gtest.h>

#include <cmath>

#include "model/cell.h"
#include "model/view.h"
#include "tests/model/model_ref.h"

namespace zix::model {
namespace {

using testing::modelReference;

// Records of all four kinds are joined by word 0, the name of the cell, so their numbers begin at
// num(1). The edges and angles of each cell go in, and every derived quantity is compared with the
// reference record of the same name.
TEST(CellGeometry, OrthogonalisationReciprocalCellAndVolumeEqualReference) {
    const auto cells = modelReference("cell");
    ASSERT_EQ(cells.size(), 2u);
    for (const auto& c : cells) {
        SCOPED_TRACE(c.words[0]);
        std::array<double, 6> cell{};
        for (int k = 0; k < 6; ++k) cell[k] = c.num(k + 1);
        const CellGeometry g = cellGeometry(cell);
        ASSERT_TRUE(g.ok);
        for (const auto& o : modelReference("orth"))
            if (o.words[0] == c.words[0]) {
                for (int k = 0; k < 9; ++k) EXPECT_NEAR(g.orth[k], o.num(k + 1), 1e-9) << k;
            }
        for (const auto& r : modelReference("recip"))
            if (r.words[0] == c.words[0]) {
                for (int k = 0; k < 3; ++k) {
                    EXPECT_NEAR(g.recip[k], r.num(k + 1), 1e-12);
                    // recang is held in radians and the reference in degrees; words 4 to 6 of the
                    // record follow the three reciprocal edges.
                    EXPECT_NEAR(g.recang[k] * 180.0 / M_PI, r.num(k + 4), 1e-9);
                }
            }
        for (const auto& v : modelReference("volume"))
            if (v.words[0] == c.words[0]) {
                EXPECT_NEAR(g.volume, v.num(1), 1e-8);
            }
        // No record of deorth is read, so it is tested as the inverse of orth: their product has
        // to be the identity.
        const Mat3 id = mxm3(g.orth, g.deorth);
        for (int k = 0; k < 9; ++k) EXPECT_NEAR(id[k], kIdentity[k], 1e-12);
    }
}

// The expected margins agree with 3 divided by the edge, held to at most 0.5: 3/30 = 0.1 and 3/10
// = 0.3, while 3/4 = 0.75 is cut to 0.5.
TEST(CellGeometry, MarginsAndCellsWithoutVolume) {
    const CellGeometry g = cellGeometry({4.0, 30.0, 10.0, 90, 90, 90});
    EXPECT_DOUBLE_EQ(g.margin[0], 0.5);
    EXPECT_DOUBLE_EQ(g.margin[1], 0.1);
    EXPECT_DOUBLE_EQ(g.margin[2], 0.3);
    // Angles that close no cell, and a zero edge: no geometry, no division.
    for (const auto& bad : {std::array<double, 6>{5, 5, 5, 130, 130, 130}, std::array<double, 6>{0, 5, 5, 90, 90, 90}}) {
        // Three angles of 130 degrees add up to 390, more than the 360 at which the axes already
        // lie flat. The zeros of deorth are compared exactly, since a rejected cell must leave no
        // partly computed matrix.
        const CellGeometry z = cellGeometry(bad);
        EXPECT_FALSE(z.ok);
        for (double v : z.deorth) EXPECT_EQ(v, 0.0);
    }
}

// These records carry no name: words 0 to 2 are the axis, word 3 the angle in degrees and words 4
// to 12 the expected matrix by rows.
TEST(Rotation, AxisVectorTurnEqualsRodrigues) {
    for (const auto& r : modelReference("rodrigues")) {
        const Mat3 m = rotmat(kIdentity, r.num(3), 4.0, {r.num(0), r.num(1), r.num(2)});
        for (int k = 0; k < 9; ++k) EXPECT_NEAR(m[k], r.num(4 + k), 1e-12) << k;
    }
    // Codes round to the nearest axis: 3.6 is the axis vector.
    EXPECT_EQ(rotmat(kIdentity, 30, 3.6, {0, 0, 1}), rotmat(kIdentity, 30, 4, {0, 0, 1}));
    // Code 3 needs no axis vector. Comparing it with the vector (0, 0, 2) also shows that the
    // length of the vector does not change the turn.
    const Mat3 z = rotmat(kIdentity, 30, 3, {});
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(z[k], rotmat(kIdentity, 30, 4, {0, 0, 2})[k], 1e-15);
}

TEST(Rotation, PlusThenMinusNinetyRestoresEveryPosition) {
    const std::vector<Vec3> points{{1.5, -2.25, 0.75}, {-3.1, 0.4, 2.2}, {0, 0, 0}, {7.0, 8.0, -9.0}};
    for (double code : {1.0, 2.0, 3.0, 4.0}) {
        SCOPED_TRACE(code);
        const Vec3 axis{0.3, -0.5, 0.8};
        const Mat3 there = rotmat(kIdentity, 90, code, axis);
        // The second turn is applied to the matrix of the first, so back holds both turns and
        // should be the identity.
        const Mat3 back = rotmat(there, -90, code, axis);
        for (const auto& p : points) {
            const Vec3 q = mxv3(back, p);
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(q[k], p[k], 1e-12);
        }
        const Vec3 turned = mxv3(there, points[0]);
        // Without this a rotmat that returned its input would pass the test above. For code 3 the
        // first point moves by 0.75 and 3.75 along x and y, 4.5 in all, well over the limit.
        EXPECT_GT(std::fabs(turned[0] - points[0][0]) + std::fabs(turned[1] - points[0][1]) + std::fabs(turned[2] - points[0][2]), 0.5);
    }
}

TEST(Rotation, NoAxisAndZeroAxisVectorLeaveTheMatrix) {
    // The matrix is deliberately no rotation and the comparison is exact, so even a
    // harmless-looking renormalisation would show.
    const Mat3 m{1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(rotmat(m, 45, 0, {1, 0, 0}), m);
    EXPECT_EQ(rotmat(m, 45, 4, {0, 0, 0}), m);
}

TEST(Rotation, AxisViewTurnsTheVectorTowardTheViewer) {
    // (0, 0, -4) is the special case: it is antiparallel to z, so its cross product with z
    // vanishes and gives no axis for the half turn.
    for (const Vec3& v : {Vec3{1, 2, 3}, Vec3{-2, 0.5, -1}, Vec3{0, 0, -4}, Vec3{3, -1, 0}}) {
        const AxisTurn t = axview(v);
        const Vec3 q = mxv3(rotmat(kIdentity, t.angle, 4, t.axis), v);
        const double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        EXPECT_NEAR(q[0], 0.0, 1e-3 * len);
        EXPECT_NEAR(q[1], 0.0, 1e-3 * len);
        EXPECT_NEAR(q[2], len, 1e-3 * len);
    }
    const AxisTurn zero = axview({0, 0, 0});
    EXPECT_EQ(zero.angle, 0.0);
    EXPECT_EQ(turnToX(0, 0), 0.0);
    // A vector along +y is brought onto +x by a turn of -90 degrees; the zero vector has no
    // direction and gets no turn.
    EXPECT_NEAR(turnToX(0, 2), -90.0, 1e-12);
}

TEST(Jacobi, DiagonalisesSymmetricMatrices) {
    // The second matrix has the eigenvalue 2 twice, so its eigenvectors are not unique. Testing a
    // v = d v instead of fixed numbers leaves their choice, sign and order free.
    for (const Mat3& a : {Mat3{4, 1, -2, 1, 3, 0.5, -2, 0.5, 5}, Mat3{2, 0, 0, 0, 2, 0, 0, 0, 7}, Mat3{1e-3, 2e-4, 0, 2e-4, 3e-3, 1e-4, 0, 1e-4, 2e-3}}) {
        const JacobiResult j = jacobi(a);
        ASSERT_TRUE(j.converged);
        for (int k = 0; k < 3; ++k) {
            // Eigenvector k is row k of j.v, not a column, and belongs to the eigenvalue d[k].
            const Vec3 v{j.v[3 * k], j.v[3 * k + 1], j.v[3 * k + 2]};
            const Vec3 av = mxv3(a, v);
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(av[i], j.d[k] * v[i], 1e-9);
        }
    }
}

// The small model of the reference turned by its view matrix.
std::vector<ViewEntry> referenceModel() {
    const auto view = modelReference("view").at(0);
    Mat3 v{};
    for (int k = 0; k < 9; ++k) v[k] = view.num(k);
    std::vector<ViewEntry> out;
    // Word 0 of an atom record is its name, so the position starts at word 1; the view record has
    // no name and starts at 0.
    for (const auto& a : modelReference("atom")) out.push_back({mxv3(v, {a.num(1), a.num(2), a.num(3)}), a.num(4), true, true});
    return out;
}

TEST(Projection, PixelsEqualReferenceWithAndWithoutPerspective) {
    const auto pixels = modelReference("pixel");
    // Six atoms at each of two viewer distances.
    ASSERT_EQ(pixels.size(), 12u);
    for (double d : {kNoPerspective, 20.0}) {
        SCOPED_TRACE(d);
        auto entries = referenceModel();
        const FitBox fit = molbox(entries, d);
        for (auto& e : entries) {
            // The centre found by molbox must be taken off before project is called, because
            // project receives only the map and the distance.
            e.xyz[0] -= fit.cx;
            e.xyz[1] -= fit.cy;
        }
        const Box b = fitBox(fit.box, 1, 720.0 / 460.0);
        const WorldMap map = winmap(b, 720.0 / 460.0, 720, 460, 0, 0, 460);
        const Projection p = project(entries, static_cast<int>(entries.size()), map, d);
        int checked = 0;
        for (const auto& px : pixels) {
            // Word 0 is the viewer distance of the record. The tolerance of 1 allows for its
            // printed form, and needs the tested distances to lie further apart than that.
            if (std::fabs(px.num(0) - d) > 1.0) continue;
            const int i = std::stoi(px.words[1]) - 1;
            EXPECT_TRUE(p.visible[i]);
            EXPECT_EQ(p.scrpos[i][0], std::stoi(px.words[2])) << i;
            EXPECT_EQ(p.scrpos[i][1], std::stoi(px.words[3])) << i;
            EXPECT_EQ(p.scrpos[i][2], std::stoi(px.words[4])) << i;
            ++checked;
        }
        // Guards the filter above: if no record matched the distance, the loop would otherwise
        // pass without a comparison.
        EXPECT_EQ(checked, 6);
    }
}

TEST(Projection, EntriesAtOrBehindTheViewerAreHidden) {
    auto entries = referenceModel();
    entries.push_back({{0.5, 0.5, 4.0}, 0.3, true, true});   // f = 0 exactly
    entries.push_back({{0.5, 0.5, 9.0}, 0.3, true, true});   // behind the viewer
    const double d = 4.0;
    const FitBox fit = molbox(entries, d);
    // With z = d the perspective division would be by zero, so one such entry taken into the box
    // would spoil the whole mapping.
    for (double v : fit.box) EXPECT_TRUE(std::isfinite(v));
    const WorldMap map = winmap(fitBox(fit.box, 1, 1.5), 1.5, 720, 480, 0, 0, 480);
    const Projection p = project(entries, static_cast<int>(entries.size()), map, d);
    const size_t n = entries.size();
    EXPECT_FALSE(p.visible[n - 1]);
    EXPECT_FALSE(p.visible[n - 2]);
    for (size_t i = 0; i + 2 < n; ++i)
        if (entries[i].xyz[2] < d) {
            EXPECT_TRUE(p.visible[i]) << i;
        }
    EXPECT_TRUE(std::isfinite(p.meanRadius));
}

TEST(Projection, NoShownAtomsAndTinyWindowsGiveAFiniteMapping) {
    // Nothing in the fit: no shift, an empty box fitted as the unit square.
    std::vector<ViewEntry> none{{{3, 4, 5}, -0.2, false, false}};
    const FitBox fit = molbox(none, kNoPerspective);
    EXPECT_EQ(fit.cx, 0.0);
    EXPECT_TRUE(isEmptyBox(fit.box));
    const Box b = fitBox(fit.box, 1, 2.0);
    EXPECT_FALSE(isEmptyBox(b));
    const Projection p = project(none, 1, winmap(b, 2.0, 400, 200, 0, 0, 200), kNoPerspective);
    // With no visible entry the mean has nothing to divide by and is defined as 0.
    EXPECT_EQ(p.meanRadius, 0.0);
    // A window narrower than 1 A is widened to 1 A with the aspect kept;
    // a long zoom-in stops at an empty window, which is widened likewise.
    const WorldMap one = winmap({2.0, 3.0, 2.0, 3.0}, 1.6, 320, 200, 0, 0, 200);
    // A box is xmin, ymin, xmax, ymax, so the input is the single point (2, 3). It becomes 1.6 by
    // 1 about that point, and the x edges 1.2 and 2.8 add up to 4.
    EXPECT_DOUBLE_EQ(one.wwin[2] - one.wwin[0], 1.6);
    EXPECT_DOUBLE_EQ(one.wwin[3] - one.wwin[1], 1.0);
    EXPECT_DOUBLE_EQ(one.wwin[0] + one.wwin[2], 4.0);
    // If both edges move in by this share of the width 8, they meet at 50 percent and would cross
    // at 80 (2.4 and -2.4); the window must never be inverted.
    for (double percent : {50.0, 80.0, 400.0}) {
        const auto w = zoom({-4, -2, 4, 2}, 6, percent);
        EXPECT_LE(w[0], w[2]) << percent;
        EXPECT_LE(w[1], w[3]) << percent;
    }
    // Mode 5 moves every edge outwards by 25 percent of the full extent, 2 in x and 1 in y. Mode 1
    // shifts the window by the same 2 in x and keeps its size.
    EXPECT_EQ(zoom({-4, -2, 4, 2}, 5, 25), (std::array<double, 4>{-6, -3, 6, 3}));
    EXPECT_EQ(zoom({-4, -2, 4, 2}, 1, 25), (std::array<double, 4>{-2, -2, 6, 2}));
}

TEST(Projection, FitMarginsAndAspect) {
    const Box b{-2, -1, 2, 1};
    struct Case { int mode; double aspect; Box want; };
    // Aspect is width over height, and the fit only enlarges. The 4 by 2 box grows to 4 by 4 for
    // aspect 1 and to 8 by 2 for aspect 4. Mode 2 adds no margin, mode 1 scales by 1.1 and mode 5
    // by 1.5.
    for (const Case& c : {Case{2, 2.0, {-2, -1, 2, 1}}, Case{5, 2.0, {-3, -1.5, 3, 1.5}},
                          Case{1, 2.0, {-2.2, -1.1, 2.2, 1.1}}, Case{2, 1.0, {-2, -2, 2, 2}}, Case{2, 4.0, {-4, -1, 4, 1}}}) {
        const Box got = fitBox(b, c.mode, c.aspect);
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[k], c.want[k], 1e-12) << c.mode << " " << c.aspect;
    }
}

TEST(DepthOrder, FarToNearKeepingTiesAndHiddenPlaces) {
    // Entries 1..6; entry 3 hidden keeps its place, ties keep their order.
    const std::vector<double> z{0, 2.0, -1.0, 5.0, -1.0, 2.0, -3.0};
    // A negative radius marks entry 3 as hidden. Element 0 of both arrays is unused, as entries
    // count from 1.
    const std::vector<double> r{0, 0.2, 0.2, -0.2, 0.2, 0.2, 0.2};
    std::vector<int> order{1, 2, 3, 4, 5, 6};
    depthOrder(order, z, r);
    // Smaller z is farther away. The visible entries sort to 6 (-3), 2 and 4 (-1), 1 and 5 (2),
    // and fill the places around entry 3, whose z of 5 is ignored.
    EXPECT_EQ(order, (std::vector<int>{6, 2, 3, 4, 1, 5}));
}

TEST(InitialView, TurnAboutZNarrowsTheFit) {
    // A rod along y in a wide area is turned so that it lies across.
    std::vector<ViewEntry> rod;
    for (int i = 0; i < 5; ++i) rod.push_back({{0.1 * i, 2.0 * i, 0}, 0.3, true, true});
    const double angle = bestTurnAboutZ(rod, 0.5);
    EXPECT_GT(angle, 0.0);
    const Box turned = fitBox(turnedBox(rod, rotmat(kIdentity, angle, 3, {})), 4, 0.5);
    const Box plain = fitBox(turnedBox(rod, kIdentity), 4, 0.5);
    // Both boxes use the same mode and aspect, so their widths alone compare the scale. Unturned,
    // the rod is 8 high and aspect 0.5 demands a width of at least 4, though it spans only 0.4 in
    // x; tilting it trades height for unused width.
    EXPECT_LT(turned[2] - turned[0], plain[2] - plain[0]);
    // A ball gives no narrower fit: no turn, and no division by its radius.
    EXPECT_EQ(bestTurnAboutZ(std::vector<ViewEntry>{{{0, 0, 0}, 0.0, true}}, 1.0), 0.0);
}

}  // namespace
}  // namespace zix::model
