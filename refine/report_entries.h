// The reports read from the lists: the cell words and the atoms of list 5
// as loaded in the work store for the publication tables, and the entries
// of the update directives "pub5" and "geom".
#pragma once

#include <string>
#include <vector>

#include "refine/pubtab.h"

namespace zix::refine {

// The cell words of the tables from list 1 as lsql1 loaded it.
PubCell pubCell();
// The atoms of list 5 as lsql5 loaded it.
std::vector<PubAtom> pubAtoms();
// The geometry directives on the lists (lower case, normalised, up to
// "end"): the listing, and the CIF loops of "cif" in a file of their own.
void geometryDirectives(const std::vector<std::string>& lines, int& status);
// The publication tables on the listing, with the directives up to "end".
void pubtabEntry(const std::vector<std::string>& directives, int& status);

}  // namespace zix::refine
