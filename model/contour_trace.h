// Contour levels of a map section and the tracing of its contour lines, as
// kernels: the grid of one pass and the level table in, the traced lines
// (points in section coordinates) out.
#pragma once

#include <array>
#include <vector>

#include "model/contour_map.h"

namespace zix::model {

// The contour grid of a pass: G(i, j), i = 1..NX along the first in-plane
// axis, j = 1..NY along the second, i fastest; the last row and column
// repeat the first.
struct ContourGrid {
    int nx = 0, ny = 0;  // NX, NY: the in-plane counts plus one
    std::vector<double> g;
    double& at(int i, int j) { return g[static_cast<size_t>(j - 1) * nx + (i - 1)]; }
    double at(int i, int j) const { return g[static_cast<size_t>(j - 1) * nx + (i - 1)]; }
};
// The grid of a section for the positive pass (max(value, 0)) or the
// negative pass (max(-value, 0)).
ContourGrid contourGrid(const MapSection& section, bool negative);

// The level table of a pass: levels 1..count with their colours, the
// ceiling (1.1 x the pass extremum) and the floor (0).
struct ContourLevels {
    std::vector<double> value;
    std::vector<int> colour;
    double ceiling = 0.0, floor = 0.0;
};
// Levels of a pass: electron data 10 levels (k - 1) ceiling / 9; other data
// mean + k rms in the positive pass and (k - 1) ceiling / 4 in the negative
// one (5 levels each).
ContourLevels contourLevels(double extremum, double mean, double rms, bool electron, bool negative);

// A traced line in section coordinates (fractions of the two in-plane axes).
struct ContourLine {
    int level = 0;     // its level, 1..count
    int colour = 0;    // the level's colour
    bool closed = false;  // a closed line repeats its second point at the end
    std::vector<std::array<double, 2>> points;
};
// Traces every level of the table but the first and the last (levels above
// the ceiling or below the floor are skipped): open lines from the borders
// first, then the closed ones. Grid values equal to a level are nudged
// (times 1.001, a zero to 1.0E-4) and stay so for the later levels.
std::vector<ContourLine> traceContours(ContourGrid grid, const ContourLevels& levels);

}  // namespace zix::model
