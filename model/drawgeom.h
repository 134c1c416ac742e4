// Geometry of the model window's plot styles as kernels over explicit
// inputs: depth bands, label and ball sizes, the bond clipped at the ball
// rims, the tapered stick, the pulled-in bond of the simple style, the star
// marker, the shaded ball's polygons, the cell frame and the axes tripod.
// The drawing drivers in draw.cpp call these and hand the results to the
// screen.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "model/store.h"

namespace zix::model {

// Depth bands over the z of the shown atoms: zmin and zmax widened by 0.01
// on each side, twelve bands between them.
struct DepthBands {
    double zmin = 0.0;
    double dz = 0.02 / 12.0;
    // The band of a depth, 1 (far) .. 12 (near).
    int band(double z) const;
    // The monochrome colour of a depth: colour indices 4 (far) to 15 (near).
    int colour(double z) const { return band(z) + 3; }
};
DepthBands depthBands(std::span<const double> shownZ);

// Stroke-font scale of the labels (x, y) for a mean pixel radius.
std::array<double, 2> labelScale(double meanPixelRadius);

// Stick radius (Angstrom) of the ball styles for a ball scale s.
double stickRadius(double s);

// The bond between a far ball P and a near ball Q of the ball styles, the
// centres already divided by their perspective factors: the stick from the
// near ball's rim as seen (S) to where it enters the far ball (E), and its
// taper t. drawn false: the bond points at the viewer or hides behind the
// near ball.
struct ClippedBond {
    bool drawn = false;
    std::array<double, 2> s{}, e{};
    double t = 1.0;
};
ClippedBond clipBond(const Vec3& p, const Vec3& q, double rp, double rq);

// The five points (the first repeated) of the stick from the near end
// (x1, y1) to the far end (x2, y2), half width r at the near end and r t'
// at the far one, t' = 0.8 t + 0.2.
std::array<std::array<double, 2>, 5> stickOutline(double x1, double y1, double x2, double y2, double t, double r);

// The simple style's bond between pixels A and B: both ends pulled in by 4
// pixels (when pull is set), the background strip around it and the
// integer midpoint of A and B.
struct PulledBond {
    std::array<int, 2> a{}, b{}, mid{};
    std::array<std::array<int, 2>, 4> strip{};
};
PulledBond pulledBond(int ax, int ay, int bx, int by, bool pull);

// The four strokes of the star marker of radius r at (x, y).
std::array<std::array<int, 4>, 4> starStrokes(int x, int y, int r);

// The shaded ball of radius r pixels at (x, y): its polygons in drawing
// order, each in shade k (colour c + 16 k), points in pixels.
struct ShadePolygon {
    int shade = 0;
    bool open = false;  // a band closed by pieces of the outline
    std::vector<std::array<int, 2>> points;
};
std::vector<ShadePolygon> shadedBall(double x, double y, double r);
// The same polygons as offsets from the centre, before rounding: one shape
// serves every ball of the same radius.
struct ShadeShape {
    int shade = 0;
    bool open = false;
    std::vector<std::array<double, 2>> offsets;
};
std::vector<ShadeShape> shadedBallShape(double r);
// The polygons of a shape at (x, y): each point at NINT(x + offset).
std::vector<ShadePolygon> placeShadedBall(const std::vector<ShadeShape>& shape, double x, double y);

// rotaxm: the right-handed rotation by angle (radians) about the axis
// through the origin, column after column.
Mat3 rotaxm(const Vec3& axis, double angle);

// The cell frame: corners (in the fixed order) and the points that split
// each edge into pieces of about 2.5 Angstrom, copied over the cells
// along each axis when `cells` is set; points in fractional coordinates,
// bonds as pairs of point numbers (1-based). room: the most points there
// is space for.
struct CellFrame {
    std::vector<Vec3> frac;
    std::vector<std::array<int, 2>> bonds;
    bool complete = true;  // false: the room ran out
};
CellFrame cellFrame(const Mat3& orth, const std::array<int, 3>& ncells, bool cells, int room, int bondRoom);

}  // namespace zix::model
