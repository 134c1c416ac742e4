// The shift step of a refinement cycle on the work store.
#pragma once

#include <vector>

#include "refine/shifts.h"

namespace zix::refine {

// The refined parameters of the section's layout (lsqlay) in block order,
// and the number of parameters of every block.
std::vector<ShiftParam> layoutParameters();
std::vector<int> layoutBlockSizes();

// Solves the normal equations of the last pass (per block the packed upper
// triangle by rows, then the right-hand side), applies the shifts to the
// work copy of list 5 and stores it. The cycles left (0 or more), -1 after
// a singular matrix or too few reflections (no cycle left), -2 after an
// impossible coordinate shift (list 5 not stored), kShiftsNotFinite when a
// new parameter would not be finite (no shift applied, list 5 not stored,
// the error reported). alarm: the B(equiv) alarm threshold, moved in the
// first cycle.
inline constexpr int kShiftsNotFinite = -3;
int lsqshf(int table, float& alarm, const std::vector<std::vector<double>>& normal);

}  // namespace zix::refine
