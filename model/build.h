// Building on the model in the model window: a picked six-membered ring
// made regular, a ring completed from three to five of its atoms, an atom
// added on the bisector of a chain and the tetrahedron around a central atom
// completed. The geometry is in buildgeom.h; these routines read the picked
// atoms, ask what they need, edit the model store, the peak table and the
// atom list, and report.
//
// In a packed model the picks stand for their source atoms: the routines
// return to the unexpanded model first and work on those. A pick list that
// names one source atom twice does not fit.
#pragma once

#include <array>
#include <span>
#include <string>
#include <vector>

#include "model/store.h"

namespace zix::model {

// Regularize: with six picked atoms the bond-length dialog, then the ring
// made a regular hexagon of that bond in its least-squares plane.
void ringreg();
void ringreg(std::span<const int> picks);
// The ring fit of the six picks with bond b, without the dialog: false (and
// the status text " Sorry ....   Wrong selection !") when the six do not
// make a ring.
bool regularizeRing(std::span<const int> picks, double b);

// Completes the six-membered ring of case 1..6 (as the case panel numbers
// them) from the picked atoms with bond b. result 0 done, 1 the picks do not
// fit the case (nothing changed), 2 no room for the new atoms (reported).
void ringcomp(int ringCase, std::span<const int> picks, double b, int& result);

// Add Atom on the first three picks with bond b: result 0 done, 1 the picks
// are no chain of three or give no bisector (nothing changed), 2 no room.
void addatom(double b, int& result);
void addatom(std::span<const int> picks, double b, int& result);

// Tetrahedron: the central atom and then two of its neighbours picked on
// an OK/Cancel bar, and the tetrahedron completed; result 0 done, 1
// cancelled or refused.
void tetra(int& result);

// Tetrahedron on the central atom a and its two neighbours p1, p2 (the
// picks of the action's two steps): result 0 done, 1 refused (reported).
void tetraBuild(int a, int p1, int p2, int& result);

// The number of a label as the new labels continue it: read from its first
// digit at or after the second character up to its last non-blank one (the
// closing parenthesis); 0 when it holds none.
int labelNumber(const std::array<char, 8>& label);

}  // namespace zix::model
