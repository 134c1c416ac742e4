// Cell content, scattering-factor and anomalous-dispersion entries and
// known fragments of the data section.
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "control/section.h"

namespace zix::crystal {

// "cont" pairs from the text after the keyword (lower case): symbols and
// numbers in the cell; count -1 on error. At most 8 pairs are taken.
void condir(std::string& line, std::string& word, int nums[8], std::string syms[8], int& count);

// One "sfac" directive from the text after the keyword. A word beginning
// with "=" continues on the next directive line (lines[next], next then
// moving past it). result: coefficients read, -1 no symbol, 0 the
// continuation ran past the last line. The entry goes to datcom (symbol and
// nine values).
void sfcdir(std::string& line, std::string& word, std::span<const control::DirectiveLine> lines, std::size_t& next,
            int& result);

// The atoms of one "frag" directive: from the rest of the "frag" line, then
// from the following directive lines (from lines[next] on). status -1 error,
// 1 the directive lines ended inside the fragment, 0 the line that ends the
// fragment is a directive of its own (in line and copy), next then pointing
// back at it.
void frgdir(std::string& line, int rem, std::string& word, std::string& copy,
            std::span<const control::DirectiveLine> lines, std::size_t& next, int& status);

// Occupancy 1/m (m the order of the site group) of the peak-table entries
// first..last that were given without one (occupancy -1).
void setFragmentOccupancies(int first, int last);

// A fragment file (the normalization's "part" directive): the name is the
// text of line. status -1 on error, 0 otherwise; line then reads "continue ".
void frgfil(std::string& line, int rem, std::string& word, std::string& copy, int& status);

// Applies the "sfac" and "anom" entries (symbols already replaced by the
// species index) to list 3.
void l3anom();

// Effective atomic numbers of the species from the reflections of the
// scratch file (electron data), into the ordering value of list 3.
void l3elec();

// Reorders the species of list 3 by ascending |Z-eff| and clears c.
void srtcon();

}  // namespace zix::crystal
