// Positions and 3 x 3 matrices of the geometric kernels.
//
// A fractional position (fractions of the cell edges) and a Cartesian one
// (Angstrom) are distinct types with no conversion between them: only a
// frame of the cell (an orthogonalisation matrix) turns one into the other,
// so that a Cartesian vector can never be added to a fractional one by
// mistake. `Mat33` is addressed as m(row, column) only; how its nine
// numbers lie in memory is its own business, so that no caller has to know
// whether a table is stored row after row or column after column.
#pragma once

#include <array>
#include <cstddef>

namespace zix::lists {

// Three components and element access shared by the position types.
template <typename Tag>
struct Coordinates {
    double x = 0.0, y = 0.0, z = 0.0;

    constexpr Coordinates() = default;
    constexpr Coordinates(double x0, double y0, double z0) : x(x0), y(y0), z(z0) {}
    // From and to the plain three-number vectors of the older kernels.
    constexpr explicit Coordinates(const std::array<double, 3>& v) : x(v[0]), y(v[1]), z(v[2]) {}
    constexpr std::array<double, 3> array() const { return {x, y, z}; }

    constexpr double operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    constexpr double& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    constexpr bool operator==(const Coordinates&) const = default;
};

struct FractionalTag;
struct PositionTag;

// Fractional coordinates: fractions of the cell edges.
using Fractional = Coordinates<FractionalTag>;
// Cartesian coordinates in Angstrom.
using Position = Coordinates<PositionTag>;

// A 3 x 3 matrix of doubles, m(row, column).
class Mat33 {
public:
    constexpr Mat33() = default;
    // The nine numbers given row after row.
    static constexpr Mat33 fromRows(const std::array<double, 9>& rows) {
        Mat33 m;
        m.e_ = rows;
        return m;
    }
    // The nine numbers given column after column.
    static constexpr Mat33 fromColumns(const std::array<double, 9>& columns) { return fromRows(columns).transposed(); }

    constexpr double operator()(int row, int col) const { return e_[static_cast<std::size_t>(3 * row + col)]; }
    constexpr double& operator()(int row, int col) { return e_[static_cast<std::size_t>(3 * row + col)]; }

    constexpr Mat33 transposed() const {
        Mat33 t;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) t(j, i) = (*this)(i, j);
        return t;
    }
    // The nine numbers row after row (for the kernels that take them so).
    constexpr const std::array<double, 9>& rows() const { return e_; }
    constexpr bool operator==(const Mat33&) const = default;

private:
    std::array<double, 9> e_{};
};

}  // namespace zix::lists
