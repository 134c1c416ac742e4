// The space group of a symbol as the interpreter gives it, lattice included,
// without touching the group in place or the listing.
#pragma once

#include <string>

#include "crystal/spacegroup.h"
#include "lists/symmetry.h"

namespace zix::testing {

inline lists::SpaceGroup groupOf(std::string symbol) {
    symbol.resize(16, ' ');
    crystal::spgnrm(symbol.data());
    const int shift[3] = {0, 0, 0};
    return crystal::interpretSymbol(symbol.data(), 0, shift).group;
}

}  // namespace zix::testing
