// A Cartesian frame of a cell: X = L^T x for fractional x, with G = L L^T
// (the Cholesky factor of the metric tensor, L lower triangular).
#pragma once

#include <algorithm>
#include <cmath>

#include "crystal/geometry.h"
#include "lists/coordinates.h"

namespace zix::refine {

struct CartesianFrame {
    lists::Mat33 l;  // L, lower triangular
    explicit CartesianFrame(const crystal::Mat3& g) {
        const double l00 = std::sqrt(g[0]);
        const double l10 = g[3] / l00, l20 = g[6] / l00;
        const double l11 = std::sqrt(std::max(0.0, g[4] - l10 * l10));
        const double l21 = (g[7] - l20 * l10) / l11;
        const double l22 = std::sqrt(std::max(0.0, g[8] - l20 * l20 - l21 * l21));
        l = lists::Mat33::fromRows({l00, 0, 0, l10, l11, 0, l20, l21, l22});
    }
    // Cartesian position of the fractional x (X = L^T x).
    lists::Position cart(const lists::Fractional& x) const {
        return {l(0, 0) * x.x + l(1, 0) * x.y + l(2, 0) * x.z, l(1, 1) * x.y + l(2, 1) * x.z, l(2, 2) * x.z};
    }
    // Fractional position of the Cartesian c.
    lists::Fractional frac(const lists::Position& c) const {
        const double z = c.z / l(2, 2);
        const double y = (c.y - l(2, 1) * z) / l(1, 1);
        const double x = (c.x - l(1, 0) * y - l(2, 0) * z) / l(0, 0);
        return {x, y, z};
    }
};

}  // namespace zix::refine
