// The coordination polyhedra on the model store: the picture of the
// accepted polyhedra (whose vertices become the model's atoms), the bond
// list of the polyhedra view, and the drawing of plot style 7.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "model/polyplace.h"

namespace zix::model {

// The polyhedra display: on while the model's atoms are the vertices of
// the picture; the bonds of the polyhedra view as pairs of atoms; the
// labels, display radii, colours and bond radii of the unexpanded model
// kept while the polyhedra are shown.
struct PolyhedraDisplay {
    int on = 0;
    PolyPicture picture;
    std::vector<std::array<int, 2>> bonds;
    int keptCount = 0;
    std::vector<std::array<char, 8>> keptLabels;  // entries 1..keptCount at 0..keptCount-1
    std::vector<double> keptRadii;
    std::vector<int> keptColours;
    std::vector<double> keptBondRadii;
};
extern PolyhedraDisplay polydsp;

// The atoms 1..natoms0 of the unexpanded model as the lone atoms of a
// picture: those not in `used` (source atoms of the polyhedra) and shown,
// in atom order.
std::vector<LoneAtom> loneAtoms(std::span<const unsigned char> used);

// Keeps the labels, display radii, colours and bond radii of the
// unexpanded model (the polyhedra set-up, before it changes them).
void keepModelLooks();
// Puts them back.
void restoreModelLooks();

// Makes the picture the model: one atom per vertex in vertex order, with
// its source atom's label, colour and radii, at the Cartesian position of
// the model's cell; the cell frame follows and the view is set; the
// polyhedra display is switched on and the plot style becomes 7. A table
// that ran full is reported (the picture stops there) and the run goes on.
void showPolyPicture(PolyPicture picture);

// The outline preview of a polyhedron being added: each face of the hull
// on the model atoms of its ligands (in ligand order) outlined in the
// colour, and its sides appended to the bonds of the polyhedra view;
// returns how many were appended (what Discard takes off again).
int polyPreview(const Hull& hull, std::span<const int> ligandAtoms, int colour);

// Draws the polyhedra: mode 1 the picture of style 7 (faces shaded back to
// front, lone atoms as balls, the bonds of the polyhedra view, the cell
// edges while the frame is on).
void polydrw(int mode);

}  // namespace zix::model
