// Thermal ellipsoids of the refined sucrose model against cctbx's adptbx
// and scipy's chi-square quantiles (tools/model_ref.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "model/cell.h"
#include "model/ellipsoid.h"
#include "model/view.h"
#include "tests/model/model_ref.h"

namespace zix::model {
namespace {

using testing::modelReference;

// Checks the ellipsoid mathematics against reference values, going from the list's coefficients
// through the inverse tensor and its axes to surface points and outlines. The tests rest on one
// relation: a point q lies on the ellipsoid for probability p when q U^-1 q equals c squared, with
// c = probfac(p). Reference atoms and cell are read anew by each test that needs them, so no state
// is shared. The last tests cover coefficients that give no ellipsoid and input that would lead to
// a division by zero.
struct SucroseAtom {
    std::string label;
    std::array<double, 6> bij{};
    Vec3 eig{};  // eigenvalues of U, ascending
};

std::vector<SucroseAtom> sucroseAtoms() {
    std::vector<SucroseAtom> out;
    for (const auto& r : modelReference("aniso")) {
        SucroseAtom a;
        a.label = r.words[0];
        // Field 0 is the label; the six coefficients follow in fields 1 to 6 and the three
        // eigenvalues in 7 to 9.
        for (int k = 0; k < 6; ++k) a.bij[k] = r.num(1 + k);
        for (int k = 0; k < 3; ++k) a.eig[k] = r.num(7 + k);
        out.push_back(a);
    }
    return out;
}

CellGeometry sucroseCell() {
    const auto c = modelReference("sucrose_cell").at(0);
    return cellGeometry({c.num(0), c.num(1), c.num(2), c.num(3), c.num(4), c.num(5)});
}

TEST(ProbabilityFactor, ChiQuantileRisingAndCappedBelowOne) {
    const auto ref = modelReference("probfac");
    ASSERT_EQ(ref.size(), 2u);
    for (const auto& r : ref) EXPECT_NEAR(probfac(r.num(0)), r.num(1), 1e-9) << r.num(0);
    double last = 0.0;
    // Steps through 0.001 to 1.000. The factor may stay level but not fall, which allows for the
    // cap at the upper end.
    for (int i = 1; i <= 1000; ++i) {
        const double c = probfac(i / 1000.0);
        ASSERT_TRUE(std::isfinite(c));
        EXPECT_GE(c, last) << i;
        last = c;
    }
    // The quantile grows without bound towards probability 1, so everything from 0.999 upwards
    // shares one finite value.
    EXPECT_EQ(probfac(1.0), probfac(0.999));
    EXPECT_EQ(probfac(1.5), probfac(0.999));
    EXPECT_EQ(probfac(0.0), 0.0);
}

TEST(Ellipsoid, SucroseSemiAxesEqualAdptbxEigenvaluesTimesTheFactor) {
    const CellGeometry cell = sucroseCell();
    ASSERT_TRUE(cell.ok);
    const auto atoms = sucroseAtoms();
    ASSERT_EQ(atoms.size(), 23u);
    for (const auto& a : atoms) {
        SCOPED_TRACE(a.label);
        const AtomTensor t = anisotropicTensor(a.bij, cell.orth, 1.0, 0.3);
        ASSERT_FALSE(t.failed);
        for (double p : {0.5, 0.9}) {
            const double c = probfac(p);
            Mat3 scaled = t.uinv;
            // Dividing U^-1 by c squared turns the surface condition into a form equal to 1, so
            // the surface point along an axis is directly the end of that semi-axis.
            for (double& v : scaled) v /= c * c;
            std::vector<double> semi;
            for (int k = 0; k < 3; ++k) {
                const Vec3 s = ellsurf({t.axes[3 * k], t.axes[3 * k + 1], t.axes[3 * k + 2]}, scaled);
                semi.push_back(std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]));
            }
            // The reference eigenvalues ascend, so the lengths are sorted to match whatever order
            // the axes have. An eigenvalue of 0.04 with c = 1.5 would give a semi-axis of 0.3.
            std::sort(semi.begin(), semi.end());
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(semi[k], std::sqrt(a.eig[k]) * c, 1e-9) << p;
        }
        // The way back gives the list's coefficients.
        const auto back = coefficientsOf(t.uinv, cell.deorth);
        // The relative part of the tolerance serves large coefficients, the absolute part those at
        // or near zero.
        for (int k = 0; k < 6; ++k) EXPECT_NEAR(back[k], a.bij[k], 1e-12 + 1e-9 * std::fabs(a.bij[k])) << k;
    }
}

TEST(Ellipsoid, OutlineAndSectionsLieOnTheEllipsoidSeenAlongZ) {
    const CellGeometry cell = sucroseCell();
    // Two turns about different axes give a general view, so the cross term of the outline is
    // tested as well.
    const Mat3 view = rotmat(rotmat(kIdentity, 35, 1, {}), -70, 2, {});
    for (const auto& a : sucroseAtoms()) {
        SCOPED_TRACE(a.label);
        const AtomTensor t = anisotropicTensor(a.bij, cell.orth, 1.0, 0.3);
        const Mat3 uinvView = congruence(view, t.uinv);
        const Mat3 axesView = mxm3(view, t.axes);
        for (double p : {0.5, 0.9}) {
            const double c = probfac(p);
            const EllipsoidPicture pic = ellipsoidPicture(uinvView, axesView, c);
            // The silhouette seen along z: (x, y) S^-1 (x, y)^T = c^2 with S
            // the x-y block of U.
            Mat3 u{};
            // The outline is a projection, which needs the x-y block of U itself; the same block
            // of U^-1 would describe a cut through the centre.
            ASSERT_TRUE(minv3(uinvView, u));
            const double s11 = u[0], s12 = u[3], s22 = u[4], det = s11 * s22 - s12 * s12;
            for (const Vec3& q : pic.outline) {
                // The inverse of the 2 by 2 block written out, with the determinant divided out at
                // the end.
                const double form = (s22 * q[0] * q[0] - 2 * s12 * q[0] * q[1] + s11 * q[1] * q[1]) / det;
                EXPECT_NEAR(form / (c * c), 1.0, 1e-4);
            }
            for (int k = 0; k < 3; ++k) {
                const Vec3 e{axesView[3 * k], axesView[3 * k + 1], axesView[3 * k + 2]};
                for (const Vec3& q : pic.sections[k]) {
                    // Each section point must satisfy two conditions: it lies on the ellipsoid,
                    // and it lies in the plane through the centre perpendicular to axis k.
                    const Vec3 tq = mxv3(uinvView, q);
                    EXPECT_NEAR((q[0] * tq[0] + q[1] * tq[1] + q[2] * tq[2]) / (c * c), 1.0, 1e-4);
                    EXPECT_NEAR(q[0] * e[0] + q[1] * e[1] + q[2] * e[2], 0.0, 1e-6);
                }
                EXPECT_GE(pic.sections[k][8][2], 0.0);
            }
        }
    }
}

TEST(Ellipsoid, CoefficientsWithoutAnEllipsoidFallBackToAGuardedSphere) {
    const CellGeometry cell = cellGeometry({10, 10, 10, 90, 90, 90});
    // A negative eigenvalue, then a singular tensor; with a positive, a zero
    // and a negative equivalent B.
    const std::array<double, 6> negative{0.01, 0.0, 0.0, 0.01, 0.0, -0.002};
    const std::array<double, 6> singular{0.01, 0.0, 0.0, 0.0, 0.0, 0.01};
    struct Case { std::array<double, 6> bij; double beq; double wantU; };
    const double eightPi2 = 8.0 * M_PI * M_PI;
    // A positive equivalent B gives U = B / (8 pi^2), about 0.0507 for 4. Zero or negative B falls
    // back to the display radius, 0.3 squared = 0.09.
    for (const Case& c : {Case{negative, 4.0, 4.0 / eightPi2}, Case{singular, 0.0, 0.09}, Case{negative, -3.0, 0.09}}) {
        const AtomTensor t = anisotropicTensor(c.bij, cell.orth, c.beq, 0.3);
        EXPECT_TRUE(t.failed);
        // Elements 0, 4 and 8 are the diagonal, equal for a sphere; the tolerance is scaled with
        // the expected value.
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(t.uinv[4 * k], 1.0 / c.wantU, 1e-9 / c.wantU) << c.beq;
        EXPECT_EQ(t.axes, kIdentity);
    }
    // The isotropic branch: U from B, the display radius below 1e-7.
    EXPECT_NEAR(isotropicTensor(eightPi2 * 0.05, 0.3).uinv[0], 20.0, 1e-9);
    EXPECT_NEAR(isotropicTensor(0.0, 0.3).uinv[8], 1.0 / 0.09, 1e-9);
    // Neither B nor the radius gives a usable size here, and the result must still be finite.
    EXPECT_TRUE(std::isfinite(isotropicTensor(-1.0, 0.0).uinv[0]));
}

TEST(Ellipsoid, SurfacePointNeverDividesByZero) {
    const Mat3 zero{};
    for (const Vec3& v : {Vec3{0, 0, 0}, Vec3{1, 0, 0}}) {
        // With a zero tensor the quadratic form is 0 for both vectors, so scaling by its root
        // would divide by zero.
        const Vec3 s = ellsurf(v, zero);
        for (double x : s) EXPECT_TRUE(std::isfinite(x));
    }
    // U^-1 = 4 means U = 0.25, so with c = 1 the outline is a circle of radius 0.5.
    const EllipsoidPicture pic = ellipsoidPicture(Mat3{4, 0, 0, 0, 4, 0, 0, 0, 4}, kIdentity, 1.0);
    for (const Vec3& q : pic.outline) EXPECT_NEAR(std::hypot(q[0], q[1]), 0.5, 1e-12);
}

}  // namespace
}  // namespace zix::model
