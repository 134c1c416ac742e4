// The shift step of a refinement cycle on the work store.
#pragma once

namespace zix::refine {

// Solves the normal equations of the last pass, applies the shifts to the
// work copy of list 5 and stores it. The cycles left (0 or more), -1 after
// a singular matrix or too few reflections (no cycle left), -2 after an
// impossible coordinate shift (list 5 not stored). alarm: the B(equiv)
// alarm threshold, moved in the first cycle.
int lsqshf(int table, float& alarm);

}  // namespace zix::refine
