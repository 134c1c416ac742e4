// The map grid counts that the map section keeps in the header of list 15,
// read without touching the peak table.
#pragma once

#include <array>

namespace zix::lists {

// nx, ny, nz of the last map stored with its peaks; false when list 15 is
// not stored.
bool mapGridCounts(std::array<int, 3>& grid);

}  // namespace zix::lists
