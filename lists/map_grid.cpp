/*
 * Reads the three map grid counts from stored list 15, asking first whether it exists because
 * fetching a missing list ends the run.
 */
#include "lists/map_grid.h"

#include "lists/layout/peaks.h"
#include "lists/liststore.h"

namespace zix::lists {

bool mapGridCounts(std::array<int, 3>& grid) {
    if (!listPresent(15)) return false;
    const WordView list = fetchList(15).view();
    for (int i = 0; i < 3; ++i) grid[static_cast<size_t>(i)] = list.get(l15::kGrid[i]);
    return true;
}

}  // namespace zix::lists
