// Puts a space group and a cell in place for the special-positions library:
// interprets the symbol, sets the cell words and loads the library. Shared
// by the site-symmetry tests and the tests of the site cards.
#pragma once

#include <string>

#include "crystal/spacegroup.h"
#include "crystal/speclib.h"
#include "lists/crystal_lists.h"
#include "platform/units.h"

namespace zix::testref {

// Returns the interpreter's status (0 when the symbol was taken).
inline int loadSiteGroup(const std::string& sym, const double cell[6]) {
    std::string w = sym;
    w.resize(16, ' ');
    spgnrm(w.data());
    int ios = 0;
    platform::opnseq(6, "", 0, 0, 1, 1, ios);
    const int none[3] = {0, 0, 0};
    int status = 0;
    spglat(w.data(), 0, none, status);
    if (status != 0) return status;
    fouprm.cell = {cell[0], cell[1], cell[2]};
    fouprm.angdeg = {cell[3], cell[4], cell[5]};
    spcdat.init = -1;
    spcdat.tol = 0.6;
    spcini();
    return 0;
}

}  // namespace zix::testref
