// Free-format reader for the 80-character lines of auxiliary text files
// (scattering-factor file, space-group data base, refinement condition
// cards, hydrogen and geometry directives).
//
// One line is held at a time, one character per cell, with a 1-based
// cursor. Fields are runs of characters between delimiters; numbers are
// plain decimals (optional sign, digits, at most one point, no exponent).
#pragma once

#include <array>
#include <string>

#include "platform/word.h"

namespace zix::lists {

// Shared state of the line reader: the character classes, the line and
// its cursor. One instance, owned by lists/dataline.cpp.
struct TokChr {
    // Character classes. A class is passed to getfld/skpset/fndset as a
    // pointer to its first entry and a count of leading entries to use.
    std::array<char, 2> brackets{'(', ')'};
    // Blank and comma delimit fields; "*" and "#" complete the class
    // ("#" also marks a skipped entry of the scattering-factor file).
    std::array<char, 4> delims{' ', ',', '*', '#'};
    // Positions 1-10 the digits 0-9, 11 "+", 12 "-", 13 ".".
    std::array<char, 13> numchr{'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '+', '-', '.'};
    int npack = 2;                 // characters packed into one field word
    std::array<char, 80> line{};   // character k of the line at line[k-1]
    int cursor = 1;                // 1-based position of the next character
    int linlen = 80;               // characters scanned (80 while reading)
};
extern TokChr tokchr;

// Reads one record "(80A1)" from the unit into the line and puts the
// cursor at 1; 0, or -1 at end of file or after a read error (reported).
int rdline(int unit);
// Puts a text into the line as rdline would (blank-padded or cut to 80
// characters) and the cursor at 1; for lines that are already in memory.
void setDataLine(const std::string& text);

// Next field delimited by blank or comma; see getfld.
int nxtfld(std::string& field, int& length);
// From the cursor skips the first n characters of the class set, then
// takes the characters up to the next one of the class (or the end of the
// line) as the field, packed two characters per word and blank-padded.
// Returns 0 with the cursor on the delimiter, -1 when nothing is left.
int getfld(std::string& field, int& length, const char* set, int n);
// First position from pos (1..80) whose character is not / is one of the
// first n characters of set; -1 when none or pos out of range.
int skpset(int pos, const char* set, int n);
// First position from pos whose character is one of the set's first n; -1 when none.
int fndset(int pos, const char* set, int n);

// Signed integer at the cursor after brackets, blanks and commas; a
// fraction is read over. 0 when the line has nothing left.
int rdint();
// Number at the cursor. 0 with the value; 1 when the first character
// cannot begin a number; -1 when another character follows the number
// (the value read so far is returned).
int cnvnum(double& value);
// n numbers, each after blanks and commas. 0 all read, -1 the line ended
// first, 1 a bad number (the cursor is moved to the next blank or comma).
int rdnums(double* values, int n);
// Zero values[0..n-1], then read them: 1 all read, 0 the line ended
// first, -1 a bad number.
int rdvals(double* values, int n);
// As rdvals: 0 all read, 1 the line ended first, -1 a bad number.
int rdrls(double* values, int n);

// Packs n one-character cells into ceil(n/2) two-character words: the
// first n characters, blank-padded to an even length (at most 80).
void pckfld(const char* chars, std::string& words, int n);
// 1-based entry of table (count entries, stride words apart) whose first
// n words equal name; -1 when none matches or count < 1.
int fndnam(int n, const platform::Word* name, const platform::Word* table, int count, int stride);

}  // namespace zix::lists
