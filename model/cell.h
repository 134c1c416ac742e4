// Cell geometry of the model window: orthogonalisation, its inverse, the
// reciprocal cell, the volume and the packing margins, from the six cell
// parameters.
#pragma once

#include <array>

#include "model/store.h"

namespace zix::model {

struct CellGeometry {
    bool ok = false;         // false: the angles give no cell (volume not positive)
    Mat3 orth{};             // Cartesian = orth x fractional; Z along c, X in the a-c plane
    Mat3 deorth{};           // fractional = deorth x Cartesian
    std::array<double, 6> cellpar{};  // a, b, c; alpha, beta, gamma in radians
    Vec3 recip{};            // a*, b*, c*
    Vec3 recang{};           // alpha*, beta*, gamma* in radians
    Vec3 reccos{};           // their cosines, clamped to [-1, 1]
    double volume = 0.0;
    Vec3 margin{};           // min(3 / edge, 0.5) per axis
};

// The geometry of the cell a, b, c (Angstrom), alpha, beta, gamma (degrees).
// An edge that is not positive or angles that give no volume leave ok false
// with every matrix zero.
CellGeometry cellGeometry(const std::array<double, 6>& cell);

// B = A^-1 by cofactors over the determinant (in double precision); false
// (B zero) when |det A| < 1e-7.
bool minv3(const Mat3& a, Mat3& b);

}  // namespace zix::model
