// Thermal ellipsoids as kernels: the displacement tensor of an atom from
// the list's coefficients, the probability factor, and the outline,
// principal sections and axes of an ellipsoid seen along z.
//
// The stored matrix of an atom is U^-1 (Cartesian, crystal frame): the
// probability factor c(p) enters only when drawing, where the ellipsoid is
// the set of x with x^T U^-1 x = c(p)^2.
#pragma once

#include <array>
#include <vector>

#include "model/store.h"

namespace zix::model {

// Probability factor c(p): the semi-axes of the ellipsoid of probability p
// in units of the rms displacements, the square root of the chi-square
// quantile with 3 degrees of freedom. Rising in p; p is taken as at most
// 0.999, and p <= 0 gives 0.
double probfac(double p);

// The thermal tensor of one atom: U^-1 in the Cartesian axes of orth and
// the unit principal directions of U as columns.
struct AtomTensor {
    bool failed = false;  // the coefficients describe no ellipsoid; isotropic stand-in
    Mat3 uinv{};
    Mat3 axes{1, 0, 0, 0, 1, 0, 0, 0, 1};
};

// Isotropic atom of displacement B: U = B / (8 pi^2), or the square of the
// display radius when U is not above 1e-7.
AtomTensor isotropicTensor(double b, double disprad);
// Anisotropic atom of the list's coefficients b11, b12, b13, b22, b23, b33
// (temperature factor exp -(b11 h^2 + ... + b12 hk + ...)). When they give
// no positive definite tensor the atom fails and takes the isotropic tensor
// of its equivalent B (with the same guard).
AtomTensor anisotropicTensor(const std::array<double, 6>& bij, const Mat3& orth, double bEquiv, double disprad);
// The equivalent B of the coefficients in the direct metric G (row by row,
// G(i,j) = a_i . a_j): 4/3 of sum G_ij b_ij, each cross term once.
double equivalentB(const std::array<double, 6>& bij, const std::array<double, 9>& g);
// The list's coefficients of a tensor U^-1 (Cartesian): the way back.
std::array<double, 6> coefficientsOf(const Mat3& uinv, const Mat3& deorth);

// The point of the ellipsoid x^T T x = 1 in the direction of v (|v| taken as
// at least 1e-4, the form as at least 1e-6).
Vec3 ellsurf(const Vec3& v, const Mat3& t);

// T := C T C^T.
Mat3 congruence(const Mat3& c, const Mat3& t);

// What is drawn of an ellipsoid x^T T x = 1 (T in the view frame) seen
// along z, relative to the atom centre: the outline (32 points, closed),
// three principal sections (the front halves, 17 points each) and the three
// semi-axes toward the viewer.
struct EllipsoidPicture {
    std::array<Vec3, 32> outline{};
    std::array<std::array<Vec3, 17>, 3> sections{};
    std::array<Vec3, 3> axes{};
};
// The picture of the ellipsoid of U^-1 (view frame) at probability factor c,
// whose principal directions (view frame) are the columns of e.
EllipsoidPicture ellipsoidPicture(const Mat3& uinvView, const Mat3& e, double c);

}  // namespace zix::model
