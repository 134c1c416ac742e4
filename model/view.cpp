/*
 * Holds the geometry of the view: 3x3 matrix products, rotations, principal axes, and the steps
 * from model coordinates to pixels. The functions work on their arguments and share no state. For
 * a picture, molbox or turnedBox gives the extent, fitBox shapes it to the window, winmap derives
 * scales and offsets, and project turns entries into pixel positions and radii. The viewer looks
 * along z from the positive side, so a larger z is nearer.
 */
#include "model/view.h"

#include <algorithm>
#include <cmath>

namespace zix::model {

namespace {
// Matrices are stored by columns: element (0, 1) is at index 3. Initialiser lists of nine numbers
// must be read the same way.
double& el(Mat3& a, int i, int j) { return a[i + 3 * j]; }
double el(const Mat3& a, int i, int j) { return a[i + 3 * j]; }
constexpr double kPi = 3.14159265358979323846;
}  // namespace

Vec3 mxv3(const Mat3& a, const Vec3& v) {
    Vec3 r{};
    for (int i = 0; i < 3; ++i) r[i] = el(a, i, 0) * v[0] + el(a, i, 1) * v[1] + el(a, i, 2) * v[2];
    return r;
}

// Multiplies by the transpose, which for a pure rotation is the inverse and so undoes mxv3.
Vec3 mtxv3(const Mat3& a, const Vec3& v) {
    Vec3 r{};
    for (int i = 0; i < 3; ++i) r[i] = el(a, 0, i) * v[0] + el(a, 1, i) * v[1] + el(a, 2, i) * v[2];
    return r;
}

// In the product b acts first and a second. The result has its own storage, so an argument may be
// assigned from it.
Mat3 mxm3(const Mat3& a, const Mat3& b) {
    Mat3 c{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) el(c, i, j) = el(a, i, 0) * el(b, 0, j) + el(a, i, 1) * el(b, 1, j) + el(a, i, 2) * el(b, 2, j);
    return c;
}

// The new turn is applied after m. Codes other than 1 to 4 leave m unchanged. A positive angle
// about z carries x towards y: 90 degrees takes (1, 0, 0) to (0, 1, 0).
Mat3 rotmat(const Mat3& m, double angle, double axisCode, const Vec3& axisVector) {
    const long k = std::lround(axisCode);
    if (k < 1 || k > 4) return m;
    const double theta = angle * kPi / 180.0, s = std::sin(theta), c = std::cos(theta);
    Mat3 r{};
    if (k == 1) {
        r = {1, 0, 0, 0, c, s, 0, -s, c};
    } else if (k == 2) {
        r = {c, 0, -s, 0, 1, 0, s, 0, c};
    } else if (k == 3) {
        r = {c, s, 0, -s, c, 0, 0, 0, 1};
    } else {
        const double len = std::sqrt(axisVector[0] * axisVector[0] + axisVector[1] * axisVector[1] + axisVector[2] * axisVector[2]);
        // A zero vector has no direction, and dividing by its length would fill the matrix with
        // NaN.
        if (len == 0.0) return m;
        const Vec3 u{axisVector[0] / len, axisVector[1] / len, axisVector[2] / len};
        for (int i = 0; i < 3; ++i) el(r, i, i) = u[i] * u[i] * (1.0 - c) + c;
        const int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
        // The signed axis components for the pairs xy, xz and yz. The minus on the middle one
        // keeps all three turns in the same sense.
        const double w[3] = {u[2], -u[1], u[0]};
        for (int p = 0; p < 3; ++p) {
            const int i = pairs[p][0], j = pairs[p][1];
            el(r, i, j) = u[i] * u[j] * (1.0 - c) - w[p] * s;
            el(r, j, i) = u[i] * u[j] * (1.0 - c) + w[p] * s;
        }
    }
    return mxm3(r, m);
}

// Diagonalises a symmetric matrix by plane rotations, each clearing one off-diagonal pair. Later
// rotations partly refill cleared pairs, hence the repeated sweeps. The sum of squared diagonal
// elements grows as the rest shrinks, so its growth measures progress. The eigenvalues come out
// unsorted, matching the columns of v.
JacobiResult jacobi(Mat3 a) {
    JacobiResult out;
    out.v = kIdentity;
    double s = el(a, 0, 0) * el(a, 0, 0) + el(a, 1, 1) * el(a, 1, 1) + el(a, 2, 2) * el(a, 2, 2);
    const int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (int sweep = 0; sweep < 50; ++sweep) {
        for (const auto& pq : pairs) {
            const int p = pq[0], q = pq[1];
            const double diff = el(a, p, p) - el(a, q, q);
            double cs, sn;
            // Equal diagonal elements call for a turn of 45 degrees: values 2 and 2 with 1 beside
            // them become 3 and 1. If the off-diagonal is zero too, any turn in that plane is
            // valid.
            if (std::fabs(diff) <= 1e-11) {
                cs = sn = 1.0 / std::sqrt(2.0);
            } else if (std::fabs(el(a, p, q)) <= 1e-11) {
                el(a, p, q) = el(a, q, p) = 0.0;
                continue;
            } else {
                // The sign follows diff so that the smaller of the possible turns is taken. For
                // diagonals 4 and 1 with 2 beside them, diff is 3, b is 4 and r is 5, which gives
                // cs 0.894, sn 0.447 and the eigenvalues 5 and 0.
                const double b = 2.0 * el(a, p, q) * (diff < 0.0 ? -1.0 : 1.0);
                const double r = std::sqrt(b * b + diff * diff);
                cs = std::sqrt((std::fabs(diff) / r + 1.0) / 2.0);
                sn = b / (2.0 * cs * r);
            }
            // A := J^T A J with J the plane rotation in (p, q); V := V J.
            for (int k = 0; k < 3; ++k) {
                // Both old values are saved first, because the second formula still needs the one
                // the first overwrites.
                const double akp = el(a, k, p), akq = el(a, k, q);
                el(a, k, p) = cs * akp + sn * akq;
                el(a, k, q) = -sn * akp + cs * akq;
            }
            for (int k = 0; k < 3; ++k) {
                const double apk = el(a, p, k), aqk = el(a, q, k);
                el(a, p, k) = cs * apk + sn * aqk;
                el(a, q, k) = -sn * apk + cs * aqk;
            }
            // The element is zero in theory, and setting it removes the rounding residue.
            el(a, p, q) = el(a, q, p) = 0.0;
            for (int k = 0; k < 3; ++k) {
                const double vkp = el(out.v, k, p), vkq = el(out.v, k, q);
                el(out.v, k, p) = cs * vkp + sn * vkq;
                el(out.v, k, q) = -sn * vkp + cs * vkq;
            }
        }
        out.d = {el(a, 0, 0), el(a, 1, 1), el(a, 2, 2)};
        const double s1 = out.d[0] * out.d[0] + out.d[1] * out.d[1] + out.d[2] * out.d[2];
        // The first test also protects the division when the matrix is close to zero. After 50
        // sweeps without success the last values are returned with converged left unset.
        if (std::fabs(s1) <= 1e-5 || 1.0 - s / s1 < 1e-8) {
            out.converged = true;
            return out;
        }
        s = s1;
    }
    return out;
}

// The tensor is a plain sum, not divided by the count, so eigenvalues grow with the number of
// points. They are sorted upwards and the last axis has the largest spread: (0, 0, 0) and (2, 0,
// 0) give 0, 0 and 2, the 2 belonging to x.
PrincipalAxes principalAxes(std::span<const Vec3> points) {
    PrincipalAxes out;
    out.count = static_cast<int>(points.size());
    if (out.count == 0) return out;
    for (const auto& p : points)
        for (int k = 0; k < 3; ++k) out.centroid[k] += p[k];
    for (int k = 0; k < 3; ++k) out.centroid[k] /= out.count;
    for (const auto& p : points) {
        const Vec3 d{p[0] - out.centroid[0], p[1] - out.centroid[1], p[2] - out.centroid[2]};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) el(out.tensor, i, j) += d[i] * d[j];
    }
    const JacobiResult j = jacobi(out.tensor);
    std::array<int, 3> idx{0, 1, 2};
    std::stable_sort(idx.begin(), idx.end(), [&](int x, int y) { return j.d[x] < j.d[y]; });
    for (int k = 0; k < 3; ++k) {
        out.eigval[k] = j.d[idx[k]];
        // The columns are permuted along with the values, so that column k still belongs to
        // eigval[k].
        for (int i = 0; i < 3; ++i) el(out.eigvec, i, k) = el(j.v, i, idx[k]);
    }
    return out;
}

// Gives the turn that brings v onto +z. The axis is the cross product of v and z and is not
// normalised, which rotmat does itself. For (1, 0, 1) the result is 45 degrees about (0, -1, 0).
AxisTurn axview(const Vec3& v) {
    AxisTurn out;
    const double rxy = std::sqrt(v[0] * v[0] + v[1] * v[1]);
    const double len = std::sqrt(rxy * rxy + v[2] * v[2]);
    if (len == 0.0) return out;
    const double t = rxy / len;
    // t is the sine of the angle to the z line. From 0.999 up it counts as a right angle, which
    // keeps the root in the divisor away from zero.
    double angle = t >= 0.999 ? 90.0 : std::atan(t / std::sqrt(1.0 - t * t)) * 180.0 / kPi;
    // The sine is the same on both sides of the xy plane, so the sign of z decides: (1, 0, -1)
    // gives 135 instead of 45.
    if (v[2] < 0.0) angle = 180.0 - angle;
    out.angle = angle;
    out.axis = {v[1], -v[0], 0.0};
    // Along z the turn is about z, except that a vector pointing away from
    // the viewer needs the half turn about x to come round.
    if (std::fabs(v[0]) < 1e-5 && std::fabs(v[1]) < 1e-5) out.axis = v[2] < 0.0 ? Vec3{1, 0, 0} : Vec3{0, 0, 1};
    return out;
}

double turnToX(double dx, double dy) {
    const double len = std::sqrt(dx * dx + dy * dy);
    if (len == 0.0) return 0.0;
    // Rounding can push the quotient just past 1, where acos would return NaN.
    double angle = std::acos(std::clamp(dx / len, -1.0, 1.0)) * 180.0 / kPi;
    // A direction above the x axis has to turn back: (0, 1) gives -90.
    if (dy > 0.0) angle = -angle;
    return angle;
}

namespace {
void grow(Box& b, double x, double y) {
    b[0] = std::min(b[0], x);
    b[1] = std::min(b[1], y);
    b[2] = std::max(b[2], x);
    b[3] = std::max(b[3], y);
}
}  // namespace

// The centre comes from the bare positions, and the box then adds radii and perspective around it.
// Without centred entries the centre keeps its default.
FitBox molbox(std::span<const ViewEntry> entries, double perspd) {
    FitBox out;
    Box b = kEmptyBox;
    for (const auto& e : entries)
        if (e.inCentre) grow(b, e.xyz[0], e.xyz[1]);
    if (!isEmptyBox(b)) {
        out.cx = (b[0] + b[2]) / 2.0;
        out.cy = (b[1] + b[3]) / 2.0;
    }
    for (const auto& e : entries) {
        if (!e.inFit) continue;
        // The perspective divisor shrinks as a point comes nearer. With perspd 10 and z 5 it is
        // 0.5, so x 2 with radius 1 spans 2 to 6. Points at or behind the eye are dropped, since
        // they have no finite image.
        const double f = 1.0 - e.xyz[2] / perspd;
        if (!(f > 0.0)) continue;
        const double x = e.xyz[0] - out.cx, y = e.xyz[1] - out.cy, r = e.disprad;
        grow(out.box, (x - r) / f, (y - r) / f);
        grow(out.box, (x + r) / f, (y + r) / f);
    }
    return out;
}

// Perspective is left out here, unlike in molbox. The radii need no turning because they are those
// of spheres.
Box turnedBox(std::span<const ViewEntry> entries, const Mat3& m) {
    Box b = kEmptyBox;
    for (const auto& e : entries) {
        if (!e.inFit) continue;
        const Vec3 q = mxv3(m, e.xyz);
        grow(b, q[0] - e.disprad, q[1] - e.disprad);
        grow(b, q[0] + e.disprad, q[1] + e.disprad);
    }
    return b;
}

Box fitBox(Box b, int fitmode, double aspect) {
    if (isEmptyBox(b)) b = {-0.5, -0.5, 0.5, 0.5};
    if (!(aspect > 0.0) || !std::isfinite(aspect)) aspect = 1.0;
    // The margin is a quarter of the extent per side in mode 5 and a twentieth otherwise. Mode 2
    // takes none.
    const double m = fitmode == 5 ? 4.0 : 20.0;
    if (fitmode != 2) {
        const double dx = (b[2] - b[0]) / m, dy = (b[3] - b[1]) / m;
        b = {b[0] - dx, b[1] - dy, b[2] + dx, b[3] + dy};
    }
    double w = b[2] - b[0], h = b[3] - b[1];
    // The shorter direction is widened about its centre, so nothing is cut off. In mode 2, a box
    // from 0 to 2 both ways with aspect 2 becomes -1 to 3 in x and keeps its height.
    if (h * aspect >= w) {
        const double grow = (h * aspect - w) / 2.0;
        b[0] -= grow;
        w = h * aspect;
    } else {
        const double grow = (w / aspect - h) / 2.0;
        b[1] -= grow;
        h = w / aspect;
    }
    b[2] = b[0] + w;
    b[3] = b[1] + h;
    return b;
}

// Halves go away from zero, 2.5 to 3 and -2.5 to -3, which keeps rounding symmetric about the
// origin.
int nint(double x) { return static_cast<int>(x < 0.0 ? -std::floor(-x + 0.5) : std::floor(x + 0.5)); }

WorldMap winmap(std::array<double, 4> w, double aspect, double innerWidth, double innerHeight, double originX,
                double originY, double innerY2) {
    if (!(aspect > 0.0) || !std::isfinite(aspect)) aspect = 1.0;
    // A window narrower than one unit is enlarged about its centre, which bounds the scale. Width
    // 0.2 with aspect 2 becomes 1 by 0.5, and the height test below then makes it 2 by 1.
    if (std::fabs(w[2] - w[0]) < 1.0) {
        const double cx = (w[0] + w[2]) / 2.0, cy = (w[1] + w[3]) / 2.0;
        w[0] = cx - 0.5;
        w[2] = cx + 0.5;
        const double half = (w[2] - w[0]) / aspect / 2.0;
        w[1] = cy - half;
        w[3] = cy + half;
    }
    if (std::fabs(w[3] - w[1]) < 1.0) {
        const double cx = (w[0] + w[2]) / 2.0, cy = (w[1] + w[3]) / 2.0;
        w[1] = cy - 0.5;
        w[3] = cy + 0.5;
        const double half = (w[3] - w[1]) * aspect / 2.0;
        w[0] = cx - half;
        w[2] = cx + half;
    }
    WorldMap m;
    m.wwin = w;
    m.scaleX = innerWidth / (w[2] - w[0]);
    m.scaleY = innerHeight / (w[3] - w[1]);
    // The offsets are in world units and are added before scaling. They place the left edge at
    // originX and, after the flip in worldPixel, the lower edge at innerY2.
    m.offsetX = originX / m.scaleX - w[0];
    m.offsetY = -(originY / m.scaleY + w[1]);
    m.baseY = innerY2 - originY;
    return m;
}

std::array<int, 2> worldPixel(const WorldMap& m, double x, double y) {
    return {nint((x + m.offsetX) * m.scaleX), static_cast<int>(m.baseY) - nint((y + m.offsetY) * m.scaleY)};
}

// Results keep the index of their entry, and dropped ones stay zero with visible 0. Visible means
// in front of the eye: a hidden atom with a negative radius is projected too, so callers must test
// the radius.
Projection project(std::span<const ViewEntry> entries, int atoms, const WorldMap& m, double perspd) {
    Projection out;
    out.scrpos.assign(entries.size(), {0, 0, 0});
    out.visible.assign(entries.size(), 0);
    double sum = 0.0;
    int count = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto& e = entries[i];
        const double f = 1.0 - e.xyz[2] / perspd;
        if (!(f > 0.0)) continue;
        const auto px = worldPixel(m, e.xyz[0] / f, e.xyz[1] / f);
        const int pr = nint(e.disprad / f * m.scaleX);
        out.scrpos[i] = {px[0], px[1], pr};
        out.visible[i] = 1;
        // The mean covers atoms that are at least one pixel in radius, so tiny or hidden ones do
        // not pull it down.
        if (static_cast<int>(i) < atoms && pr > 0) {
            sum += pr;
            ++count;
        }
    }
    out.meanRadius = count > 0 ? sum / count : 0.0;
    return out;
}

std::array<double, 4> zoom(std::array<double, 4> w, int direction, double percent) {
    // Each side moves in by this share, so at 50 the window has no width left and beyond that its
    // edges would cross.
    if (direction == 6) percent = std::min(percent, 50.0);
    const double dx = (w[2] - w[0]) * percent * 0.01, dy = (w[3] - w[1]) * percent * 0.01;
    switch (direction) {
        case 1: w[0] += dx; w[2] += dx; break;
        case 2: w[0] -= dx; w[2] -= dx; break;
        case 3: w[1] += dy; w[3] += dy; break;
        case 4: w[1] -= dy; w[3] -= dy; break;
        // Zooming out and in by the same percentage does not cancel: a width of 100 grows to 120
        // at 10 percent, then shrinks to 96.
        case 5: w = {w[0] - dx, w[1] - dy, w[2] + dx, w[3] + dy}; break;
        case 6: w = {w[0] + dx, w[1] + dy, w[2] - dx, w[3] - dy}; break;
        default: break;
    }
    return w;
}

// Sorts the shown entries among the places they already hold, so hidden ones do not move. With
// entry 2 hidden, z 5 for entry 1 and z 1 for entry 3, the order 1, 2, 3 becomes 3, 2, 1. The
// spans z and disprad are indexed by entry number, not by place.
void depthOrder(std::span<int> order, std::span<const double> z, std::span<const double> disprad) {
    std::vector<int> positions, shown;
    positions.reserve(order.size());
    shown.reserve(order.size());
    for (size_t p = 0; p < order.size(); ++p)
        if (disprad[order[p]] >= 0.0) {
            positions.push_back(static_cast<int>(p));
            shown.push_back(order[p]);
        }
    // A stable sort keeps entries of equal depth in their previous order, so they do not swap
    // between redraws.
    std::stable_sort(shown.begin(), shown.end(), [&](int a, int b) { return z[a] < z[b]; });
    for (size_t k = 0; k < positions.size(); ++k) order[positions[k]] = shown[k];
}

double bestTurnAboutZ(std::span<const ViewEntry> entries, double aspect) {
    const Box b0 = fitBox(turnedBox(entries, kIdentity), 4, aspect);
    const double w0 = b0[2] - b0[0];
    for (int angle = 10; angle <= 180; angle += 10) {
        const Mat3 m = rotmat(kIdentity, angle, 3, {});
        const Box b = fitBox(turnedBox(entries, m), 4, aspect);
        // Stops at the first step with a narrower fitted window than the unturned one, without
        // searching for the narrowest. Comparing widths is enough because the aspect is fixed.
        if (b[2] - b[0] < w0) return angle;
    }
    return 0.0;
}

}  // namespace zix::model
