// The files the reports write beside the structure file: their names and
// the writing of a finished text.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "refine/export_files.h"

namespace zix::refine {

// The name of the structure's file with extension ext ("cif", "hcf",
// "upd", ...): the structure file's name with the ".bin" of its last path
// component replaced by "." ext; a name without such a ".bin" gets "." ext
// appended. Trailing blanks of the name are not part of it.
std::string structureFileName(std::string_view bin, std::string_view ext);

// What the named file is to this run when an export may not be written over
// it: the structure file and the files kept beside it (its journal, the
// update file, the map), the listing, the instruction file and every file
// the job reads (its "use" files, reflections, fragments), the program's
// support files, and any name ending in ".bin", ".zix" or ".hkl" (the kinds
// of file a run reads). "" when the name is free for an export.
std::string ownFileRole(const std::string& name);

// Writes the lines (each ended by a new line) as the whole contents of the
// named file on unit. 0, or the I/O status of the open or write that failed.
int writeTextFile(int unit, const std::string& name, const std::vector<std::string>& lines);

// The cell (a, b, c in Angstrom, the angles in degrees) and every symmetry
// operator as the CIF items of a reflection file, so that a reader builds
// the crystal of its reflections from the file alone.
std::vector<std::string> crystalItems(const std::array<double, 6>& cell, const std::vector<ExportOperator>& ops);
// A number as a header line states it: five significant digits, no blanks.
std::string headerNumber(double v);
// The crystal items of the cell of list 1 in the work store (lsql1) and the
// space group in hand.
std::vector<std::string> loadedCrystalItems();

}  // namespace zix::refine
