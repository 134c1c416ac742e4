// A Cartesian frame of a cell: X = L^T x for fractional x, with G = L L^T
// (the Cholesky factor of the metric tensor, L lower triangular).
#pragma once

#include <algorithm>
#include <cmath>

#include "crystal/geometry.h"

namespace zix::refine {

struct CartesianFrame {
    crystal::Mat3 l{};  // lower triangular, row after row
    explicit CartesianFrame(const crystal::Mat3& g) {
        const double l00 = std::sqrt(g[0]);
        const double l10 = g[3] / l00, l20 = g[6] / l00;
        const double l11 = std::sqrt(std::max(0.0, g[4] - l10 * l10));
        const double l21 = (g[7] - l20 * l10) / l11;
        const double l22 = std::sqrt(std::max(0.0, g[8] - l20 * l20 - l21 * l21));
        l = {l00, 0, 0, l10, l11, 0, l20, l21, l22};
    }
    // Cartesian components of the fractional vector x.
    crystal::Vec3 cart(const crystal::Vec3& x) const {
        return {l[0] * x[0] + l[3] * x[1] + l[6] * x[2], l[4] * x[1] + l[7] * x[2], l[8] * x[2]};
    }
    // Fractional components of the Cartesian vector c.
    crystal::Vec3 frac(const crystal::Vec3& c) const {
        const double z = c[2] / l[8];
        const double y = (c[1] - l[7] * z) / l[4];
        const double x = (c[0] - l[3] * y - l[6] * z) / l[0];
        return {x, y, z};
    }
};

}  // namespace zix::refine
