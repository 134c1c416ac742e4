// The value bar of Rotate and Translate and the mouse rotation of the
// model session.
#pragma once

#include <array>
#include <string>

#include "model/store.h"

namespace zix::session {

// The session's option array (the items of the Options menu): Edges,
// Symmetry, Scale, Draw Ghosts, Draw Restraints, Draw Hydrogens,
// Perspective.
using Options = std::array<int, 7>;

// The bar in the status strip (`valset`): mode 1 Rotate, 0 Translate.
// Returns 1..2n for the axis buttons (x "-", x "+", y "-", ...), 9 "Def V",
// -27 Cancel, -12 Ctrl-L; the scroll bar moves value between min and max.
// firstbar 1 draws the bar (it is then 0).
int valset(int mode, const std::string& title, double min, double max, double& value, int& firstbar,
           Options& opt, int vecdef);

// The drag of the mouse over the model (`dragrot`): one step, or the end
// of the drag when the wait reported none. moved is the routine's own
// moved flag; dx, dy the displacement of the last step.
void dragrot(int x, int y, int& moved, model::Mat3& m, int& dx, int& dy);

// The model centred on the midpoint of atoms a and b (`ctrtwo`), and back
// on the centroid of every atom (`ctrall`).
void ctrtwo(int a, int b, Options& opt);
void ctrall(Options& opt);

// Forgets the drag and centring words (a new session).
void clearDragWords();

}  // namespace zix::session
