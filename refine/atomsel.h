// The atom selector of the condition cards and the model directives: items
// of a free-format line name atoms by label, by species, by "fi" and "la"
// (the first and the last atom) or by a range "a un b".
//
// A label matches every atom whose label begins with it (compared in
// two-character words, so c1 names c1 and c12 but c12 not c123); when an atom
// carries the name exactly, that atom is the one named, wherever it stands.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zix::refine {

struct SelectableAtom {
    std::string label;    // lower case, at most 8 characters
    std::string species;  // lower-case symbol of its species
};

struct AtomSelection {
    int status = 0;              // 0, or 1 when an item names no atom (mode 0)
    std::vector<char> selected;  // one mark per atom
    int cursor = 0;              // column (1-based) after the last item read
};

// Item kinds of selone.
enum class ItemKind { Label = 0, Species = 1, Range = -1 };

// Marks the atoms of one item into selected; 0, or 1 when it names none.
// No first name: every atom.
int selone(const std::string& first, const std::string& second, bool named, ItemKind kind,
           const std::vector<SelectableAtom>& atoms, std::vector<char>& selected);

// Reads atom items from column `from` of line: mode 0 every item to the end,
// mode 1 one item. A line with no item selects every atom. species: the
// symbols of the species present.
AtomSelection selatm(int mode, std::string_view line, int from, const std::vector<SelectableAtom>& atoms,
                     const std::vector<std::string>& species);

}  // namespace zix::refine
