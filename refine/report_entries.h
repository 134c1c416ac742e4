// The publication tables read from the lists: the cell words and the atoms
// of list 5 as loaded in the work store, and the "pub5" directive's entry.
#pragma once

#include <string>
#include <vector>

#include "refine/pubtab.h"

namespace zix::refine {

// The cell words of the tables from list 1 as lsql1 loaded it.
PubCell pubCell();
// The atoms of list 5 as lsql5 loaded it.
std::vector<PubAtom> pubAtoms();
// The publication tables on the listing, with the directives up to "end".
void pubtabEntry(const std::vector<std::string>& directives, int& status);

}  // namespace zix::refine
