// Peak lists made from known molecules for the peak interpretation: a
// space group from its symbol, the species of a cell content and helpers
// that measure the interpreted coordinates.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "crystal/geometry.h"
#include "phasing/interp_kernel.h"
#include "phasing/nbrsch.h"
#include "tests/phasing/group_of.h"

namespace zix::testing {

using phasing::InterpInput;
using phasing::InterpPeak;
using phasing::InterpResult;
using phasing::InterpSpecies;
using Vec3 = std::array<double, 3>;

// A species by symbol: atomic number and covalent radius.
inline InterpSpecies species(const std::string& sym, double ncell) {
    struct Known {
        const char* s;
        double z, r;
    };
    static const Known known[] = {{"h", 1, 0.37},  {"c", 6, 0.77},   {"n", 7, 0.70},  {"o", 8, 0.66},
                                  {"f", 9, 0.64},  {"p", 15, 1.10},  {"s", 16, 1.04}, {"cl", 17, 0.99},
                                  {"br", 35, 1.14}, {"ru", 44, 1.46}};
    for (const Known& k : known)
        if (sym == k.s) return {sym, ncell, k.z, k.r, 0.0, 0.0};
    return {sym, ncell, 6, 0.77, 0.0, 0.0};
}

// Fractional coordinates of Cartesian ones in an orthogonal cell.
inline Vec3 frac(const std::array<double, 6>& cell, double x, double y, double z) {
    return {x / cell[0], y / cell[1], z / cell[2]};
}

inline double distance(const std::array<double, 6>& cell, const Vec3& a, const Vec3& b) {
    const crystal::Mat3 g = phasing::cellMetricTensor(cell);
    const Vec3 d = crystal::vsub(a, b);
    return std::sqrt(crystal::gdot(g, d, d));
}

// The peaks of the input, each with the given height and species code.
inline std::vector<InterpPeak> peaksAt(const std::vector<Vec3>& xs, const std::vector<double>& heights, int code = 0) {
    std::vector<InterpPeak> out;
    for (size_t i = 0; i < xs.size(); ++i) {
        InterpPeak p;
        p.x = xs[i];
        p.height = heights.empty() ? 100.0 - i : heights[i];
        p.occ = 1.0;
        p.code = code;
        out.push_back(p);
    }
    return out;
}

// Regular n-ring of bond length d in the plane z = z0, centred at (cx, cy).
inline std::vector<std::array<double, 3>> ringCartesian(int n, double d, double cx, double cy, double z0) {
    const double r = d / (2.0 * std::sin(M_PI / n));
    std::vector<std::array<double, 3>> out;
    for (int k = 0; k < n; ++k) out.push_back({cx + r * std::cos(2 * M_PI * k / n), cy + r * std::sin(2 * M_PI * k / n), z0});
    return out;
}

inline std::string joined(const InterpResult& r) {
    std::string s;
    for (const std::string& l : r.lines) s += l + "\n";
    return s;
}

}  // namespace zix::testing
