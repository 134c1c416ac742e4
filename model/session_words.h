// The words of the model store that the model session changes, written
// through the model's own functions.
#pragma once

#include "model/store.h"

namespace zix::model {

// Display radius code of entry i (1..natoms + nadd).
void setDisplayRadius(int i, double r);
// Atom edit code of entry i.
void setEditCode(int i, int code);
// The model was changed by an edit (the polyhedra drop theirs).
void markModelChanged();
// Fit mode of the world window.
void setFitMode(int mode);
// Plot style 1..7.
void setPlotStyle(int style);
// Labels drawn (1) or not (0).
void setLabelsOption(int on);
// Hydrogens drawn (1) or not (0).
void setHydrogensOption(int on);
// The cell frame (additional points) shown and fitted (1) or not (0).
void setFrameOption(int on);
// Selected axis vector 1 := v (the axis of rotation code 4).
void setUserAxis(const Vec3& v);
// Every entry and additional point moved by -c, and the world window with
// it in x and y.
void shiftModel(const Vec3& c);

}  // namespace zix::model
