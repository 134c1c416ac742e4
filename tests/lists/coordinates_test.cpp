// Position types and the 3 x 3 matrix.
#include "lists/coordinates.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace zix::lists {
namespace {

// A fractional position never turns into a Cartesian one, nor back, without
// a frame of the cell.
static_assert(!std::is_convertible_v<Fractional, Position>);
static_assert(!std::is_convertible_v<Position, Fractional>);
static_assert(!std::is_constructible_v<Position, Fractional>);
static_assert(!std::is_convertible_v<std::array<double, 3>, Fractional>);

TEST(Mat33, RowsAndColumnsReadAsNamed) {
    // [1 2 3; 4 5 6; 7 8 9] given both ways.
    const Mat33 byRows = Mat33::fromRows({1, 2, 3, 4, 5, 6, 7, 8, 9});
    const Mat33 byColumns = Mat33::fromColumns({1, 4, 7, 2, 5, 8, 3, 6, 9});
    EXPECT_EQ(byRows, byColumns);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(byRows(i, j), 3 * i + j + 1) << i << " " << j;
            EXPECT_EQ(byRows.transposed()(j, i), byRows(i, j)) << i << " " << j;
        }
    Mat33 m = byRows;
    m(0, 2) = -1.0;
    EXPECT_EQ(m.rows()[2], -1.0);
}

TEST(Coordinates, ComponentsByIndexAndName) {
    Fractional f{0.1, 0.2, 0.3};
    f[1] = 0.5;
    EXPECT_EQ(f.y, 0.5);
    EXPECT_EQ(f[2], 0.3);
    EXPECT_EQ(Position(std::array<double, 3>{1, 2, 3}).array(), (std::array<double, 3>{1, 2, 3}));
}

}  // namespace
}  // namespace zix::lists
