/*
 * Turns the six cell parameters into the matrices and reciprocal quantities that carry atoms
 * between the fractional and Cartesian frames. cellGeometry checks the parameters first, then
 * derives the reciprocal cosines and angles, the volume and the reciprocal edges, since later
 * steps divide by or read the earlier ones; it builds orth from them and has minv3 invert it. ok
 * is set last, so a caller tests it before using the other fields.
 */
#include "model/cell.h"

#include <algorithm>
#include <cmath>

namespace zix::model {

bool minv3(const Mat3& a, Mat3& b) {
    // Matrices are stored column by column: element (i, j) is a[i + 3 * j], so index 3 is row 0,
    // column 1.
    auto at = [&](int i, int j) { return a[i + 3 * j]; };
    const double c00 = at(1, 1) * at(2, 2) - at(1, 2) * at(2, 1);
    const double c01 = at(1, 2) * at(2, 0) - at(1, 0) * at(2, 2);
    const double c02 = at(1, 0) * at(2, 1) - at(1, 1) * at(2, 0);
    const double det = at(0, 0) * c00 + at(0, 1) * c01 + at(0, 2) * c02;
    b = {};
    if (std::fabs(det) < 1e-7) return false;
    // Inverse (i, j) = cofactor (j, i) / det.
    b[0 + 3 * 0] = c00 / det;
    b[1 + 3 * 0] = c01 / det;
    b[2 + 3 * 0] = c02 / det;
    b[0 + 3 * 1] = (at(0, 2) * at(2, 1) - at(0, 1) * at(2, 2)) / det;
    b[1 + 3 * 1] = (at(0, 0) * at(2, 2) - at(0, 2) * at(2, 0)) / det;
    b[2 + 3 * 1] = (at(0, 1) * at(2, 0) - at(0, 0) * at(2, 1)) / det;
    b[0 + 3 * 2] = (at(0, 1) * at(1, 2) - at(0, 2) * at(1, 1)) / det;
    b[1 + 3 * 2] = (at(0, 2) * at(1, 0) - at(0, 0) * at(1, 2)) / det;
    b[2 + 3 * 2] = (at(0, 0) * at(1, 1) - at(0, 1) * at(1, 0)) / det;
    return true;
}

CellGeometry cellGeometry(const std::array<double, 6>& cell) {
    CellGeometry g;
    const double pi = 4.0 * std::atan(1.0);
    const double a = cell[0], b = cell[1], c = cell[2];
    const double al = cell[3] * pi / 180.0, be = cell[4] * pi / 180.0, ga = cell[5] * pi / 180.0;
    g.cellpar = {a, b, c, al, be, ga};
    const double ca = std::cos(al), cb = std::cos(be), cg = std::cos(ga);
    const double sa = std::sin(al), sb = std::sin(be), sg = std::sin(ga);
    const double root = 1.0 - ca * ca - cb * cb - cg * cg + 2.0 * ca * cb * cg;
    // root is (V / abc) squared. The negated comparisons also catch a NaN parameter, and cellpar
    // is already filled on this return.
    if (!(a > 0.0 && b > 0.0 && c > 0.0) || !(root > 0.0) || sa == 0.0 || sb == 0.0 || sg == 0.0) return g;
    // Rounding can push a cosine just past 1, where acos gives NaN.
    auto clamp1 = [](double x) { return std::clamp(x, -1.0, 1.0); };
    g.reccos = {clamp1((cb * cg - ca) / (sb * sg)), clamp1((cg * ca - cb) / (sa * sg)),
                clamp1((ca * cb - cg) / (sa * sb))};
    for (int k = 0; k < 3; ++k) g.recang[k] = std::acos(g.reccos[k]);
    g.volume = a * b * c * std::sqrt(root);
    g.recip = {b * c * sa / g.volume, a * c * sb / g.volume, a * b * sg / g.volume};
    // Columns: a = (a sin beta, 0, a cos beta); b = (-b sin alpha cos gamma*,
    // b sin alpha sin gamma*, b cos alpha); c = (0, 0, c).
    const double sgs = std::sin(g.recang[2]);
    g.orth = {a * sb, 0.0, a * cb, -b * sa * g.reccos[2], b * sa * sgs, b * ca, 0.0, 0.0, c};
    if (!minv3(g.orth, g.deorth)) return g;
    // Edges 10, 20 and 5 give 0.3, 0.15 and, capped, 0.5.
    for (int k = 0; k < 3; ++k) g.margin[k] = std::min(3.0 / cell[k], 0.5);
    g.ok = true;
    return g;
}

}  // namespace zix::model
