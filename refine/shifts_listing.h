// Listing of a shift step: the table of shifts, the shift/e.s.d. figures,
// the overall parameters and the atom table, the modified atoms, the
// average B(equiv) and the B(equiv) alarm, each as the verbosity asks.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "refine/shifts.h"

namespace zix::refine {

// The singularity message of a parameter: its row in the block and labels.
std::string sngmsg(int row, const std::array<std::string, 2>& labels);

// Lists the step's result (atoms as the step left them) and reports its
// messages. used and refined: N and P of the cycle.
void listShifts(const ShiftResult& r, const std::vector<ShiftAtom>& atoms, int verbosity, int used, int refined);

}  // namespace zix::refine
