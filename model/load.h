// Loading the model into the model window: the cell, the atoms or peaks of
// the structure file, the bond table and the first view.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "model/store.h"

namespace zix::model {

// The six cell parameters (Angstrom, degrees) from the cell words of the
// list-1 fetch; margins back to min(3 / edge, 0.5) and one cell per axis.
std::array<double, 6> cellget();
// The cell geometry into the store, the program's symmetry for packing,
// and the model loaded from the structure file (molload mode 1). false
// when the cell gives no geometry (nothing loaded then).
bool cellgeo();
// Mode 1: the model from the structure file (list 5, else list 15) with
// its thermal tensors; other modes rebuild the entries from the peak
// table alone.
void molload(int mode);
// Drawing defaults and, unless mode is 2, the bonds of the connectivity
// list.
void bondcon(int mode);
// Drawing defaults and the bonds by distance: mode 99 keeps the rotation
// settings, mode 3 shows no progress, mode 1 also keeps the bonds as the
// saved bonds of the model.
void bonddst(int mode);
// The first view: the turn of the rotation settings, then (along 1) a cell
// axis along x for orientation code 4, 5 or 6, or the best turn about the
// viewing axis. m is the caller's work matrix.
void viewini(Mat3& m, int along, int code);
// Applies the stored view orientation to freshly loaded coordinates and
// centres the model.
void viewset();

// The user bonds (top of the bond table) copied behind the working list.
void appendUserBonds();

// An entry as the distance bond rule sees it.
struct BondAtom {
    Vec3 xyz{};
    double disprad = 0.0;   // covalent radius / 3
    double bondrad = 0.0;   // twice the covalent radius, 0 without species
    bool peak = false;      // label beginning with "Q": never bonded by distance
};
struct BondSearch {
    std::vector<std::array<int, 2>> pairs;  // entries from 1, first < second, in search order
    bool full = false;                      // the search stopped at `room` bonds
};
// Pairs (i, j), i < j, whose distance d lies within r - 0.35 <= d <= r + 0.41,
// r = 2.05 when atom i has no bond radius, else 3 (disprad i + disprad j),
// in the order i, then j, ascending; at most `room` pairs.
BondSearch distanceBonds(std::span<const BondAtom> atoms, int room);

// The initial turn of the model from its first principal axis e: angle
// (degrees, the sign of e_z) and axis vector (e_y, -e_x, 0).
struct InitialTurn {
    double angle = 0.0;
    Vec3 axis{};
};
InitialTurn initialTurn(const Vec3& e);

}  // namespace zix::model
