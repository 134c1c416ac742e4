// The value(e.s.d.) number format of the geometry and publication tables and
// its digit and label helpers. A line buffer is a std::string addressed by
// 1-based positions; writing beyond its end grows it with blanks.
#pragma once

#include <string>

namespace zix::refine {

// Writes the decimal digits of |v| so that the last one stands at p, with
// "-" just left of them when v < 0; p comes back as the first free position
// left of what was written. At least one digit is written.
void digput(int& p, long long v, std::string& buf);
// Writes "0" into every position from first to last.
void zerput(int first, int last, std::string& buf);
// Splits x into I = trunc(|x|) and F, the n fraction digits rounded half
// away from zero (a carry moves into I).
void fracdg(double x, int n, long long& ipart, long long& fpart);
// |nint(10^n x)|, half away from zero.
long long scalnt(double x, int n);
// Copies the first n characters of a label into buf from column col, the
// first one upper-cased.
void labput(const std::string& label, int n, int col, std::string& buf);
// Position of the last non-blank character of buf (1 for a blank buffer).
int lineLength(const std::string& buf);
// Writes value v with its e.s.d. s in parentheses so that the value's last
// digit stands in column c (before the decimals adapt): n decimals, mode m
// (> 0: scaled integer), fixed decimals when f is 1. Otherwise the decimals
// follow the e.s.d., rounded to k significant digits (two when its leading
// digit is 1): 0.443521(52) is 0.44352(5). The text moves right when it
// would touch what the buffer holds.
void valesd(double v, double s, int n, int m, int c, std::string& buf, int k, int f);

}  // namespace zix::refine
