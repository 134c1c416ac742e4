// Packing the model on the store: the session's packing, the packing of
// the contour and polyhedra sessions, and the way back to the unexpanded
// model.
#pragma once

namespace zix::model {

// Packs the unexpanded model into its ncells with margins, then bonds by
// distance (quiet 0: with progress, else without) and the stored view.
// state 0: complete; 1: the entry table filled up (reported).
void molpack(int& state, int quiet);
// The packing of the contour and polyhedra sessions: boxsel 0 the margin
// box, 1 the unit box with the atoms moved into it first, any other value
// the unit box; quiet bonds, the stored view.
void molpack2(int boxsel);
// Back to the first nkeep entries (the unexpanded model): a shown copy
// gives its source atom its radius, the atoms their positions, the saved
// bonds their place in the working list.
void molrest(int nkeep);

}  // namespace zix::model
