// The directive lines of the "lsq" command: the keyword of a line and its
// arguments, and the two displacement conversions that "anis" and "iso"
// apply to the atoms they select.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "control/section.h"

namespace zix::refine {

enum class LsqKey { End, Anom, Anis, Iso, Cards, Numb, Hydr, Prin, Refi, Scal, Damp, Cycl, Verb, Cuto, Calc, Weig, Unknown };

// One directive line taken apart.
struct LsqDirective {
    LsqKey key = LsqKey::Unknown;
    bool error = false;          // the directive error (wrong arguments)
    int anomalous = 0;           // "anom": 0 on, -1 off
    double value = 0.0;          // the one number of numb, damp, cycl, verb, cuto
    int ivalue = 0;              // its integer part
    int scheme = 0;              // "weig": the scheme number
    int count = -1;              // "weig": the parameter count p, -1 when not given
    std::vector<float> params;   // "weig": the p values
};

// The keyword of a line's first word (lower case): the first four letters,
// "end" and "iso" by three; "defa", "full", "diag" and "bloc" begin cards.
LsqKey lsqKeyword(const std::string& word);

// Reads a line split by the directive reader (keyword, rest and numbers).
LsqDirective readLsqDirective(const control::DirectiveLine& line);

// The check of lines meant as the directives of an "lsq" section: the
// number (from 1) of the first line the section would stop on (an unknown
// keyword, wrong arguments, a condition card left out), with the reason in
// why; 0 when every line is good. Blank lines are passed over.
int checkLsqLines(const std::vector<std::string>& lines, std::string& why);

// Puts checkLsqLines in the run core's seam for edited refinement input.
void installLsqLinesCheck();

// "anis": b(ij) = B c(ij) for the six s-squared coefficients c of the cell
// ("iso" takes B(equiv), refine/shifts.h).
std::array<double, 6> anisotropicFromB(double b, const std::array<double, 6>& c);

}  // namespace zix::refine
