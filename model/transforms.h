// The view transforms and the packing on the model store: thin wrappers
// that read the blocks of store.h, call the kernels of view.h, packing.h
// and cell.h, and store their results.
#pragma once

#include "model/cell.h"
#include "model/packing.h"
#include "model/store.h"

namespace zix::model {

// The cell geometry into molcel and molsym (axes, reciprocal cell, volume,
// margins); ncells back to 1 per axis.
void storeCellGeometry(const CellGeometry& g);
// The operators and lattice translations of the program's space group into
// molsym.
void loadPackingSymmetry();

// The view orientation := A times the view orientation (the identity when it
// is unset).
void rotcomp(const Mat3& a);
// Applies M to every entry. Mode 1: the coordinates are replaced and the
// drawing order re-sorted far to near; mode 2: the fit box grows by the
// turned shown atoms and, while the frame is on, the frame points.
void xfmall(const Mat3& m, int mode);
// Centres the shown atoms (peaks only while they are shown) in x and y and
// computes the fit box, frame points included while the frame is on.
void molbox();
// Turns the model by angle (degrees) about the axis code (1 x, 2 y, 3 z, 4
// the selected axis vector): a positive code starts from M = identity, a
// negative one extends M. The turn is composed into the view orientation
// and applied to every entry; the model is centred unless the fit mode is 0.
void rotate(double angle, int axis, Mat3& m);

// Principal axes of the shown atoms into molcel: their centroid is taken
// off the coordinates of every entry (mode 1, the view frame) or off the
// fractional coordinates of the peak table (any other mode). Returns the
// number of atoms used (0: none, nothing changed).
int prinax(int mode);

// Packs the unexpanded model (the fractional coordinates of the peak table,
// rows 1..natoms0) by the symmetry of molsym into its ncells with its
// margins and stores the entries: each takes the label, bond radius,
// display radius and colour of its source atom, and Cartesian coordinates
// (crystal frame). Returns where the table limit stopped the expansion.
PackingStop packModel();
// The operators, centring vectors and lattice letter of molsym.
PackingSymmetry storedPackingSymmetry();
// The packed entries into the store: each takes the label, radii and
// colour of its source atom and its Cartesian position (crystal frame).
void storePackedEntries(const PackingResult& r);

}  // namespace zix::model
