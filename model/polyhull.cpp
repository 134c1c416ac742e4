/*
 * Finds the faces of a convex hull by brute force and puts the corners of each into drawing order.
 * convexHull turns the points into Cartesian coordinates, tests the plane through each usable
 * triple, and hands the points lying on an accepted plane to polyfac as two-dimensional
 * coordinates. polyfac returns positions within that short list, which convexHull maps back to
 * ligand numbers. A limit that is exceeded leaves an empty face list with a fault code, and
 * polyhull is the variant that also writes that fault to the listing.
 */
#include "model/polyhull.h"

#include <cmath>
#include <string>

#include "control/section.h"
#include "model/view.h"

namespace zix::model {

namespace {

constexpr double kCollinear = 1.0e-5;  // length of the normalised cross product
constexpr double kPlane = 1.0e-4;      // coplanarity and side test, Angstrom

Vec3 sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double norm(const Vec3& a) { return std::sqrt(dot(a, a)); }
Vec3 scaled(const Vec3& a, double f) { return {a[0] * f, a[1] * f, a[2] * f}; }

// The sign of the value of largest magnitude, the first such when equal.
template <class Values>
double signOfLargest(const Values& values) {
    // Starting from zero means that an empty or all-zero list gives +1, so callers get a usable
    // sign even when no point lies off the line or plane.
    double best = 0.0;
    for (double h : values)
        if (std::fabs(h) > std::fabs(best)) best = h;
    return best < 0.0 ? -1.0 : 1.0;
}

}  // namespace

std::vector<int> polyfac(std::span<const std::array<double, 2>> uv) {
    const int k = static_cast<int>(uv.size());
    std::vector<int> order;
    // Any order of three points runs round a triangle, so no side search is needed. Collinearity
    // is not tested here; convexHull has already dropped such triples.
    if (k == 3) return {0, 1, 2};
    // Sides: pairs with every point on one side of their line and no point
    // between their ends on it.
    std::vector<std::array<int, 2>> sides;
    std::vector<double> s(static_cast<size_t>(k));
    for (int a = 0; a < k; ++a)
        for (int b = a + 1; b < k; ++b) {
            const double dx = uv[b][0] - uv[a][0], dy = uv[b][1] - uv[a][1];
            const double len = std::hypot(dx, dy);
            if (len <= 0.0) continue;
            const double tx = dx / len, ty = dy / len;
            bool between = false;
            for (int m = 0; m < k; ++m) {
                const double px = uv[m][0] - uv[a][0], py = uv[m][1] - uv[a][1];
                // The direction is a unit vector, so this is the signed distance of point m from
                // the line through a and b, and it can be compared directly with kPlane.
                s[static_cast<size_t>(m)] = px * ty - py * tx;
                const double along = px * tx + py * ty;
                if (m != a && m != b && std::fabs(s[static_cast<size_t>(m)]) <= kPlane && along > kPlane &&
                    along < len - kPlane)
                    between = true;
            }
            // A pair that spans a third point gives way to its shorter parts. With corners at
            // (0,0) and (2,0) and a point at (1,0), the long pair is dropped and the two halves
            // become sides, so the middle point stays in the outline.
            if (between) continue;
            // The point farthest from the line decides which side counts as positive; one point
            // beyond the tolerance on the other side then rules the pair out.
            const double sigma = signOfLargest(s);
            bool side = true;
            for (double v : s)
                if (sigma * v < -kPlane) side = false;
            if (side) sides.push_back({a, b});
        }
    if (sides.empty()) return order;
    // Chaining from the first side found: each next point is the other end
    // of the remaining side at the last point placed.
    std::vector<unsigned char> used(sides.size(), 0), placed(static_cast<size_t>(k), 0);
    order = {sides[0][0], sides[0][1]};
    used[0] = 1;
    placed[static_cast<size_t>(sides[0][0])] = placed[static_cast<size_t>(sides[0][1])] = 1;
    // A closed outline has as many sides as corners, so the closing side is never walked. For a
    // square numbered in turn the sides are (0,1), (0,3), (1,2), (2,3): the chain starts 0, 1,
    // adds 2 and 3, and stops at four with (0,3) unused.
    while (order.size() < sides.size()) {
        const int last = order.back();
        int next = -1;
        for (size_t e = 0; e < sides.size() && next < 0; ++e) {
            if (used[e] || (sides[e][0] != last && sides[e][1] != last)) continue;
            const int other = sides[e][0] == last ? sides[e][1] : sides[e][0];
            used[e] = 1;
            if (!placed[static_cast<size_t>(other)]) next = other;
        }
        // Without this exit the loop would not end when no remaining side leads to a new point.
        if (next < 0) break;
        placed[static_cast<size_t>(next)] = 1;
        order.push_back(next);
    }
    return order;
}

Hull convexHull(const Mat3& m, std::span<const Vec3> p) {
    Hull hull;
    const int n = static_cast<int>(p.size());
    if (n > kMaxLigands) {
        hull.fault = HullFault::tooManyLigands;
        return hull;
    }
    std::vector<Vec3> q(static_cast<size_t>(n));
    // Lengths and right angles hold only in Cartesian axes, and the tolerances are in Angstrom, so
    // all tests below use q and not the fractional input.
    for (int i = 0; i < n; ++i) q[static_cast<size_t>(i)] = mxv3(m, p[static_cast<size_t>(i)]);
    std::vector<double> u(static_cast<size_t>(n)), v(static_cast<size_t>(n)), h(static_cast<size_t>(n));
    std::vector<int> inPlane;
    std::vector<std::array<double, 2>> uv;
    for (int i = 0; i < n - 2; ++i)
        for (int j = i + 1; j < n - 1; ++j)
            for (int k = j + 1; k < n; ++k) {
                const Vec3 dj = sub(q[static_cast<size_t>(j)], q[static_cast<size_t>(i)]);
                const Vec3 dk = sub(q[static_cast<size_t>(k)], q[static_cast<size_t>(i)]);
                const double lj = norm(dj), lk = norm(dk);
                if (lj <= 0.0 || lk <= 0.0) continue;
                const Vec3 e1 = scaled(dj, 1.0 / lj);
                Vec3 normal = cross(e1, scaled(dk, 1.0 / lk));
                const double ln = norm(normal);
                // Both factors are unit vectors, so ln is the sine of the angle at point i. Near
                // zero the normal has no reliable direction and dividing by ln would magnify
                // rounding errors.
                if (ln < kCollinear) continue;
                normal = scaled(normal, 1.0 / ln);
                // e1 and w are perpendicular unit vectors in the plane, so u and v are true
                // distances and the shape passed to polyfac is undistorted.
                const Vec3 w = cross(normal, e1);
                for (int a = 0; a < n; ++a) {
                    const Vec3 d = sub(q[static_cast<size_t>(a)], q[static_cast<size_t>(i)]);
                    u[static_cast<size_t>(a)] = dot(d, e1);
                    v[static_cast<size_t>(a)] = dot(d, w);
                    h[static_cast<size_t>(a)] = dot(d, normal);
                }
                // When all points are coplanar the heights are only rounding noise; either sign
                // then passes the test and the whole set becomes one face.
                const double sigma = signOfLargest(h);
                bool cuts = false;
                inPlane.clear();
                uv.clear();
                for (int a = 0; a < n && !cuts; ++a) {
                    const double sh = sigma * h[static_cast<size_t>(a)];
                    if (sh < -kPlane) cuts = true;
                    if (sh <= kPlane) {
                        // Points are taken in ascending order, and the test on the third entry
                        // below relies on that. For a square 0, 1, 2, 3 the triple (0,1,3) finds 2
                        // in third place, not 3, and is skipped.
                        inPlane.push_back(a);
                        uv.push_back({u[static_cast<size_t>(a)], v[static_cast<size_t>(a)]});
                    }
                }
                // Each face once: from its three lowest-numbered points.
                if (cuts || inPlane.size() < 3 || inPlane[2] != k) continue;
                // The count covers every point on the plane, including ones inside the outline
                // that polyfac would leave out.
                if (static_cast<int>(inPlane.size()) > kMaxFaceVertices) {
                    // Faces already found are discarded, so a caller never receives part of a hull
                    // together with a fault.
                    hull.faces.clear();
                    hull.fault = HullFault::faceTooLarge;
                    return hull;
                }
                if (static_cast<int>(hull.faces.size()) >= kMaxHullFaces) {
                    hull.faces.clear();
                    hull.fault = HullFault::tooManyFaces;
                    return hull;
                }
                std::vector<int> face;
                for (int pos : polyfac(uv)) face.push_back(inPlane[static_cast<size_t>(pos)]);
                if (face.size() >= 3) hull.faces.push_back(std::move(face));
            }
    return hull;
}

Hull polyhull(const Mat3& m, std::span<const Vec3> p) {
    Hull hull = convexHull(m, p);
    // The hull is returned unchanged whatever is written here. buildPolyPicture calls convexHull
    // directly and so puts nothing on the listing.
    switch (hull.fault) {
        case HullFault::tooManyLigands:
            control::listing("(a,i5)", {std::string(" Too much atoms in this polyhedron"), static_cast<int>(p.size())});
            break;
        case HullFault::faceTooLarge: control::listing("(a)", {std::string(" Face with more than 12 vertices")}); break;
        case HullFault::tooManyFaces: control::listing("(a)", {std::string(" Polyhedron with more than 96 faces")}); break;
        case HullFault::none: break;
    }
    return hull;
}

}  // namespace zix::model
