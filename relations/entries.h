// Entries of the invariant sections that the dispatcher calls (the
// normalization's entry is in relations/normal.h). Each takes the status
// word: zero or positive on success, negative on failure (which ends the
// job). A section reads its own directive lines from jobq.
#pragma once

namespace zix::relations {

void invar(int& status);      // triplet and quartet invariants
void seminv(int& status);     // one- and two-phase seminvariants

}  // namespace zix::relations
