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

// What a refinement pass says of the refinement: going on, or diverging
// because the minimisation function grew to 1.5 times that of the previous
// pass or more, because R(F)% rose past kResidualRise times that of the
// previous pass (and by kResidualStep points at least), because the level
// of all reflections no longer gives an R(F)% (rValid false: its sums of
// Fo on the scale of Fc vanished), or because the pass's figures are not
// finite. firstPass: the first refinement pass of the section (or the
// first after a scale pass), which has nothing to be compared with; only
// figures that are not finite make it diverge.
enum class PassDivergence { none, minimisation, residual, noResidual, notFinite };
inline constexpr double kResidualRise = 1.5;
inline constexpr double kResidualStep = 1.0;
PassDivergence passDivergence(bool firstPass, double mPrev, double m, double rPrev, double r, bool rValid);

// One pass. tableFlag 1: the reflections come from the refinement reflection
// table, else from list 6 (lsql6 must have run). params: the layout's
// parameters (read in a refinement pass). In a refinement pass `normal`
// receives the normal equations of every block (the packed upper triangle
// by rows, then the right-hand side). Returns the refine-parameters flag as
// it stood when the pass began (0 after a refinement pass), or -1 after a
// divergence (lsqrun.diverged then 1, list 5 not stored); a scale pass
// runs the following pass itself.
int lsqsfc(int tableFlag, const SfParams& params, std::vector<std::vector<double>>& normal);

}  // namespace zix::refine
