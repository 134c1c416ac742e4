// Hall symbols: the operators a Hall symbol generates, and the names under
// which other programs read the setting of the space group in hand.
//
// The interpreter's setting of a group can differ from the one that a
// Hermann-Mauguin name stands for in other programs by an origin shift
// (its P 21 21 21 is P 2ac 2ab moved by a quarter cell). The names are
// worked out from the operators: the group's symbol finds the Hall symbol
// of the setting other programs know (a table made from their table of
// settings), the origin shift between that setting and the operators is
// looked for, and a Hall symbol with its change of basis is written when
// the shift is not zero. A name is only given when the operators it
// generates are exactly the group's.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "lists/symmetry.h"

namespace zix::crystal {

// One operator: rotation by rows, translation in twenty-fourths (0..23).
struct HallOp {
    std::array<int, 9> r{};
    std::array<int, 3> t{};
    bool operator<(const HallOp& o) const { return r != o.r ? r < o.r : t < o.t; }
    bool operator==(const HallOp& o) const = default;
};

// Every operator of a Hall symbol (centring and inversion included), sorted;
// empty when the symbol cannot be read. The change of basis may be an
// origin shift in either form: "(0 0 1)" (twelfths) or "(x,y,z+1/12)".
std::vector<HallOp> hallOperators(std::string_view hall);

// Every operator of a space group: the stored ones, their inverses in a
// centrosymmetric group, each with every lattice translation; sorted.
std::vector<HallOp> groupOperators(const lists::SpaceGroup& g);

// The names of the setting of a space group.
struct SettingNames {
    std::string hall;  // Hall symbol of exactly the group's operators; empty when not worked out
    std::string hm;    // Hermann-Mauguin name that other programs read as exactly these operators;
                       // empty when there is none (an origin other than theirs)
};
SettingNames settingNames(const lists::SpaceGroup& g);

// One line of the table: the symbol as list 2 keeps it, the Hall symbol of
// the setting other programs know for it (the one with exactly the
// interpreter's operators where there is one), and the Hermann-Mauguin
// name they read as that setting.
struct HallEntry {
    const char* symbol;
    const char* hall;
    const char* hm;
};
const std::vector<HallEntry>& hallTable();

}  // namespace zix::crystal
