// Bond editing in the model window: bonds added or deleted between picked
// atoms, written at once into the atom list's bond list.
//
// The working bond list holds the model's own bonds followed by the frame
// bonds (the copies of the user bonds kept at the top of the table). Added
// bonds go in front of the frame bonds, so the frame bonds stay last; the
// working list never grows into the user-bond area.
#pragma once

#include <array>
#include <span>
#include <vector>

namespace zix::model {

using BondPair = std::array<int, 2>;

// A bond list as the kernel edits it: the model's own bonds, then the
// frame bonds, with at most `room` entries in all.
struct BondList {
    std::vector<BondPair> own;
    std::vector<BondPair> frame;
    int room = 0;
};

struct BondEditResult {
    int changed = 0;     // bonds added or deleted
    bool full = false;   // a pair was refused for want of room
};

// The picks as pairs (1, 2), (3, 4), ...: an odd last pick is left out and
// a pair of one atom twice skipped.
std::vector<BondPair> pickedPairs(std::span<const int> picks);

// Adds each pair as a model bond in front of the frame bonds until the list
// holds `room` entries.
BondEditResult addBonds(BondList& list, std::span<const BondPair> pairs);
// Deletes, for each pair, the first bond joining its two atoms in either
// order (frame bonds included); a pair without a bond changes nothing.
BondEditResult deleteBonds(BondList& list, std::span<const BondPair> pairs);

// Add Bonds (|mode| 5) or Del Bonds (any other mode) on the picked atoms;
// n is the atom count as the caller knows it: when it equals the current
// count, the saved bonds take the whole table. The bond list of the atom
// list follows at once. In a packed model the picks stand for their source
// atoms in the saved bonds and the atom list.
void bondedt(int mode, int n, std::span<const int> picks);
// The same on the pick list.
void bondedt(int mode, int n);

// The model's own bonds of the unexpanded model into the connectivity list
// (code 1 each); frame bonds are never copied.
void putcon();

}  // namespace zix::model
