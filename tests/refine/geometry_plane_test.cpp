// The least-squares plane of exactly planar and exactly collinear atoms in
// an oblique cell: a regular hexagon has two equal eigenvalues and a zero
// one, a straight chain two zero ones; the eigen-solution stays finite,
// ascending and normalised, and its normal is the true one.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "phasing/nbrsch.h"
#include "refine/cartesian.h"
#include "refine/geometry.h"

namespace zix::refine {
namespace {

TEST(LeastSquaresPlane, ExactlyPlanarAndExactlyLinear) {
    const Mat3 g = phasing::cellMetricTensor({7.7, 8.7, 10.8, 80, 103, 95});
    const CartesianFrame f(g);
    auto frac = [&](const Vec3& c) { return f.frac(lists::Position(c)).array(); };
    // A regular hexagon of 1.39 A in the plane through (3, 4, 5) normal to (1, 2, 2)/3.
    const Vec3 n{1.0 / 3, 2.0 / 3, 2.0 / 3}, u{2.0 / 3, 1.0 / 3, -2.0 / 3}, w{2.0 / 3, -2.0 / 3, 1.0 / 3};
    std::vector<Vec3> ring, chain;
    for (int k = 0; k < 6; ++k) {
        const double a = k * 3.14159265358979 / 3;
        Vec3 c{};
        for (size_t i = 0; i < 3; ++i) c[i] = std::array<double, 3>{3, 4, 5}[i] + 1.39 * (std::cos(a) * u[i] + std::sin(a) * w[i]);
        ring.push_back(frac(c));
        Vec3 l{};
        for (size_t i = 0; i < 3; ++i) l[i] = 2.0 + 1.5 * k * n[i];
        chain.push_back(frac(l));
    }
    const PlaneFit p = plnfit(ring, std::vector<Vec3>(6, Vec3{0.001, 0.001, 0.001}), g);
    EXPECT_NEAR(p.eigen.lambda[0], 0.0, 1e-12);
    EXPECT_NEAR(p.eigen.lambda[1], p.eigen.lambda[2], 1e-10);
    EXPECT_NEAR(p.eigen.lambda[1], 3 * 1.39 * 1.39, 1e-9);
    // the normal in Cartesian components: e is covariant, G* e contravariant
    const Mat3 gs = [&] {
        const double d = crystal::det3(g);
        return Mat3{(g[4] * g[8] - g[5] * g[7]) / d, (g[2] * g[7] - g[1] * g[8]) / d, (g[1] * g[5] - g[2] * g[4]) / d,
                    (g[5] * g[6] - g[3] * g[8]) / d, (g[0] * g[8] - g[2] * g[6]) / d, (g[2] * g[3] - g[0] * g[5]) / d,
                    (g[3] * g[7] - g[4] * g[6]) / d, (g[1] * g[6] - g[0] * g[7]) / d, (g[0] * g[4] - g[1] * g[3]) / d};
    }();
    const Vec3 normal = f.cart(lists::Fractional(crystal::rowmv3(gs, p.eigen.e[0]))).array();
    EXPECT_NEAR(std::fabs(crystal::vdot(normal, n)), 1.0, 1e-10);
    for (const Vec3& y : p.y) EXPECT_NEAR(crystal::vdot(p.eigen.e[0], y), 0.0, 1e-10);
    const std::array<double, 4> esd = planeEsd(ring, std::vector<Vec3>(6, Vec3{0.001, 0.001, 0.001}), g);
    for (double e : esd) EXPECT_TRUE(std::isfinite(e));
    EXPECT_GT(esd[3], 0.0);

    const PlaneFit l = plnfit(chain, {}, g);
    EXPECT_NEAR(l.eigen.lambda[0], 0.0, 1e-9);
    EXPECT_NEAR(l.eigen.lambda[1], 0.0, 1e-9);
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_NEAR(crystal::qform(g, l.eigen.v[k], l.eigen.v[k]), 1.0, 1e-9);
        for (double v : l.eigen.e[k]) EXPECT_TRUE(std::isfinite(v));
    }
    // the line direction is the eigenvector of the largest eigenvalue; the
    // plane normal is perpendicular to it
    EXPECT_NEAR(std::fabs(crystal::vdot(f.cart(lists::Fractional(l.eigen.v[2])).array(), n)), 1.0, 1e-10);
    EXPECT_NEAR(crystal::vdot(l.eigen.e[0], l.eigen.v[2]), 0.0, 1e-10);
}

}  // namespace
}  // namespace zix::refine
