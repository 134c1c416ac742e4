// Symmetry packing of the model as a kernel: the atoms of the unexpanded
// model in fractional coordinates in, the expanded entries out (in the
// unit cell or a block of up to 3 x 3 x 3 cells with a margin of
// neighbouring positions), duplicates within 0.001 in each coordinate
// skipped.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "lists/symmetry.h"
#include "model/store.h"

namespace zix::model {

// Symmetry operators of packing: rotation (column after column) and
// translation of each (operator 1 the identity), and the centring vectors.
struct PackingSymmetry {
    std::vector<Mat3> rot;
    std::vector<Vec3> trn;
    std::vector<Vec3> centring;  // without the null vector
    char letter = 'p';
};
// Every operator of the group (both halves of a centrosymmetric one) and its
// lattice translations.
PackingSymmetry packingSymmetry(const lists::SpaceGroup& group);

// Each coordinate into [0, 1] (exactly 1 stays 1).
Vec3 box01(Vec3 x);
// Each coordinate into [-m, 1 + m].
Vec3 boxmrg(Vec3 x, const Vec3& margin);

struct PackedEntry {
    Vec3 frac{};
    int srcatom = 0;   // atom of the unexpanded model (1-based)
    int genop = 1;     // operator (1-based, 1 the identity)
};

enum class PackingStop { none, operators, centring, cells };

struct PackingResult {
    std::vector<PackedEntry> entries;  // the atoms first, then their images
    PackingStop stop = PackingStop::none;  // where the limit stopped the expansion
    bool complete() const { return stop == PackingStop::none; }
};

// The packing of the atoms at `frac` (deleted atoms flagged, not expanded)
// into ncells cells per axis (1: the cell, 2: cells 0 and +1, 3: cells -1,
// 0 and +1) with the given margins; at most `limit` entries.
PackingResult molpack(std::span<const Vec3> frac, std::span<const unsigned char> deleted,
                      const PackingSymmetry& sym, const std::array<int, 3>& ncells, const Vec3& margin, int limit);

// The packing of the contour and polyhedra sessions: the operator and
// centring images in the margin box (boxsel 0) or the unit box (any other
// value; boxsel 1 first moves the atoms themselves into the unit box),
// then every whole-cell step along each axis that stays in the box; at
// most `limit` entries.
PackingResult molpack2(std::span<const Vec3> frac, std::span<const unsigned char> deleted, const PackingSymmetry& sym,
                       int boxsel, const Vec3& margin, int limit);

}  // namespace zix::model
