// Molecular geometry with e.s.d.s propagated from the coordinate e.s.d.s:
// distances, bond angles, torsion angles, the least-squares plane and its
// eigen-solution, and the projection of a variance on a plane normal.
//
// Positions and their e.s.d.s are fractional; G and G* are the direct and
// reciprocal metric tensors. Distances come in Angstrom; angles as the
// routine says.
#pragma once

#include <array>
#include <vector>

#include "crystal/geometry.h"

namespace zix::refine {

using crystal::Mat3;
using crystal::Vec3;

// `dstesd`: e.s.d. of the distance x1-x2 from the diagonal variances of the
// two positions (no covariances between atoms or coordinates, no cell
// e.s.d.s), with the full metric; 0 for coinciding points.
double dstesd(const Mat3& g, const Vec3& x1, const Vec3& x2, const Vec3& s1, const Vec3& s2);
// `angesd`: e.s.d. (radians) of the angle m-c-k of theta radians, the same
// way; 0 for a straight or zero angle.
double angesd(const Mat3& g, const Vec3& c, const Vec3& m, const Vec3& k, const Vec3& sc, const Vec3& sm,
              const Vec3& sk, double theta);

// A torsion angle and its e.s.d., degrees.
struct TorsionAngle {
    double tau = 0.0;
    double sigma = 0.0;
};
// `torang`: torsion angle A-B-C-D with its e.s.d. from the diagonal
// variances of the four atoms.
TorsionAngle torang(const std::array<Vec3, 4>& p, const std::array<Vec3, 4>& s, const Mat3& g, const Mat3& gstar);

// Eigen-solution of the scatter S G of centred positions: eigenvalues
// ascending, eigenvectors v with v G v = 1 (fractional components), dual
// vectors e = G v (components along the cell axes).
struct Eigen3 {
    std::array<double, 3> lambda{};
    std::array<Vec3, 3> v{};
    std::array<Vec3, 3> e{};
};
// `eig3`: the eigen-solution for the scatter matrix S = sum of y y^T
// (fractional, symmetric) in the metric G. Works through the symmetric
// Cartesian form by Jacobi rotations, so that coplanar and collinear
// positions (zero eigenvalues, equal eigenvalues) give exact results.
Eigen3 eig3(const Mat3& g, const Mat3& s);

// The centroid, centred positions, scatter and centroid variance of a
// group with unit weights (`cennrm`).
struct PlaneFit {
    Vec3 centroid{};
    std::vector<Vec3> y;       // centred positions
    Mat3 scatter{};            // S = sum y y^T
    Vec3 centroidVariance{};   // diagonal of V_g (fractional)
    Eigen3 eigen;              // of the scatter in the metric
};
// `plnfit`: the least-squares plane (normal eigen.e[0]) and line (eigen.v[2])
// of the positions with their e.s.d.s.
PlaneFit plnfit(const std::vector<Vec3>& x, const std::vector<Vec3>& esd, const Mat3& g);

// `prjvar`: n V n / (n G* n) for the diagonal variance V.
double prjvar(const Mat3& gstar, const Vec3& variance, const Vec3& n);

// The e.s.d.s of the least-squares plane a x + b y + c z = d (the four
// e.s.d. words of a plane record): first-order propagation of the
// positional e.s.d.s through the fit.
std::array<double, 4> planeEsd(const std::vector<Vec3>& x, const std::vector<Vec3>& esd, const Mat3& g);

// The deterministic generator of the angle-between-planes e.s.d.
struct PlaneAngleGenerator {
    double x1 = 32007779.0, x2 = 23717810.0, x3 = 52636370.0;
    // One step: true for add, false for subtract.
    bool step();
};
// The angle (degrees) between two planes given by their Cartesian normals
// and its e.s.d. from 200 trials of the generator.
TorsionAngle planeAngle(const Vec3& n1, const Vec3& s1, const Vec3& n2, const Vec3& s2, PlaneAngleGenerator& gen);

}  // namespace zix::refine
