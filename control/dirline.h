// Directive-line reader: the small text routines every section's directive
// reader is built from.
//
// Texts are fixed-length and blank-padded; each routine takes the text with
// its length L and works on the first L characters (the string is padded
// with blanks to L first when it is shorter).
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace zix::control {

// Tabs become blanks and the text is moved to column 1, the rest blanked.
// n := the significant length (position of the last non-blank), -1 for a
// text that is blank.
void lnorm(std::string& text, int len, int& n);

// Moves the first word of a normalised text (at most 40 characters and at
// most wlen) into word (blank-padded to wlen) and blanks it in the text,
// which is normalised again. rem := lnorm's result for the rest, nw := the
// number of characters moved.
void nxword(std::string& text, int len, int& rem, std::string& word, int wlen, int& nw);

// The keyword step of every section's directive reader: normalises the line,
// moves its first word into word (lower case, blank-padded to len) and leaves
// the rest in the line. rem and nw as for nxword. False for a blank line.
bool directiveKeyword(std::string& line, int len, std::string& word, int& rem, int& nw);

// Numbers of a directive line, up to 40. reals[k] and ints[k] (k from 0) are
// the value and its integer part of number k+1. status in: how many numbers
// to read (0 all); out: -1 a character that is not part of a number, 1 the
// line was used up after the last number, N the N numbers asked for were
// read, unchanged when the line held no further word. The text is not changed.
// A number larger than kLargestDirectiveNumber is a bad number (-1).
using DirReals = std::array<double, 40>;
using DirInts = std::array<int, 40>;
// Reads the numbers of a directive line (see above).
void dirnum(const std::string& text, int len, DirReals& reals, DirInts& ints, int& count,
            int& status);

// The largest size of a number on a directive line: larger ones (and NaN or
// infinity) are refused before any arithmetic, so that every number a
// section takes converts to an int.
inline constexpr double kLargestDirectiveNumber = 2.0e9;

// The one reader of a number field of a directive line: the whole field is
// a decimal number (sign, digits, point and an exponent), finite and at most
// kLargestDirectiveNumber in size. False for anything else.
bool directiveNumber(std::string_view field, double& value);

// Letters a-z/A-Z only; every other character stays.
void locase(std::string& text, int len);
// Upper case for the first len characters, in place.
void upcase(std::string& text, int len);

}  // namespace zix::control
