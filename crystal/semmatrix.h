// The seminvariant matrix of a space group worked out from its rotations and
// its lattice.
//
// An origin shift s leaves the group as it is when (R - 1) s is a lattice
// translation (centring vectors included) for every rotation R; the phase
// of h is a structure seminvariant when h.s is an integer for every such s.
// The shifts form a lattice (with whole lines of them along directions that
// no rotation moves), found from the diagonal form of the stacked matrices
// R - 1 written on a basis of the lattice. Each of its three generators g
// gives one row 192 g of the matrix, so that the seminvariance test (every
// row times h a multiple of 192) reads it as it reads the tables of the
// symbol types; a line of shifts gives a row v with h.v = 0.
//
// The tables of the symbol types assume the conventional cell; in a setting
// with another centring (a centred triclinic cell, C or F with the
// monoclinic or tetragonal axis along c) they select too many reflections,
// and the interpreter puts the worked-out matrix in their place.
#pragma once

#include "lists/symmetry.h"

namespace zix::crystal {

// A seminvariant matrix, rows as the seminvariance test reads them; ok is
// false when the group's lattice and rotations do not give one (a shift
// whose denominators do not divide 192, or rotations that do not keep the
// lattice).
struct SeminvariantMatrix {
    bool ok = false;
    int rows[3][3] = {};
};

// The seminvariant matrix of the rotations and the lattice of g.
SeminvariantMatrix seminvariantMatrixOf(const lists::SpaceGroup& g);

// Whether two matrices select the same reflections among those the lattice
// allows with indices up to 12 in size.
bool sameSeminvariants(const int a[3][3], const int b[3][3], lists::Lattice lattice);

// Puts the worked-out matrix in place of g's table (its words semtab) when
// the two select different reflections; the code, the texts and the moduli
// block stay those of the symbol type. Returns whether it did.
bool fitSeminvariantTable(lists::SpaceGroup& g);

}  // namespace zix::crystal
