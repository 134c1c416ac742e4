// The files the reports write beside the structure file: their names and
// the writing of a finished text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zix::refine {

// The name of the structure's file with extension ext ("cif", "hcf",
// "upd", ...): the structure file's name with the ".bin" of its last path
// component replaced by "." ext; a name without such a ".bin" gets "." ext
// appended. Trailing blanks of the name are not part of it.
std::string structureFileName(std::string_view bin, std::string_view ext);

// Writes the lines (each ended by a new line) as the whole contents of the
// named file on unit. 0, or the I/O status of the open or write that failed.
int writeTextFile(int unit, const std::string& name, const std::vector<std::string>& lines);

}  // namespace zix::refine
