// Geometry kernels with e.s.d.s.
#include "refine/geometry.h"

#include <algorithm>
#include <cmath>

#include "refine/cartesian.h"

namespace zix::refine {
namespace {

// Computes distances' and angles' uncertainties, torsion angles and least-squares planes from
// fractional positions, carrying out the vector algebra in the crystal's metric instead of
// converting atoms first. The distance, bond-angle and torsion routines use analytic derivatives
// with independent coordinate errors. Planes go from plnfit through eig3 and jacobi, and planeEsd
// repeats that fit on shifted points to get numerical derivatives. Angles between planes use
// repeated signed shifts drawn from a generator whose state the caller keeps, so the order of
// those calls affects their e.s.d.s.
constexpr double kDegPerRad = 57.29578;

Vec3 scaled(const Vec3& a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }
Vec3 plus(const Vec3& a, const Vec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }

// M v for a row-stored matrix.
Vec3 mul(const Mat3& m, const Vec3& v) { return crystal::rowmv3(m, v); }

// X(v) w = V (v x w), as a matrix (row after row).
Mat3 crossMatrix(const Vec3& v, double vol) {
    return {0, -v[2] * vol, v[1] * vol, v[2] * vol, 0, -v[0] * vol, -v[1] * vol, v[0] * vol, 0};
}

// A diag(s) B^T for 3 x 3 matrices.
Mat3 sandwich(const Mat3& a, const Vec3& var, const Mat3& b) {
    Mat3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double t = 0;
            for (int k = 0; k < 3; ++k) t += a[static_cast<size_t>(3 * i + k)] * var[static_cast<size_t>(k)] * b[static_cast<size_t>(3 * j + k)];
            r[static_cast<size_t>(3 * i + j)] = t;
        }
    return r;
}
Mat3 add(const Mat3& a, const Mat3& b) {
    Mat3 r{};
    for (size_t i = 0; i < 9; ++i) r[i] = a[i] + b[i];
    return r;
}
// The metric has to match the components: G for fractional vectors, G* for plane normals and other
// cross products.
double form(const Vec3& u, const Mat3& m, const Vec3& w) { return crystal::vdot(u, mul(m, w)); }

Vec3 squares(const Vec3& s) { return {s[0] * s[0], s[1] * s[1], s[2] * s[2]}; }

// Eigenvalues (ascending) and orthonormal eigenvectors of a symmetric 3 x 3
// matrix by cyclic Jacobi rotations.
void jacobi(Mat3 a, std::array<double, 3>& w, std::array<Vec3, 3>& vec) {
    Mat3 v{1, 0, 0, 0, 1, 0, 0, 0, 1};
    auto at = [](Mat3& m, int i, int j) -> double& { return m[static_cast<size_t>(3 * i + j)]; };
    for (int sweep = 0; sweep < 64; ++sweep) {
        const double off = at(a, 0, 1) * at(a, 0, 1) + at(a, 0, 2) * at(a, 0, 2) + at(a, 1, 2) * at(a, 1, 2);
        const double diag = at(a, 0, 0) * at(a, 0, 0) + at(a, 1, 1) * at(a, 1, 1) + at(a, 2, 2) * at(a, 2, 2);
        // The test is relative to the diagonal, so convergence does not depend on the scale of the
        // scatter; 64 sweeps is only the upper limit.
        if (off <= 1e-30 * diag || off == 0.0) break;
        for (int p = 0; p < 2; ++p)
            for (int q = p + 1; q < 3; ++q) {
                const double apq = at(a, p, q);
                // A zero element needs no rotation and would divide by zero in theta.
                if (apq == 0.0) continue;
                const double theta = (at(a, q, q) - at(a, p, p)) / (2.0 * apq);
                // This is the smaller root for the tangent, at most 1 in size, which keeps the
                // rotation within 45 degrees. For diagonal elements 2 and 2 with apq = 1, theta is
                // 0 and t is 1, giving eigenvalues 1 and 3.
                const double t = (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
                const double c = 1.0 / std::sqrt(t * t + 1.0), s = t * c;
                for (int k = 0; k < 3; ++k) {
                    const double akp = at(a, k, p), akq = at(a, k, q);
                    at(a, k, p) = c * akp - s * akq;
                    at(a, k, q) = s * akp + c * akq;
                }
                // The columns were rotated above; rotating the rows as well completes the
                // similarity transform and restores symmetry.
                for (int k = 0; k < 3; ++k) {
                    const double apk = at(a, p, k), aqk = at(a, q, k);
                    at(a, p, k) = c * apk - s * aqk;
                    at(a, q, k) = s * apk + c * aqk;
                }
                for (int k = 0; k < 3; ++k) {
                    const double vkp = at(v, k, p), vkq = at(v, k, q);
                    at(v, k, p) = c * vkp - s * vkq;
                    at(v, k, q) = s * vkp + c * vkq;
                }
            }
    }
    // Sorting indices keeps each eigenvector with its eigenvalue. Callers rely on the ascending
    // order: entry 0 is the plane normal.
    std::array<int, 3> order{0, 1, 2};
    std::sort(order.begin(), order.end(), [&](int i, int j) { return at(a, i, i) < at(a, j, j); });
    for (size_t k = 0; k < 3; ++k) {
        const int c = order[k];
        w[k] = at(a, c, c);
        vec[k] = {at(v, 0, c), at(v, 1, c), at(v, 2, c)};
    }
}

}  // namespace

double dstesd(const Mat3& g, const Vec3& x1, const Vec3& x2, const Vec3& s1, const Vec3& s2) {
    const Vec3 d = crystal::vsub(x2, x1);
    // On a 10 Angstrom orthogonal axis, points 0.1 apart with e.s.d.s of 0.001 each give len = 1
    // and u = 10, so var = 100 x 0.000002 and the result is about 0.014 Angstrom.
    const double len = std::sqrt(crystal::qform(g, d, d));
    if (len <= 0.0) return 0.0;
    // dd/dx2 = G (x2 - x1) / d, dd/dx1 its negative; on orthogonal axes
    // component i is u_i a_i with the direction cosine u_i.
    const Vec3 gd = mul(g, d);
    double var = 0.0;
    for (size_t i = 0; i < 3; ++i) {
        const double u = gd[i] / len;
        var += u * u * (s1[i] * s1[i] + s2[i] * s2[i]);
    }
    return std::sqrt(var);
}

double angesd(const Mat3& g, const Vec3& c, const Vec3& m, const Vec3& k, const Vec3& sc, const Vec3& sm,
              const Vec3& sk, double theta) {
    const Vec3 cm = crystal::vsub(m, c), ck = crystal::vsub(k, c);
    const double dcm = std::sqrt(crystal::qform(g, cm, cm)), dck = std::sqrt(crystal::qform(g, ck, ck));
    // Theta is taken from the caller and not recomputed, so it must be the angle of these same
    // positions, in radians; otherwise the derivatives are inconsistent.
    const double st = std::sin(theta), ct = std::cos(theta);
    if (dcm <= 0.0 || dck <= 0.0 || std::fabs(st) < 1e-12) return 0.0;
    // Derivatives by the fractional coordinates: with the unit vectors p
    // (towards m) and q (towards k), d theta/d x_m = G (p cos - q) / (d_cm sin),
    // d theta/d x_k = G (q cos - p) / (d_ck sin), and the centre the negative
    // sum; on orthogonal axes these are the direction-cosine forms.
    const Vec3 p = scaled(cm, 1.0 / dcm), q = scaled(ck, 1.0 / dck);
    const Vec3 dm = scaled(mul(g, plus(scaled(p, ct), scaled(q, -1.0))), 1.0 / (dcm * st));
    const Vec3 dk = scaled(mul(g, plus(scaled(q, ct), scaled(p, -1.0))), 1.0 / (dck * st));
    double var = 0.0;
    for (size_t i = 0; i < 3; ++i) {
        // Shifting all three atoms together leaves the angle unchanged, so the three derivatives
        // must sum to zero.
        const double dc = -(dm[i] + dk[i]);
        var += dc * dc * sc[i] * sc[i] + dm[i] * dm[i] * sm[i] * sm[i] + dk[i] * dk[i] * sk[i] * sk[i];
    }
    return std::sqrt(var);
}

TorsionAngle torang(const std::array<Vec3, 4>& p, const std::array<Vec3, 4>& s, const Mat3& g, const Mat3& gstar) {
    TorsionAngle out;
    const double vol = std::sqrt(crystal::det3(g));
    const Vec3 b1 = crystal::vsub(p[0], p[1]), b2 = crystal::vsub(p[1], p[2]), b3 = crystal::vsub(p[2], p[3]);
    // c1 is normal to the plane B-C-D and c2 to A-B-C. They are ordered so that a cis arrangement
    // gives parallel normals and a torsion of 0.
    const Vec3 c1 = crystal::vcross(g, b3, b2), c2 = crystal::vcross(g, b2, b1);
    double n1 = form(c1, gstar, c1), n2 = form(c2, gstar, c2);
    if (n1 > -0.001 && n1 < 0) n1 = 0;
    if (n2 > -0.001 && n2 < 0) n2 = 0;
    n1 = std::sqrt(std::max(0.0, n1));
    n2 = std::sqrt(std::max(0.0, n2));
    if (n1 <= 0.0 || n2 <= 0.0) return out;  // a straight bond angle: no torsion
    // Rounding can push the cosine just past 1 for planar chains, where acos would return NaN.
    const double cosTau = std::clamp(form(c1, gstar, c2) / (n1 * n2), -1.0, 1.0);
    // The cosine cannot tell the two senses of rotation apart, so the triple product supplies the
    // sign. Zero counts as positive, so an exactly trans chain gives +180, not -180.
    const double sign = crystal::vdot(crystal::vcross(g, b1, b3), b2) < 0.0 ? -1.0 : 1.0;
    out.tau = sign * std::acos(cosTau) * kDegPerRad;

    const Vec3 va = squares(s[0]), vb = squares(s[1]), vc = squares(s[2]), vd = squares(s[3]);
    // Atoms B and C each enter two bond vectors, so their derivatives of a normal combine two
    // terms; s1 and s2 are those sums.
    const Vec3 s1 = scaled(plus(b2, b3), -1.0), s2 = scaled(plus(b1, b2), -1.0);
    const Mat3 xb3 = crossMatrix(b3, vol), xs1 = crossMatrix(s1, vol), xb2 = crossMatrix(b2, vol),
               xs2 = crossMatrix(s2, vol), xb1 = crossMatrix(b1, vol);
    const Mat3 cov1 = add(add(sandwich(xb3, vb, xb3), sandwich(xs1, vc, xs1)), sandwich(xb2, vd, xb2));
    const Mat3 cov2 = add(add(sandwich(xb2, va, xb2), sandwich(xs2, vb, xs2)), sandwich(xb1, vc, xb1));
    // The two normals share only atoms B and C, so only their variances correlate c1 with c2.
    const Mat3 cov12 = add(sandwich(xb3, vb, xs2), sandwich(xs1, vc, xb1));
    // Only the part of a normal's change perpendicular to both itself and b2 turns it about the
    // central bond. The two products take b2 in opposite order because the torsion is the
    // difference of the two rotations; this makes the cross term below enter with a plus sign.
    Vec3 d1 = crystal::vcross(g, mul(gstar, c1), b2), d2 = crystal::vcross(g, b2, mul(gstar, c2));
    const double l1 = std::sqrt(form(d1, gstar, d1)), l2 = std::sqrt(form(d2, gstar, d2));
    // The torsion is already set at this point and is returned with a zero e.s.d.
    if (l1 <= 0.0 || l2 <= 0.0) return out;
    d1 = scaled(d1, 1.0 / l1);
    d2 = scaled(d2, 1.0 / l2);
    const Vec3 u1 = mul(gstar, d1), u2 = mul(gstar, d2);
    const double var = form(u1, cov1, u1) / (n1 * n1) + form(u2, cov2, u2) / (n2 * n2) +
                       2.0 * form(u1, cov12, u2) / (n1 * n2);
    out.sigma = std::sqrt(std::max(0.0, var)) * kDegPerRad;
    return out;
}

Eigen3 eig3(const Mat3& g, const Mat3& s) {
    const CartesianFrame f(g);
    // A = L^T S L, the scatter in Cartesian components.
    Mat3 a{};
    const lists::Mat33& l = f.l;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double t = 0;
            for (int k = 0; k < 3; ++k)
                for (int m = 0; m < 3; ++m) t += l(k, i) * s[static_cast<size_t>(3 * k + m)] * l(m, j);
            a[static_cast<size_t>(3 * i + j)] = t;
        }
    Eigen3 out;
    std::array<Vec3, 3> w{};
    jacobi(a, out.lambda, w);
    for (size_t k = 0; k < 3; ++k) {
        // Eigenvectors return to fractional components, and G then gives the dual form, whose dot
        // product with a fractional position is a length in Angstrom along that axis.
        out.v[k] = f.frac(lists::Position(w[k])).array();
        out.e[k] = mul(g, out.v[k]);
    }
    return out;
}

PlaneFit plnfit(const std::vector<Vec3>& x, const std::vector<Vec3>& esd, const Mat3& g) {
    PlaneFit p;
    const double n = static_cast<double>(x.size());
    if (x.empty()) return p;
    // The centroid must be complete before the next loop, which centres every point on it.
    for (const Vec3& xi : x) p.centroid = plus(p.centroid, scaled(xi, 1.0 / n));
    for (size_t k = 0; k < x.size(); ++k) {
        const Vec3 y = crystal::vsub(x[k], p.centroid);
        p.y.push_back(y);
        for (size_t i = 0; i < 3; ++i)
            for (size_t j = 0; j < 3; ++j) p.scatter[3 * i + j] += y[i] * y[j];
        // The e.s.d. list may be shorter than x or empty; absent entries add no variance. Four
        // atoms with e.s.d. 0.004 give 4 x 0.000016 / 16 = 0.000004, an e.s.d. of 0.002.
        if (k < esd.size()) p.centroidVariance = plus(p.centroidVariance, scaled(squares(esd[k]), 1.0 / (n * n)));
    }
    p.eigen = eig3(g, p.scatter);
    return p;
}

// Dividing by the squared length of n makes the result independent of its scale. The result is a
// variance, so callers wanting an e.s.d. take the root.
double prjvar(const Mat3& gstar, const Vec3& variance, const Vec3& n) {
    const double nn = form(n, gstar, n);
    if (nn <= 0.0) return 0.0;
    return (n[0] * n[0] * variance[0] + n[1] * n[1] * variance[1] + n[2] * n[2] * variance[2]) / nn;
}

std::array<double, 4> planeEsd(const std::vector<Vec3>& x, const std::vector<Vec3>& esd, const Mat3& g) {
    auto words = [&](const std::vector<Vec3>& pts, const Vec3& ref) {
        const PlaneFit f = plnfit(pts, {}, g);
        Vec3 e = f.eigen.e[0];
        // An eigenvector's sign is arbitrary. If one of two shifted fits flipped, a component of
        // 0.6 would seem to change by 1.2 over a step of 0.000002, so each normal is turned
        // towards the unshifted one before d is formed.
        if (crystal::vdot(e, ref) < 0.0) e = scaled(e, -1.0);
        return std::array<double, 4>{e[0], e[1], e[2], crystal::vdot(e, f.centroid)};
    };
    const PlaneFit base = plnfit(x, {}, g);
    const Vec3 ref = base.eigen.e[0];
    std::array<double, 4> var{};
    std::vector<Vec3> moved = x;
    const double h = 1e-6;
    for (size_t k = 0; k < x.size() && k < esd.size(); ++k)
        for (size_t i = 0; i < 3; ++i) {
            // A coordinate without an e.s.d. contributes nothing, so its two refits are skipped.
            if (esd[k][i] == 0.0) continue;
            moved[k][i] = x[k][i] + h;
            const std::array<double, 4> up = words(moved, ref);
            moved[k][i] = x[k][i] - h;
            const std::array<double, 4> down = words(moved, ref);
            // Restoring the coordinate keeps each derivative to a single shifted variable.
            moved[k][i] = x[k][i];
            for (size_t w = 0; w < 4; ++w) {
                const double der = (up[w] - down[w]) / (2.0 * h);
                var[w] += der * der * esd[k][i] * esd[k][i];
            }
        }
    // From here on var holds e.s.d.s, not variances.
    for (double& v : var) v = std::sqrt(v);
    return var;
}

// An additive recurrence on whole numbers below 100000000, which doubles hold exactly. The first
// step sums to 108361959, gains 1357 because x2 is below 50000000, wraps to 8363316 and returns
// false.
bool PlaneAngleGenerator::step() {
    double x = x1 + x2 + x3;
    if (x2 < 50000000.0) x += 1357.0;
    for (int k = 0; k < 2 && x >= 100000000.0; ++k) x -= 100000000.0;
    x1 = x2;
    x2 = x3;
    x3 = x;
    return x3 >= 50000000.0;
}

TorsionAngle planeAngle(const Vec3& n1, const Vec3& s1, const Vec3& n2, const Vec3& s2, PlaneAngleGenerator& gen) {
    auto angleOf = [](Vec3 a, Vec3 b) {
        const double la = std::sqrt(crystal::vdot(a, a)), lb = std::sqrt(crystal::vdot(b, b));
        if (la <= 0.0 || lb <= 0.0) return 0.0;
        double c = crystal::vdot(a, b) / (la * lb);
        // Snapping tiny cosines to zero makes perpendicular planes come out at exactly 90 degrees.
        // The angle is not reduced to the acute one: a cosine of -0.5 gives 120.
        if (std::fabs(c) < 1e-8) c = 0.0;
        return std::atan2(std::sqrt(std::fabs(1.0 - c * c)), c);
    };
    TorsionAngle out;
    const double theta0 = angleOf(n1, n2);
    double sum = 0.0;
    for (int trial = 0; trial < 200; ++trial) {
        Vec3 m1{}, m2{};
        // Each trial moves every component by a full e.s.d. up or down and uses six generator
        // steps, m1 before m2; changing that order changes the result.
        for (size_t i = 0; i < 3; ++i) m1[i] = gen.step() ? n1[i] + s1[i] : n1[i] - s1[i];
        for (size_t i = 0; i < 3; ++i) m2[i] = gen.step() ? n2[i] + s2[i] : n2[i] - s2[i];
        const double t = angleOf(m1, m2);
        if (std::fabs(t - theta0) > 1e-7) sum += (t - theta0) * (t - theta0);
    }
    out.tau = theta0 * 57.29577951308232;
    // The root mean square deviation from the unshifted angle, divided by all 200 trials,
    // including those whose deviation was too small to be summed.
    out.sigma = sum > 1e-16 ? std::sqrt(sum) / std::sqrt(200.0) * 57.29577951308232 : 0.0;
    return out;
}

}  // namespace zix::refine
