/*
 * Computes the shapes of the model display as plain values: coordinates, radii or cell data go in,
 * and points, polygons or scale factors come out, with no drawing and no state kept between calls.
 * The largest part builds a lit sphere: a start point is stepped toward the light, each step is
 * turned about the light direction into a curve, and neighbouring curves are joined with pieces of
 * the outline into polygons, to be painted in the order returned. The cell frame grows a point
 * list and a bond list together, and its bonds refer to points by their 1-based place in that
 * list.
 */
#include "model/drawgeom.h"

#include <algorithm>
#include <cmath>

#include "model/view.h"

namespace zix::model {

namespace {

// Radians per degree: multiply to get radians, divide to get degrees.
constexpr double kDegree = 3.14159265358979323846 / 180.0;

Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double norm(const Vec3& a) { return std::sqrt(dot(a, a)); }
// The point of the sphere of radius r toward d.
Vec3 toward(const Vec3& d, double r) {
    const double n = norm(d);
    // A zero vector has no direction, so the origin is returned instead of dividing by zero.
    if (n == 0.0) return {0.0, 0.0, 0.0};
    return {r * d[0] / n, r * d[1] / n, r * d[2] / n};
}

}  // namespace

int DepthBands::band(double z) const {
    // With depths from 0 to 1, zmin is -0.01 and dz 0.085: z = 0 gives 1.12, so band 1, and z = 1
    // gives 12.88, so band 12. The clamp catches depths outside the range the bands were built
    // from.
    const double b = std::trunc((z - zmin) / dz + 1.0);
    return static_cast<int>(std::clamp(b, 1.0, 12.0));
}

DepthBands depthBands(std::span<const double> shownZ) {
    DepthBands d;
    if (shownZ.empty()) return d;
    const auto [lo, hi] = std::minmax_element(shownZ.begin(), shownZ.end());
    // The margin also keeps dz above zero when all depths are equal: the span is then 0.02, and
    // the atoms fall near the middle band.
    d.zmin = *lo - 0.01;
    d.dz = (*hi + 0.01 - d.zmin) / 12.0;
    return d;
}

// Each limit belongs to the larger step: a radius of exactly 10 gives {1.0, 1.5}.
std::array<double, 2> labelScale(double m) {
    if (m < 10.0) return {0.75, 1.0};
    if (m < 15.0) return {1.0, 1.5};
    if (m < 22.0) return {1.5, 2.0};
    if (m < 30.0) return {2.0, 2.8};
    return {3.0, 4.0};
}

double stickRadius(double s) {
    if (s <= 0.05) return 0.035;
    if (s >= 0.4) return 0.08;
    // The straight line joins the two fixed ends: 0.05 gives 0.035 and 0.4 gives 0.08, so the
    // radius does not jump at either limit.
    return 0.1285714 * s + 0.0285714;
}

ClippedBond clipBond(const Vec3& p, const Vec3& q, double rp, double rq) {
    ClippedBond b;
    // d runs from the near ball Q to the far ball P.
    const Vec3 d{p[0] - q[0], p[1] - q[1], p[2] - q[2]};
    const double xy2 = d[0] * d[0] + d[1] * d[1];
    if (xy2 < 0.001) return b;  // the bond points at the viewer
    const double l3 = norm(d), lxy = std::sqrt(xy2);
    // The near end uses the length in the screen plane, the far end the length in space. For Q at
    // the origin, P = (3, 0, -4), rq = 0.5 and rp = 1, S is (0.5, 0) and E is (3 - 3/5, 0) = (2.4,
    // 0).
    b.s = {q[0] + d[0] / lxy * rq, q[1] + d[1] / lxy * rq};
    b.e = {p[0] - d[0] * (rp / l3), p[1] - d[1] * (rp / l3)};
    if (std::hypot(b.e[0] - q[0], b.e[1] - q[1]) < rq) return b;  // behind the near ball
    // The taper is 1 for a bond lying in the screen plane and falls toward 0 as it turns to the
    // viewer; the example above gives (5 - 4) / 5 = 0.2.
    b.t = (l3 - std::fabs(d[2])) / l3;
    b.drawn = true;
    return b;
}

std::array<std::array<double, 2>, 5> stickOutline(double x1, double y1, double x2, double y2, double t, double r) {
    // Maps a taper of 0..1 to 0.2..1, so that a steep bond does not shrink to a point.
    t = 0.8 * t + 0.2;
    std::array<std::array<double, 2>, 5> q{};
    if (std::fabs(x1 - x2) < 1e-5) {
        q = {{{x1 - r, y1}, {x2 - r, y2}, {x2 + r, y2}, {x1 + r, y1}, {x1 - r, y1}}};
        return q;
    }
    const double m = (y2 - y1) / (x2 - x1);
    if (std::fabs(m) <= 1e-5) {
        q = {{{x1, y1 - r}, {x2, y2 - r * t}, {x2, y2 + r * t}, {x1, y1 + r}, {x1, y1 - r}}};
        return q;
    }
    const double len = std::hypot(x2 - x1, y2 - y1);
    // Unit normal of the stick; the corners run up one side and back down the other. From (0, 0)
    // to (3, 4) it is (-0.8, 0.6). The near-vertical branch has already taken coinciding ends, so
    // len is not zero here.
    const double nx = -(y2 - y1) / len, ny = (x2 - x1) / len;
    q = {{{x1 + r * nx, y1 + r * ny},
          {x2 + r * t * nx, y2 + r * t * ny},
          {x2 - r * t * nx, y2 - r * t * ny},
          {x1 - r * nx, y1 - r * ny},
          {x1 + r * nx, y1 + r * ny}}};
    return q;
}

PulledBond pulledBond(int ax, int ay, int bx, int by, bool pull) {
    PulledBond p;
    p.a = {ax, ay};
    p.b = {bx, by};
    // Taken from the ends as passed in, before any pulling; integer division drops the half pixel.
    p.mid = {(ax + bx) / 2, (ay + by) / 2};
    const double len = std::hypot(bx - ax, by - ay);
    // Coinciding ends get a zero direction, so nothing is pulled and the strip collapses to one
    // point.
    const double ux = len > 0.0 ? (bx - ax) / len : 0.0, uy = len > 0.0 ? (by - ay) / len : 0.0;
    if (pull) {
        p.a = {static_cast<int>(ax + 4.0 * ux), static_cast<int>(ay + 4.0 * uy)};
        p.b = {static_cast<int>(bx - 4.0 * ux), static_cast<int>(by - 4.0 * uy)};
    }
    // The strip: one pixel to each side of the pulled bond.
    p.strip = {{{static_cast<int>(p.a[0] + uy), static_cast<int>(p.a[1] - ux)},
                {static_cast<int>(p.b[0] + uy), static_cast<int>(p.b[1] - ux)},
                {static_cast<int>(p.b[0] - uy), static_cast<int>(p.b[1] + ux)},
                {static_cast<int>(p.a[0] - uy), static_cast<int>(p.a[1] + ux)}}};
    return p;
}

std::array<std::array<int, 4>, 4> starStrokes(int x, int y, int r) {
    // At least one pixel, so the diagonals stay visible at the smallest radii; r = 5 gives 4.
    const int d = std::max(1, nint(0.8 * r));
    return {{{x - r, y, x + r, y}, {x, y - r, x, y + r}, {x - d, y - d, x + d, y + d}, {x - d, y + d, x + d, y - d}}};
}

Mat3 rotaxm(const Vec3& axis, double angle) {
    const double n = norm(axis);
    if (n == 0.0) return kIdentity;
    const Vec3 u{axis[0] / n, axis[1] / n, axis[2] / n};
    const double c = std::cos(angle), s = std::sin(angle);
    Mat3 m{};
    // Rodrigues' formula: cos I + (1 - cos) u uT here, and the antisymmetric sine part below.
    // Element (i, j) is at i + 3 j, so a quarter turn about z has (0, 1, 0) as its first column.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i + 3 * j] = (i == j ? c : 0.0) + (1.0 - c) * u[i] * u[j];
    // + sin(angle) [u]x
    m[1 + 3 * 0] += s * u[2];
    m[0 + 3 * 1] -= s * u[2];
    m[2 + 3 * 0] -= s * u[1];
    m[0 + 3 * 2] += s * u[1];
    m[2 + 3 * 1] += s * u[0];
    m[1 + 3 * 2] -= s * u[0];
    return m;
}

namespace {

// One curve of equal lighting on the shaded ball.
struct LitCurve {
    Vec3 start{};
    std::vector<Vec3> traced;  // the points strictly after the start (and before the outline point)
    bool closed = false;
    Vec3 outlinePoint{};       // where the curve leaves the front (open curves)
};

// The screen angle (degrees) of a sphere point.
double pointAngle(const Vec3& p, double r) {
    const double cx = std::clamp(p[0] / r, -0.999999, 0.999999);
    // The sign of y is turned because pixel rows grow downward while angles grow upward.
    const double cy = std::clamp(-p[1] / r, -0.999999, 0.999999);
    return std::atan2(cy, cx) / kDegree;
}

// Turns the start repeatedly by the given rotation until the point passes behind the outline or
// the circle is nearly complete.
LitCurve traceCurve(const Vec3& start, const Mat3& turn) {
    LitCurve c;
    c.start = start;
    Vec3 last = start;
    // With the 10 degree turn used below, 35 steps reach 350 degrees; one more would repeat the
    // start.
    for (int step = 0; step < 35; ++step) {
        const Vec3 next = mxv3(turn, last);
        if (next[2] < -0.1) {
            // Halve between the point behind (a) and the last in front (b).
            Vec3 a = next, b = last, m{};
            // Stops once z is within 0.1 of the outline plane. The midpoint lies on the chord and
            // is not pushed back onto the sphere; the count only bounds the search.
            for (int it = 0; it < 200; ++it) {
                m = {(a[0] + b[0]) / 2.0, (a[1] + b[1]) / 2.0, (a[2] + b[2]) / 2.0};
                if (std::fabs(m[2]) <= 0.1) break;
                (m[2] >= 0.0 ? b : a) = m;
            }
            c.outlinePoint = m;
            return c;
        }
        c.traced.push_back(next);
        last = next;
    }
    c.closed = true;
    return c;
}

}  // namespace

std::vector<ShadePolygon> shadedBall(double x, double y, double r) { return placeShadedBall(shadedBallShape(r), x, y); }

std::vector<ShadePolygon> placeShadedBall(const std::vector<ShadeShape>& shape, double x, double y) {
    std::vector<ShadePolygon> out;
    out.reserve(shape.size());
    for (const ShadeShape& s : shape) {
        ShadePolygon p{s.shade, s.open, {}};
        p.points.reserve(s.offsets.size());
        // Rounding comes after the centre is added, so a corner shared by two polygons lands on
        // the same pixel in both.
        for (const auto& o : s.offsets) p.points.push_back({nint(x + o[0]), nint(y + o[1])});
        out.push_back(std::move(p));
    }
    return out;
}

std::vector<ShadeShape> shadedBallShape(double r) {
    std::vector<ShadeShape> out;
    // Written as a negation so that NaN is rejected along with zero and negative radii.
    if (!(r > 0.0)) return out;
    auto pixel = [&](const Vec3& p) { return std::array<double, 2>{p[0], p[1]}; };
    auto rim = [&](double deg) {
        // The outline is drawn one percent outside the sphere, with y turned as in pointAngle.
        return std::array<double, 2>{1.01 * r * std::cos(deg * kDegree), -(1.01 * r * std::sin(deg * kDegree))};
    };
    // Direction of the light: from the upper left and in front of the screen.
    const Vec3 lp = toward({-1.0, -1.0, 1.1}, r);
    // p1 lies in the screen plane at right angles to the light; turning about it carries a point
    // from the outline over the front toward the light.
    const Vec3 p1 = toward(cross({0.0, 0.0, r}, lp), r);
    Vec3 pt = toward(cross(lp, p1), r);
    if (pt[2] <= 0.0) pt = {-pt[0], -pt[1], -pt[2]};
    // pe is the outline point facing away from the light, at -45 degrees on the screen.
    const Vec3 pe = toward({pt[0], pt[1], 0.0}, r);
    const double e = std::acos(std::clamp(dot(pe, pt) / (r * r), -0.999999, 0.999999)) / kDegree;
    // The light is e + 90 degrees from pe, about 52.1 + 90 = 142.1, so eleven steps of about 12.9
    // degrees would end exactly at the light.
    const double step = (e + 90.0) / 11.0;
    const Mat3 r1 = rotaxm(p1, step * kDegree);
    const Mat3 plus = rotaxm(lp, 10.0 * kDegree), minus = rotaxm(lp, -10.0 * kDegree);

    // The mirror points of a curve: its start turned back, 1..m times.
    auto mirrors = [&](const LitCurve& c) {
        std::vector<Vec3> m;
        Vec3 p = c.start;
        // The sphere and the light are symmetric about the plane through the light and the view
        // axis, so turning the other way gives the second half without another trace. The mirrored
        // outline point is left out; the second arc supplies that end.
        for (size_t i = 0; i < c.traced.size(); ++i) m.push_back(p = mxv3(minus, p));
        return m;
    };
    // n steps of size d from angle a0: the ends of the steps.
    auto arc = [&](std::vector<std::array<double, 2>>& pts, double a0, double d, int n) {
        for (int i = 1; i <= n; ++i) pts.push_back(rim(a0 + i * d));
    };
    // Splits an angle into whole steps of about 6 degrees, at least one, and keeps its sign in d:
    // 40 degrees gives n = 6 and d = 6.67.
    auto steps = [](double extent, int& n, double& d) {
        n = static_cast<int>(std::trunc(extent / 6.0));
        if (n < 0) n = -n;
        if (n == 0) n = 1;
        d = extent / n;
    };

    int k = 1;
    Vec3 s = pe;
    LitCurve prev;
    bool havePrev = false, closedSeen = false;
    // The outline already covered runs from prevStart to secondEnd and widens evenly to both sides
    // of pe with each open curve.
    double prevStart = pointAngle(pe, r);  // the far end of the next first arc
    double secondEnd = prevStart;          // where the second arcs have reached
    std::array<double, 2> secondLast{};
    // The previous curve backward (its outline point to its start), its
    // mirror points outward and the last point of its second arc.
    auto backAlongPrevious = [&](std::vector<std::array<double, 2>>& pts) {
        pts.push_back(pixel(prev.outlinePoint));
        for (size_t i = prev.traced.size(); i-- > 0;) pts.push_back(pixel(prev.traced[i]));
        pts.push_back(pixel(prev.start));
        for (const Vec3& m : mirrors(prev)) pts.push_back(pixel(m));
        pts.push_back(secondLast);
    };
    for (int j = 1; j <= 40; ++j) {
        s = mxv3(r1, s);
        // Keeps the start on the front half.
        s[2] = std::fabs(s[2]);
        const LitCurve c = traceCurve(s, plus);
        if (!c.closed) {
            ShadeShape poly{k, true, {}};
            auto& pts = poly.offsets;
            pts.push_back(pixel(c.start));
            for (const Vec3& p : c.traced) pts.push_back(pixel(p));
            pts.push_back(pixel(c.outlinePoint));
            double a = pointAngle(c.outlinePoint, r);
            // Keeps the angle falling steadily from -45 past -180: an angle of 170 becomes -190,
            // so the arc length below stays positive.
            if (a > 0.0) a -= 360.0;
            int n = 0;
            double d = 0.0;
            steps(prevStart - a, n, d);
            arc(pts, a, d, n);
            if (havePrev) backAlongPrevious(pts);
            // The second arc repeats the first one's n and d, which is right because the two sides
            // mirror each other.
            arc(pts, secondEnd, d, n);
            secondEnd += n * d;
            secondLast = rim(secondEnd);
            const std::vector<Vec3> m = mirrors(c);
            // The mirror points are added in reverse, leading from the outline back to the curve's
            // start and closing the polygon.
            for (size_t i = m.size(); i-- > 0;) pts.push_back(pixel(m[i]));
            out.push_back(std::move(poly));
            prevStart = a;
            prev = c;
            havePrev = true;
        } else {
            if (!closedSeen) {
                closedSeen = true;
                // The disk beyond the last open curve.
                ShadeShape poly{k, false, {}};
                auto& pts = poly.offsets;
                // The rest of the outline goes from secondEnd round to prevStart one turn later:
                // with -200 and 110 the target is 160 and 50 degrees remain. With no open curve it
                // is the full circle.
                const double target = havePrev ? prevStart + 360.0 : secondEnd + 360.0;
                int n = 0;
                double d = 0.0;
                steps(target - secondEnd, n, d);
                pts.push_back(rim(secondEnd + n * d));
                if (havePrev) backAlongPrevious(pts);
                arc(pts, secondEnd, d, n);
                out.push_back(std::move(poly));
                // The disk uses up a shade of its own. For r = 20 the curves 1 to 8 are open, the
                // disk is shade 9 and the closed circles are 10 and 11.
                ++k;
            }
            ShadeShape poly{k, false, {}};
            // A closed curve is filled whole, over what was painted before it, so the circles must
            // stay in order from the largest to the one nearest the light.
            poly.offsets.push_back(pixel(c.start));
            for (const Vec3& p : c.traced) poly.offsets.push_back(pixel(p));
            out.push_back(std::move(poly));
        }
        if (k >= 11) break;
        ++k;
    }
    return out;
}

CellFrame cellFrame(const Mat3& orth, const std::array<int, 3>& ncells, bool cells, int room, int bondRoom) {
    CellFrame f;
    auto addPoint = [&](const Vec3& p) {
        if (static_cast<int>(f.frac.size()) >= room) {
            f.complete = false;
            return false;
        }
        f.frac.push_back(p);
        return true;
    };
    auto addBond = [&](int a, int b) {
        const int n = static_cast<int>(f.frac.size());
        // Bonds to points that found no room are dropped, so a partial frame never refers to a
        // missing point.
        if (a > n || b > n) return;
        if (static_cast<int>(f.bonds.size()) >= bondRoom) {
            f.complete = false;
            return;
        }
        f.bonds.push_back({a, b});
    };
    static constexpr Vec3 kCorners[8] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0},
                                         {1, 1, 0}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}};
    for (const Vec3& c : kCorners)
        if (!addPoint(c)) return f;
    static constexpr int kEdges[12][2] = {{1, 4}, {1, 5}, {1, 6}, {2, 4}, {2, 5}, {2, 7},
                                          {3, 4}, {3, 6}, {3, 7}, {8, 5}, {8, 6}, {8, 7}};
    for (const auto& edge : kEdges) {
        const Vec3 a = kCorners[edge[0] - 1], b = kCorners[edge[1] - 1];
        const Vec3 d{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const double len = norm(mxv3(orth, d));
        // Step along the edge as a fraction of it. An edge of 9 Angstrom gives 0.278 and points at
        // 0.278, 0.556 and 0.833, and the last piece takes the remaining 1.5 Angstrom. A zero
        // length gets a step of 1 to avoid the division.
        const double t0 = len > 0.0 ? 2.5 / len : 1.0;
        int last = edge[0];
        double t = t0;
        do {
            if (!addPoint({a[0] + t * d[0], a[1] + t * d[1], a[2] + t * d[2]})) return f;
            const int n = static_cast<int>(f.frac.size());
            addBond(last, n);
            last = n;
            t += t0;
        } while (t < 1.0);
        addBond(last, edge[1]);
    }
    if (!cells) return f;
    for (int axis = 0; axis < 3; ++axis) {
        if (ncells[axis] < 2) continue;
        // Counts are fixed before copying, so each axis copies everything the earlier axes built:
        // cells of 3, 1, 2 give three and then six times the points.
        const int points = static_cast<int>(f.frac.size());
        const int bonds = static_cast<int>(f.bonds.size());
        // Two cells add one copy at +1; three or more add one on either side, whatever the number.
        const std::vector<double> shifts = ncells[axis] == 2 ? std::vector<double>{1.0} : std::vector<double>{-1.0, 1.0};
        for (size_t copy = 0; copy < shifts.size(); ++copy) {
            // Copies are appended as whole blocks, so the number of a copied point is its original
            // number plus this offset.
            const int offset = points * static_cast<int>(copy + 1);
            for (int i = 0; i < points; ++i) {
                Vec3 p = f.frac[i];
                p[axis] += shifts[copy];
                if (!addPoint(p)) break;
            }
            for (int b = 0; b < bonds; ++b) addBond(f.bonds[b][0] + offset, f.bonds[b][1] + offset);
            // Checked after the bonds, so the points that still fitted keep their connections.
            if (!f.complete) return f;
        }
    }
    return f;
}

}  // namespace zix::model
