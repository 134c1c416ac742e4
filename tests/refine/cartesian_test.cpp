// The Cartesian frame of a cell: X = L^T x with G = L L^T.
#include "refine/cartesian.h"

#include <gtest/gtest.h>

#include <cmath>

#include "phasing/nbrsch.h"

namespace zix::refine {
namespace {

using lists::Fractional;
using lists::Position;

// Checks the Cartesian frame built from a cell's metric tensor in two ways. Dot products of the
// transformed unit edges must reproduce the tensor, and a fractional position must survive the
// trip through cart and frac.
double dot(const Position& a, const Position& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

TEST(CartesianFrame, CellEdgesKeepTheMetricAndPositionsComeBack) {
    const std::array<double, 6> cells[] = {
        {10.0, 10.0, 10.0, 90, 90, 90}, {6.0, 8.0, 10.0, 90, 100, 90}, {7.7, 8.7, 10.8, 80, 103, 95}};
    for (const auto& cell : cells) {
        const crystal::Mat3 g = phasing::cellMetricTensor(cell);
        const CartesianFrame f(g);
        // Edge pair (i, j) is compared with element 3 * i + j; for the second cell, pair (0, 2)
        // gives 6 * 10 * cos 100°, about -10.42.
        const Fractional e[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(dot(f.cart(e[i]), f.cart(e[j])), g[static_cast<size_t>(3 * i + j)], 1e-10)
                    << cell[3] << " " << cell[4] << " " << cell[5] << ": " << i << " " << j;
        // The negative coordinate must return as -0.27, not wrapped to 0.73.
        const Fractional x{0.31, -0.27, 0.83};
        const Fractional back = f.frac(f.cart(x));
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(back[k], x[k], 1e-14);
    }
}

}  // namespace
}  // namespace zix::refine
