// Space-group symbol interpretation.
//
// A Hermann-Mauguin symbol is held as 16 characters, lower case, words
// separated by single blanks: the lattice letter, a blank, then up to three
// groups ("p 21/c", "p 21 21 21", "f m 3 m"). The interpreter turns it into
// integer rotation matrices and translations in twenty-fourths of the cell
// edges, the product table, family, centric flag, lattice and the
// seminvariant condition: a `SpaceGroup` (lists/symmetry.h).
#pragma once

#include <string>
#include <vector>

#include "lists/symmetry.h"

namespace zix::crystal {

// Compacts text in place (runs of blanks become one blank). With mode 0 the
// trimmed length of the compacted text comes back in mode; with a non-zero
// mode at most 16 characters are produced and their syntax is tested:
// status -1 for a bad symbol, 0 otherwise. `length` is the number of
// characters of text to consider (the text is kept at least that long).
void spgchk(std::string& text, int length, int& mode, int& status);

// Syntax test of 16 compacted symbol characters (the test of spgchk).
bool compactedSymbolSyntaxOk(const char symbol[16]);

// Normalises 16 symbol characters (one per word): lower case, and a cubic
// "-3" in the second group read as "3".
void spgnrm(char words[16]);

// What one interpretation of a symbol yields: the space group, and the
// interpreter's own reading of the symbol for the printed block and checks.
struct SymbolInterpretation {
    int status = 0;            // 0 interpreted, -1 refused (bad syntax or no such symbol type)
    lists::SpaceGroup group;   // operators, product table, family, centric flag, seminvariant
                               // condition and the lattice of the letter
    int type = 0;              // symbol type t, 1..45
    int code = 0;              // symbol code K
    int special = 0;           // the special code X of the origin table
    int shift[3] = {};         // the origin shift S applied (twenty-fourths)
    char origintext[34] = {};  // 33-character origin-shift text
};

// The pure interpretation of a 16-character symbol (already normalised),
// stages A to G and the seminvariant condition; no listing, no shared state.
SymbolInterpretation interpretSymbol(const char symbol[16], int shiftFlag, const int shift[3]);

// The printed space-group block, one string per listing line.
std::vector<std::string> spaceGroupBlockLines(const SymbolInterpretation& r);

// Interprets a symbol, prints the block on the listing unit and puts the
// space group in place (lists/symmetry.h). status -1 when the symbol has
// no interpretation (the space group in place is left as it was).
void spgint(const char symbol[16], int unit, int shiftFlag, const int shift[3], int& status);

// The lattice type of g from its lattice letter (a rhombohedral group on
// rhombohedral axes is primitive).
void setLatticeFromLetter(lists::SpaceGroup& g);

// spgint, then the lattice type of the space group in place.
void spglat(const char symbol[16], int shiftFlag, const int shift[3], int& status);

// Seminvariant moduli block from the table of code sc, into g (semcnt,
// semmod, semsum).
void smvmod(int type, int lattice, int acentric, const int table[3][3], int code, lists::SpaceGroup& g);

// Centric flag, operator count, lattice letter and seminvariant moduli of
// g, the group of a symbol of type `type` whose symbol, operators and
// seminvariant code are in place.
void spgset(int type, bool centrosymmetric, lists::SpaceGroup& g);

// sin(theta)/lambda from the six s-squared coefficients (11, 22, 33, 12, 13,
// 23), and its square.
double sthl(const double c[6], int h, int k, int l);
double sthlSquared(const double c[6], int h, int k, int l);

}  // namespace zix::crystal
