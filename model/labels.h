// Atom labels in the model window: the label an atom takes for a new
// species or a new number, the atom edit codes that tell the write-back
// which atoms changed, and the Modify actions ReLabel and ReNum on the
// picked atoms.
//
// A label change always reaches the source atom of the unexpanded model,
// every symmetry copy of it and its row of the peak-table labels, so that
// the write-back sends it to the atom list whatever entry was picked.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zix::model {

// What changed on an atom, as its edit code records it.
inline constexpr int kEditSpecies = 4;  // a new species
inline constexpr int kEditNumber = 5;   // a new number or a typed label

// The edit code after a change (kEditSpecies or kEditNumber): 0 takes the
// change, 1..10 the change times ten added, anything above 10 becomes 100.
int updatedEditCode(int code, int change);

// Length of the element symbol of a lower-case label: the characters
// before "(", else 1 when the second character is a digit, else 2.
int symbolLength(std::string_view lowered);

// The label for species symbol `symbol` (two characters) keeping the
// number part of `label`: C(12) with N gives N(12). An overlong label
// begins with "X".
std::string speciesLabel(std::string_view label, std::string_view symbol);
// The label with number n keeping its symbol (capital and small letter):
// CL(3) with 7 gives Cl(7). An overlong label begins with "X".
std::string numberedLabel(std::string_view label, int n);

// Gives the source atom s its label: every entry copied from s and peak
// table row s take it (8 characters, blank padded).
void setSourceLabel(int s, std::string_view label);

// The first label that two atoms of the unexpanded model share (the
// symmetry copies and the cell frame are not compared), or none.
std::optional<std::string> duplicateLabel();

// k > 0: atom a (its source atom) takes species k and keeps its number;
// k <= 0: the picked atoms are renumbered a, a + 1, ... in pick order.
// Each change updates the edit code of the source atom.
void relabl(int a, int k, std::span<const int> picks);
// The same on the pick list.
void relabl(int a, int k);

// Modify, ReLabel: the picked atoms take the species chosen from a pop-up
// menu; k the chosen species, 0 when nothing was done.
void relabsp(int& k, std::span<const int> picks);
// The same on the pick list.
void relabsp(int& k);

// Modify, ReNum: one picked atom takes a typed label, several are
// renumbered from a starting number; result 0 after Cancel.
void renum(int& result, std::span<const int> picks);
// The same on the pick list.
void renum(int& result);

}  // namespace zix::model
