// The structure-factor pass of the "lsq" section: one pass of the kernel
// (refine/lsqsf.h) over the used reflections of list 6 with the lists
// loaded in the work store, its listing, and its results stored in list 6,
// list 5 and the section's words (lsqrun, lsqres).
#pragma once

#include <vector>

#include "refine/lsqsf.h"
#include "refine/shifts.h"

namespace zix::refine {

// The pass's parameter view of the layout of the shift step: the refined
// parameters in block order (atom and slot, the scale and the overall B),
// the map of every atom's slots (equivalenced slots share their master's
// parameter, factors weight/1000) and the number of parameters of every
// block.
SfParams passParameters(const ShiftMap& map, const std::vector<ShiftParam>& params,
                        const std::vector<int>& blockSizes);

// One pass. tableFlag 1: the reflections come from the refinement reflection
// table, else from list 6 (lsql6 must have run). params: the layout's
// parameters (read in a refinement pass). In a refinement pass `normal`
// receives the normal equations of every block (the packed upper triangle
// by rows, then the right-hand side). Returns the refine-parameters flag as
// it stood when the pass began (0 after a refinement pass), or -1 after a
// divergence; a scale pass runs the following pass itself.
int lsqsfc(int tableFlag, const SfParams& params, std::vector<std::vector<double>>& normal);

}  // namespace zix::refine
