/*
 * Turns an atom's isotropic B or six anisotropic coefficients into an inverse displacement tensor,
 * and that tensor into points to draw. Matrices are stored column by column, so vector k starts at
 * index 3k. The drawing half rests on ellsurf, which pushes a direction out to the surface:
 * ellipsoidPicture finds a few seed points with it and bisect fills the gaps. ellipsoidPicture
 * applies the probability factor itself, so its tensor must come unscaled.
 */
#include "model/ellipsoid.h"

#include <algorithm>
#include <cmath>

#include "model/cell.h"
#include "model/view.h"

namespace zix::model {

namespace {
constexpr double kPi = 3.14159265358979323846;

// P(chi-square with 3 degrees of freedom <= x).
double chi3(double x) {
    if (x <= 0.0) return 0.0;
    return std::erf(std::sqrt(x / 2.0)) - std::sqrt(2.0 * x / kPi) * std::exp(-x / 2.0);
}

Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
Vec3 add(const Vec3& a, const Vec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec3 neg(const Vec3& a) { return {-a[0], -a[1], -a[2]}; }
double dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

Mat3 diagonal(double v) { return {v, 0, 0, 0, v, 0, 0, 0, v}; }
}  // namespace

// Bisects chi3, which rises steadily, on [0, 64]; a hundred halvings shrink the bracket to
// rounding level. The negated test also sends a NaN to 0. For p = 0.5 the bracket closes on about
// 2.366, giving c of about 1.538.
double probfac(double p) {
    if (!(p > 0.0)) return 0.0;
    p = std::min(p, 0.999);
    double lo = 0.0, hi = 64.0;  // chi3(64) is 1 to double precision
    for (int it = 0; it < 100; ++it) {
        const double mid = 0.5 * (lo + hi);
        (chi3(mid) < p ? lo : hi) = mid;
    }
    return std::sqrt(0.5 * (lo + hi));
}

AtomTensor isotropicTensor(double b, double disprad) {
    AtomTensor t;
    double u = b / (8.0 * kPi * kPi);
    if (u <= 1e-7) u = disprad * disprad;
    // A display radius of 0 leaves nothing to draw; a tiny sphere stands in.
    if (u <= 1e-7) u = 1e-7;
    t.uinv = diagonal(1.0 / u);
    return t;
}

AtomTensor anisotropicTensor(const std::array<double, 6>& bij, const Mat3& orth, double bEquiv, double disprad) {
    const double f = 2.0 * kPi * kPi;
    // b12, b13 and b23 each hold both symmetric halves of their cross term, so they are halved
    // before filling two places: b12 / (4 pi^2) against b11 / (2 pi^2).
    const Mat3 m{bij[0] / f, bij[1] / (2 * f), bij[2] / (2 * f), bij[1] / (2 * f), bij[3] / f,
                 bij[4] / (2 * f), bij[2] / (2 * f), bij[4] / (2 * f), bij[5] / f};
    const Mat3 u = congruence(orth, m);
    AtomTensor t;
    bool ok = minv3(u, t.uinv);
    if (ok) {
        const JacobiResult j = jacobi(t.uinv);
        ok = j.converged;
        for (int k = 0; k < 3 && ok; ++k) ok = j.d[k] > 0.0;
        const int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
        for (const auto& pq : pairs) {
            const Vec3 a{j.v[3 * pq[0]], j.v[3 * pq[0] + 1], j.v[3 * pq[0] + 2]};
            const Vec3 b{j.v[3 * pq[1]], j.v[3 * pq[1] + 1], j.v[3 * pq[1] + 2]};
            if (std::fabs(dot(a, b)) > 1e-6) ok = false;
        }
        if (ok) {
            t.axes = j.v;
            for (int k = 0; k < 3; ++k) {
                const double len = std::sqrt(j.v[3 * k] * j.v[3 * k] + j.v[3 * k + 1] * j.v[3 * k + 1] + j.v[3 * k + 2] * j.v[3 * k + 2]);
                for (int i = 0; i < 3; ++i)
                    if (std::fabs(t.axes[3 * k + i]) > 1e-15) t.axes[3 * k + i] /= len;
            }
        }
    }
    if (!ok) {
        // The whole tensor is replaced, discarding any partial inverse; failed is set afterwards
        // because the assignment resets it.
        t = isotropicTensor(bEquiv, disprad);
        t.failed = true;
    }
    return t;
}

double equivalentB(const std::array<double, 6>& b, const std::array<double, 9>& g) {
    return 4.0 / 3.0 * (g[0] * b[0] + g[1] * b[1] + g[2] * b[2] + g[4] * b[3] + g[5] * b[4] + g[8] * b[5]);
}

std::array<double, 6> coefficientsOf(const Mat3& uinv, const Mat3& deorth) {
    Mat3 u{};
    minv3(uinv, u);
    const Mat3 w = congruence(deorth, u);
    const double d = 2.0 * kPi * kPi, o = 4.0 * kPi * kPi;
    return {w[0] * d, w[3] * o, w[6] * o, w[4] * d, w[7] * o, w[8] * d};
}

// Scales the unit direction u by 1 / sqrt(u^T T u). With T = diag(0.25) and v = (0, 0, 3) the form
// is 0.25 and the point is (0, 0, 2). A zero vector comes back as zero.
Vec3 ellsurf(const Vec3& v, const Mat3& t) {
    const double len = std::max(std::sqrt(dot(v, v)), 1e-4);
    const Vec3 u{v[0] / len, v[1] / len, v[2] / len};
    const double q = std::max(dot(u, mxv3(t, u)), 1e-6);
    const double s = std::sqrt(q);
    return {u[0] / s, u[1] / s, u[2] / s};
}

Mat3 congruence(const Mat3& c, const Mat3& t) {
    Mat3 ct{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) ct[i + 3 * j] = c[j + 3 * i];
    return mxm3(mxm3(c, t), ct);
}

namespace {
// Fills the points between 0 and last (a multiple of 8) by three rounds of
// bisection; closed: the point after the last is point 0.
template <size_t N>
void bisect(std::array<Vec3, N>& pts, int count, bool closed, const Mat3& t) {
    // Steps 8, 4 and 2 fill points 4, 12, ..., then 2, 6, ..., then the odd ones, so both
    // neighbours are ready when a midpoint is set. Neighbouring seeds must not be opposite, or
    // their sum has no direction.
    for (int step = 8; step >= 2; step /= 2)
        for (int i = 0; i + step / 2 < count; i += step) {
            const int j = i + step;
            if (j >= count && !closed) break;
            pts[i + step / 2] = ellsurf(add(pts[i], pts[j % count]), t);
        }
}
}  // namespace

EllipsoidPicture ellipsoidPicture(const Mat3& uinvView, const Mat3& e, double c) {
    EllipsoidPicture pic;
    const double c2 = c > 0.0 ? c * c : 1e-12;
    Mat3 t{};
    for (int k = 0; k < 9; ++k) t[k] = uinvView[k] / c2;
    // Outline seen along z: two conjugate semi-diameters of the silhouette.
    const Vec3 n = mxv3(t, {0, 0, 1});
    // The surface normal at x is along T x, so the silhouette lies in the plane n . x = 0; w is
    // one vector in that plane.
    const Vec3 w{1.0, 1.0, n[2] != 0.0 ? -(n[0] + n[1]) / n[2] : 0.0};
    const Vec3 p1 = ellsurf(w, t);
    const Vec3 p2 = ellsurf(cross(n, mxv3(t, p1)), t);
    pic.outline[0] = p1;
    pic.outline[8] = p2;
    pic.outline[16] = neg(p1);
    pic.outline[24] = neg(p2);
    bisect(pic.outline, 32, true, t);
    for (int k = 0; k < 3; ++k) {
        const Vec3 ek{e[3 * k], e[3 * k + 1], e[3 * k + 2]};
        auto& s = pic.sections[k];
        // q1 lies both in the section plane, perpendicular to ek, and in the silhouette plane, so
        // the half section starts and ends on the outline. q2 is conjugate to q1 and is turned to
        // positive z to pick the front half.
        const Vec3 q1 = ellsurf(cross(n, ek), t);
        Vec3 q2 = ellsurf(cross(ek, mxv3(t, q1)), t);
        if (!(q2[2] > 0.0)) q2 = neg(q2);
        s[0] = q1;
        s[8] = q2;
        s[16] = neg(q1);
        bisect(s, 17, false, t);
        Vec3 q = ellsurf(ek, t);
        if (!(q[2] > 0.0)) q = {-q[0], -q[1], q[2]};
        pic.axes[k] = q;
    }
    return pic;
}

}  // namespace zix::model
