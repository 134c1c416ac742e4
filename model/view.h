// View transforms and projection of the model window as kernels: values in,
// values out. The wrappers that read and write the model store call these.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "model/store.h"

namespace zix::model {

// r = A v.
Vec3 mxv3(const Mat3& a, const Vec3& v);
// r = transpose(A) v.
Vec3 mtxv3(const Mat3& a, const Vec3& v);
// C = A B.
Mat3 mxm3(const Mat3& a, const Mat3& b);
inline constexpr Mat3 kIdentity{1, 0, 0, 0, 1, 0, 0, 0, 1};

// R M, R the rotation by angle (degrees) about the axis code rounded to the
// nearest integer: 1 x, 2 y, 3 z, 4 the axis vector (right-handed); any
// other code, or a zero axis vector, leaves M as it is.
Mat3 rotmat(const Mat3& m, double angle, double axisCode, const Vec3& axisVector);

// Cyclic Jacobi of a symmetric 3 x 3: eigenvalues d and unit eigenvectors as
// the columns of v (not sorted); converged false after 50 sweeps.
struct JacobiResult {
    Vec3 d{};
    Mat3 v{};
    bool converged = false;
};
JacobiResult jacobi(Mat3 a);

// Principal axes of points: their count, centroid, second moments about it
// ascending and the matching unit axes as columns (axis 1 the direction of
// least spread). count 0: no points, nothing else set.
struct PrincipalAxes {
    int count = 0;
    Vec3 centroid{};
    Mat3 tensor{};
    Vec3 eigval{};
    Mat3 eigvec{};
};
PrincipalAxes principalAxes(std::span<const Vec3> points);

// The turn that brings the vector v toward the viewer (+z): angle in degrees
// about the axis (vy, -vx, 0); along +z no turn, along -z the half turn
// about x. A zero vector gives no turn (angle 0).
struct AxisTurn {
    double angle = 0.0;
    Vec3 axis{0, 0, 1};
};
AxisTurn axview(const Vec3& v);

// Angle (degrees) of the turn about z that brings the screen direction
// (dx, dy) onto +x; 0 for a zero direction.
double turnToX(double dx, double dy);

// An entry as the fit and the projection see it.
struct ViewEntry {
    Vec3 xyz{};
    double disprad = 0.0;
    bool inFit = false;    // counted by the fit
    bool inCentre = false; // counted by the centring (the atoms of the fit)
};

// The fit box: xmin, ymin, xmax, ymax (+99999 / -99999 while empty).
using Box = std::array<double, 4>;
inline constexpr Box kEmptyBox{99999.0, 99999.0, -99999.0, -99999.0};
inline bool isEmptyBox(const Box& b) { return b[0] > b[2] || b[1] > b[3]; }

// Centring and fit box of the entries: the shift (cx, cy) that centres the
// x-y extent of the entries with inCentre and the box of the shifted entries
// with inFit
// grown by their radius through the perspective factor f = 1 - z / D.
// Entries at or behind the viewer (f <= 0) are left out. Without any entry
// the shift is 0 and the box stays empty.
struct FitBox {
    double cx = 0.0, cy = 0.0;
    Box box = kEmptyBox;
};
FitBox molbox(std::span<const ViewEntry> entries, double perspd);

// Box of the entries under M (no perspective), each grown by its radius;
// what the turn search of the initial view compares.
Box turnedBox(std::span<const ViewEntry> entries, const Mat3& m);

// The fit of a box into a drawing area of the given aspect: the margin
// (a quarter of the range for fit mode 5, none for 2, a twentieth else),
// then the box widened to the aspect. An empty box is taken as the unit
// square about the origin.
Box fitBox(Box box, int fitmode, double aspect);

// World-to-pixel mapping of a world window in a drawing area.
struct WorldMap {
    std::array<double, 4> wwin{};  // the window, never below 1 Angstrom
    double scaleX = 1.0, scaleY = 1.0;
    double offsetX = 0.0, offsetY = 0.0;
    double baseY = 0.0;            // inner y2 of the level less the plot origin y
};
// The mapping of the window (x1, y1, x2, y2) of the given aspect into the
// inner rectangle (width, height) with the plot origin and the inner y2.
WorldMap winmap(std::array<double, 4> wwin, double aspect, double innerWidth, double innerHeight,
                double originX, double originY, double innerY2);
// Round half away from zero.
int nint(double x);
// Pixel of a world point.
std::array<int, 2> worldPixel(const WorldMap& map, double x, double y);

// Projection of the entries: pixel x, y and radius of each, and whether it
// is in front of the viewer (f = 1 - z / D above 0); an entry at or behind
// the viewer is not projected (position 0, 0, 0). The mean pixel radius is
// taken over the first `atoms` entries with a radius above 0.
struct Projection {
    std::vector<std::array<int, 3>> scrpos;
    std::vector<unsigned char> visible;
    double meanRadius = 0.0;
};
Projection project(std::span<const ViewEntry> entries, int atoms, const WorldMap& map, double perspd);

// The world window after a pan (directions 1..4) or zoom (5 out, 6 in) by a
// percentage of its size; a zoom-in is held at half the size on each side,
// so the window never turns inside out.
std::array<double, 4> zoom(std::array<double, 4> wwin, int direction, double percent);

// Drawing order, far (small z) to near: a stable sort of the entries of
// `order` that are not hidden (disprad >= 0), hidden ones keeping their
// positions. z and disprad are indexed by entry number (1-based, index 0
// unused); order holds entry numbers.
void depthOrder(std::span<int> order, std::span<const double> z, std::span<const double> disprad);

// The turn about z (multiple of 10 degrees, 0 when none) among 10..180 that
// gives the first strictly narrower fit than no turn: the search of the
// initial view. Widths are compared fitted to the aspect (fit mode 4).
double bestTurnAboutZ(std::span<const ViewEntry> entries, double aspect);

}  // namespace zix::model
