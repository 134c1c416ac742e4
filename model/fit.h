// The fit of the model into the drawing area and its projection, on the
// model store: thin wrappers over the kernels of view.h that read the
// current dialog level's inner rectangle and the plot origin.
#pragma once

#include "model/view.h"

namespace zix::model {

// Fits the box into the drawing area and sets the world window and its
// mapping (fit mode 0 keeps the window; 4 only fits the box).
void winscl(int fitmode);
// The mapping of the world window that winscl set last.
WorldMap currentWorldMap();
// Projects every entry to its pixel position and radius and keeps the
// mean pixel radius of the atoms; an entry at or behind the viewer is
// marked hidden by the view.
void project();

}  // namespace zix::model
