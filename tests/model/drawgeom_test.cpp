// The geometry of the plot styles: depth bands, label and stick sizes, the
// bond clipped at the ball rims, the tapered stick, the simple style's
// pulled-in bond, the star, the shaded ball's polygons and the cell frame,
// checked against numbers worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "control/blocks.h"
#include "lists/crystal_lists.h"
#include "model/drawgeom.h"
#include "model/strokes.h"
#include "model/view.h"
#include "platform/units.h"
#include "tests/common/listing.h"
#include "tests/common/scratch.h"

namespace zix::model {
namespace {

TEST(DepthBands, TwelveBandsBetweenTheWidenedExtremes) {
    const std::vector<double> z{0.0, 0.6, 1.2};
    const DepthBands d = depthBands(z);
    EXPECT_DOUBLE_EQ(d.zmin, -0.01);
    EXPECT_DOUBLE_EQ(d.dz, 1.22 / 12.0);
    EXPECT_EQ(d.band(0.0), 1);
    EXPECT_EQ(d.band(0.6), 7);   // trunc(0.61 / 0.101667 + 1)
    EXPECT_EQ(d.band(1.2), 12);
    EXPECT_EQ(d.colour(0.0), 4);
    EXPECT_EQ(d.colour(1.2), 15);
    // A depth outside the shown atoms stays in the range; no atoms, no division.
    EXPECT_EQ(d.band(5.0), 12);
    EXPECT_EQ(depthBands({}).band(3.0), 12);
}

TEST(DrawingSizes, LabelScaleAndStickRadius) {
    const struct {
        double m;
        std::array<double, 2> s;
    } labels[] = {{0.0, {0.75, 1.0}}, {9.9, {0.75, 1.0}}, {10.0, {1.0, 1.5}}, {21.0, {1.5, 2.0}},
                  {29.0, {2.0, 2.8}}, {30.0, {3.0, 4.0}}};
    for (const auto& c : labels) EXPECT_EQ(labelScale(c.m), c.s) << c.m;
    EXPECT_DOUBLE_EQ(stickRadius(0.05), 0.035);
    EXPECT_DOUBLE_EQ(stickRadius(0.4), 0.08);
    EXPECT_NEAR(stickRadius(0.2), 0.0542857, 1e-7);
}

TEST(BallBond, ClippedAtTheRimsOfBothBalls) {
    // A bond in the screen plane from Q (3, 4) to P at the origin.
    const ClippedBond b = clipBond({0, 0, 0}, {3, 4, 0}, 0.5, 1.0);
    ASSERT_TRUE(b.drawn);
    EXPECT_NEAR(b.s[0], 2.4, 1e-12);
    EXPECT_NEAR(b.s[1], 3.2, 1e-12);
    EXPECT_NEAR(b.e[0], 0.3, 1e-12);
    EXPECT_NEAR(b.e[1], 0.4, 1e-12);
    EXPECT_DOUBLE_EQ(b.t, 1.0);
    // Tilted 4 of 5 along the view: the taper is 1/5.
    EXPECT_NEAR(clipBond({0, 0, -4}, {3, 0, 0}, 0.2, 0.2).t, 0.2, 1e-12);
    // Seen end-on: nothing drawn.
    EXPECT_FALSE(clipBond({0, 0, -2}, {0.01, 0.0, 0.0}, 0.3, 0.3).drawn);
    // Hidden behind the near ball: the far end lies inside its disk.
    EXPECT_FALSE(clipBond({0, 0, -5}, {0.5, 0, 0}, 0.3, 1.0).drawn);
}

TEST(BallBond, StickOutlineTapersTowardTheFarEnd) {
    // (0,0) to (3,4): the normal is (-0.8, 0.6).
    const auto q = stickOutline(0, 0, 3, 4, 1.0, 1.0);
    const double want[5][2] = {{-0.8, 0.6}, {2.2, 4.6}, {3.8, 3.4}, {0.8, -0.6}, {-0.8, 0.6}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(q[i][0], want[i][0], 1e-12) << i;
        EXPECT_NEAR(q[i][1], want[i][1], 1e-12) << i;
    }
    // t = 0 keeps a fifth of the width at the far end.
    const auto h = stickOutline(0, 0, 5, 0, 0.0, 1.0);
    EXPECT_EQ(h[0], (std::array<double, 2>{0, -1}));
    EXPECT_NEAR(h[1][1], -0.2, 1e-12);
    EXPECT_NEAR(h[2][1], 0.2, 1e-12);
    // Upright: no taper.
    const auto v = stickOutline(1, 0, 1, 5, 0.0, 0.5);
    EXPECT_EQ(v[1], (std::array<double, 2>{0.5, 5}));
    EXPECT_EQ(v[2], (std::array<double, 2>{1.5, 5}));
}

TEST(SimpleBond, EndsPulledInByFourPixels) {
    const PulledBond p = pulledBond(0, 0, 30, 40, true);
    EXPECT_EQ(p.a, (std::array<int, 2>{2, 3}));
    EXPECT_EQ(p.b, (std::array<int, 2>{27, 36}));
    EXPECT_EQ(p.mid, (std::array<int, 2>{15, 20}));
    EXPECT_EQ(p.strip[0], (std::array<int, 2>{2, 2}));  // (2 + 0.8, 3 - 0.6)
    const PulledBond s = pulledBond(0, 0, 30, 40, false);
    EXPECT_EQ(s.a, (std::array<int, 2>{0, 0}));
    // A bond of no length pulls nothing and divides by nothing.
    EXPECT_EQ(pulledBond(5, 5, 5, 5, true).b, (std::array<int, 2>{5, 5}));
}

TEST(Markers, StarStrokesAndRotation) {
    const auto s = starStrokes(10, 20, 4);
    EXPECT_EQ(s[0], (std::array<int, 4>{6, 20, 14, 20}));
    EXPECT_EQ(s[2], (std::array<int, 4>{7, 17, 13, 23}));  // d = NINT(3.2)
    EXPECT_EQ(starStrokes(0, 0, 1)[3], (std::array<int, 4>{-1, 1, 1, -1}));
    const Vec3 y = mxv3(rotaxm({0, 0, 2}, M_PI / 2), {1, 0, 0});
    EXPECT_NEAR(y[0], 0.0, 1e-15);
    EXPECT_NEAR(y[1], 1.0, 1e-15);
}

TEST(ShadedBall, PassesAndShadesOfALargeAndASmallBall) {
    // Radius 50: open curves 1..8, the disk beyond curve 8, closed curves 9 and 10.
    const auto big = shadedBall(100, 100, 50);
    ASSERT_EQ(big.size(), 11u);
    for (int k = 0; k < 11; ++k) {
        EXPECT_EQ(big[k].shade, k + 1) << k;
        EXPECT_EQ(big[k].open, k < 8) << k;
        EXPECT_LT(big[k].points.size(), 80u) << k;
    }
    EXPECT_EQ(big[9].points.size(), 36u);
    // Radius 5: curve 8 is already closed.
    const auto small = shadedBall(100, 100, 5);
    ASSERT_EQ(small.size(), 11u);
    for (int k = 0; k < 11; ++k) EXPECT_EQ(small[k].open, k < 7) << k;
    // The darkest band lies at the lower right, the lightest at the upper left.
    auto centre = [](const ShadePolygon& p) {
        double x = 0, y = 0;
        for (const auto& q : p.points) {
            x += q[0];
            y += q[1];
        }
        return std::array<double, 2>{x / p.points.size() - 100, y / p.points.size() - 100};
    };
    EXPECT_GT(centre(big[0])[0], 20);
    EXPECT_GT(centre(big[0])[1], 20);
    EXPECT_LT(centre(big[10])[0], -10);
    EXPECT_LT(centre(big[10])[1], -10);
    // Every point lies on the ball or just on its rim.
    for (const auto& p : big)
        for (const auto& q : p.points) EXPECT_LE(std::hypot(q[0] - 100, q[1] - 100), 50 * 1.01 + 1) << p.shade;
}

TEST(CellFrame, CornersEdgePointsAndCopies) {
    // A 5 A cube: one point in the middle of each edge.
    const Mat3 cube{5, 0, 0, 0, 5, 0, 0, 0, 5};
    const CellFrame f = cellFrame(cube, {1, 1, 1}, false, 9800, 9800);
    ASSERT_EQ(f.frac.size(), 20u);
    ASSERT_EQ(f.bonds.size(), 24u);
    EXPECT_EQ(f.frac[3], (Vec3{0, 0, 0}));
    EXPECT_EQ(f.frac[8], (Vec3{0.5, 0, 0}));  // edge (1, 4)
    EXPECT_EQ(f.bonds[0], (std::array<int, 2>{1, 9}));
    EXPECT_EQ(f.bonds[1], (std::array<int, 2>{9, 4}));
    // A 10 A edge is split in four.
    const CellFrame g = cellFrame({10, 0, 0, 0, 5, 0, 0, 0, 5}, {1, 1, 1}, false, 9800, 9800);
    EXPECT_EQ(g.frac.size(), 8u + 4 * 3 + 8);
    // Three cells along a, then two along c over all that.
    const CellFrame m = cellFrame(cube, {3, 1, 2}, true, 9800, 9800);
    ASSERT_EQ(m.frac.size(), 120u);
    EXPECT_EQ(m.bonds.size(), 144u);
    EXPECT_EQ(m.frac[20], (Vec3{0, 0, 0}));    // the -1 copy of corner 1
    EXPECT_EQ(m.frac[40], (Vec3{2, 0, 0}));    // the +1 copy of corner 1
    EXPECT_EQ(m.frac[60], (Vec3{1, 0, 1}));    // the c copy of corner 1
    EXPECT_EQ(m.bonds[24], (std::array<int, 2>{21, 29}));
    // No room for the whole frame: it stops, every bond between points made.
    const CellFrame r = cellFrame(cube, {3, 1, 2}, true, 50, 9800);
    EXPECT_FALSE(r.complete);
    EXPECT_EQ(r.frac.size(), 50u);
    for (const auto& b : r.bonds) EXPECT_LE(std::max(b[0], b[1]), 50);
}

TEST(StrokeFont, LabelTextsAndTheirPlaces) {
    int n = 5;
    EXPECT_EQ(lblstr("C(12)", n), "C12");
    EXPECT_EQ(n, 3);
    const auto seg = strokeSegments("C12", 8, 100, 50, 1.0, 1.0);
    ASSERT_EQ(seg.size(), 3u + 3u + 5u);
    EXPECT_EQ(seg[0].x1, 100);
    EXPECT_EQ(seg[0].y1, 46);
    EXPECT_EQ(seg[3].x1, 109);  // "1" starts 7 units on: (2,4) at x 107 + 2
    // A blank takes no room; a character the font lacks takes its place.
    const auto blank = strokeSegments("C 1", 8, 100, 50, 1.0, 1.0);
    EXPECT_EQ(blank[3].x1, 109);
    const auto odd = strokeSegments("C#1", 8, 100, 50, 1.0, 1.0);
    EXPECT_EQ(odd[3].x1, 116);
    // Scaled: each unit sx and sy pixels, y up.
    const auto big = strokeSegments("1", 1, 0, 100, 2.0, 3.0);
    EXPECT_EQ(big[0].x1, 4);
    EXPECT_EQ(big[0].y1, 88);
    EXPECT_EQ(big[0].y2, 100);
    for (char c : kStrokeCharacters)
        for (const Stroke& s : glyphStrokes(c)) {
            EXPECT_TRUE(s.x1 >= 0 && s.x1 <= 5 && s.x2 >= 0 && s.x2 <= 5) << c;
            EXPECT_TRUE(s.y1 >= -2 && s.y1 <= 4 && s.y2 >= -2 && s.y2 <= 4) << c;
        }
}

TEST(StrokeFont, TypedLabelsCheckedAgainstTheSpecies) {
    const std::vector<std::string> species{"C ", "CL", "O "};
    const struct {
        const char* in;
        const char* out;
        bool ok;
    } cases[] = {
        {"C12", "C(12)", true},   {"CL3", "CL(3)", true},  {"O1", "O(1)", true},
        {"C(7)", "C(7)", true},   {"CL(12)", "CL(12)", true},
        {"Cx1", "Cx1", false},    {"C1234567", "C1234567", false},  // ten characters with the parentheses
        {"N1", "N1", false},      {"CL1A", "Cl1a", false}, {"C", "C", false},
    };
    for (const auto& c : cases) {
        const CheckedLabel r = checkLabel(c.in, static_cast<int>(std::strlen(c.in)), species);
        EXPECT_EQ(r.out, c.out) << c.in;
        EXPECT_EQ(r.ok, c.ok) << c.in;
        EXPECT_EQ(r.length, static_cast<int>(std::strlen(c.out))) << c.in;
    }
}

TEST(StrokeFont, ARefusedLabelIsReportedAsAnError) {
    control::resetAllBlocks();
    testing::ScratchDir dir("zixlbl_");
    const std::string listing = dir.file("t.out");
    ASSERT_TRUE(testing::openListing(listing));
    lists::celcon.nsp = 2;
    lists::celcon.sym[1] = "C ";
    lists::celcon.sym[2] = "CL";
    std::string out;
    int length = 3, status = 7;
    lblchk("CL3", length, out, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, "CL(3)   ");
    EXPECT_EQ(length, 5);
    length = 3;
    lblchk("Cx1", length, out, status);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(out, "Cx1     ");
    EXPECT_NE(testing::flat(testing::readListing(listing)).find("illegal label:Cx1"), std::string::npos);
    platform::closeUnit(6);
    control::resetAllBlocks();
}

}  // namespace
}  // namespace zix::model
