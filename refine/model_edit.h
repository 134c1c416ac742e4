// The model edit over the structure file: the atom list of list 5 loaded
// for editing, changed atom by atom and stored again. The model window
// changes the stored atoms only through these three calls; the update
// directives run on the same loading, kernel and store.
#pragma once

#include <array>
#include <string_view>

namespace zix::refine {

// Loads lists 1 to 3, list 5 (made from the peak table when absent) and
// list 12 (default full-matrix conditions when absent) for editing; the
// view orientation is kept across the fetch. status -1 on failure.
void getmod(int& status);

// Edits atom `atom` (from 1) of the loaded atom list; values are x, y, z,
// height, occupancy, B (mode 7: the six displacement words). Modes as
// atomEditOfMode reads them; mode 100 also ends the edit, the connectivity
// list becoming the bond list. Nothing happens without a loaded model.
void atmedt(int atom, int mode, std::string_view label, int species, const std::array<double, 6>& values);

// Writes the view orientation into the atom list's header, stores the atom
// list as list 5 and flushes the structure file.
void putmod();

}  // namespace zix::refine
