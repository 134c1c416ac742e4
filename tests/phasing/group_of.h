// The space group of a symbol as the interpreter gives it, lattice included,
// without touching the group in place or the listing.
#pragma once

#include <string>

#include "crystal/spacegroup.h"
#include "lists/symmetry.h"

namespace zix::testing {

inline SpaceGroup groupOf(const std::string& symbol) {
    std::string w = symbol;
    w.resize(16, ' ');
    spgnrm(w.data());
    const int none[3] = {0, 0, 0};
    const SpgResult r = spgdecode(w.data(), 0, none);
    SpaceGroup g = spgvalue(w.data(), r);
    g.lattice = latticeFromInterpreter(r.lattice);
    return g;
}

}  // namespace zix::testing
