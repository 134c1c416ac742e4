// The crystal lists: 1 cell parameters, 2 symmetry, 3 cell content. Their
// words are named in lists/layout/cell.h, symmetry.h and content.h.
#pragma once

#include <array>
#include <span>
#include <string>

#include "platform/word.h"

namespace zix::lists {

// `celcon`: the cell content in core, species 1..8.
struct CellContent {
    static constexpr int kMaxSpecies = 8;
    int nsp = 0;   // species count
    int ntot = 0;  // atoms in the cell (hydrogen only for electron or neutron data)
    std::array<std::string, kMaxSpecies + 1> sym;   // two characters
    std::array<int, kMaxSpecies + 1> ncell{};       // number in the cell
    std::array<int, kMaxSpecies + 1> atnum{};       // atomic number
    std::array<std::array<float, 4>, kMaxSpecies + 1> a{}, b{};  // a1..a4, b1..b4
    std::array<float, kMaxSpecies + 1> c{};         // constant term
    std::array<float, kMaxSpecies + 1> rad{};       // covalent radius
    std::array<std::string, kMaxSpecies + 1> name;  // 12 characters
    std::array<float, kMaxSpecies + 1> order{};     // ordering value of the species
};
extern CellContent celcon;

// The writes of other folders to the cell content.
// The species of a "cont" line: count, their symbols and numbers in the cell.
void setDeclaredContent(int count, const std::string symbols[], const int numbers[]);
// The ordering value of species sp (1-based).
void setSpeciesOrder(int sp, float order);
// Takes n atoms of species sp out of the content (a fragment's known atoms).
void removeFromContent(int sp, int n);

// `lstdsc`: where the parts of the fetched lists stand (store indices after
// `getl1`/`getl3`, work-store indices after the loaders of the work store).
struct ListDesc {
    // List 1: words 6, 13, 20, 29, 38 and 47, and the three groups of
    // derived words (temperature-factor coefficients, reciprocal cosines,
    // s-squared coefficients).
    int cell = 0, rcell = 0, g = 0, gs = 0, o = 0, f = 0;
    int tfac = 0, rcos = 0, s2 = 0;
    // List 3: species count, first species record, record length, the
    // list's first index and length, and the two per-species arrays
    // reserved after it.
    int nsp = 0, sprec = 0, splen = 0, l3first = 0, l3len = 0, sparr1 = 0, sparr2 = 0;
    // List 5: first atom record, current record, record length, atom count,
    // overall values, view matrix, and header words 6, 7 and 8.
    int atrec = 0, atcur = 0, atlen = 0, natom = 0, ovr = 0, mat = 0;
    int l5w6 = 0, l5w7 = 0, l5w8 = 0;
    // Where the loaded lists 5 and 12 stand, for their saved copies, and
    // where the loaded list 22 stands (its word 1 and length).
    int l5first = 0, l5len = 0, l12first = 0, l12len = 0;
    int l22first = 0, l22len = 0;
};
extern ListDesc lstdsc;

// The cell words of the map sections: s-squared coefficients (11, 22, 33,
// 12, 13, 23), a, b, c, the angles in degrees and their sines.
struct FourierCell {
    std::array<double, 6> s2c{};
    std::array<double, 3> cell{};
    std::array<double, 3> angdeg{};
    std::array<double, 3> sinang{};
};
extern FourierCell fouprm;

// List 1. cell: a, b, c and three angles in degrees, or (when the first
// angle value is below 1.5) the cosines of the angles.
void putl1(const double cell[6]);
// Fetches list 1 with its derived words; nothing when list 1 is absent.
void getl1();
// Appends the 15 derived words of list 1 behind its last word: ws holds
// index i at ws[i-1], list word 1 at index f, the last word at index l.
// Sets the list-1 descriptors.
void deriveCellDescriptors(std::span<platform::Word> ws, int f, int l);

// List 2 from the space group in place (spaceGroup()), and back. putl2 stops
// the run with stop code 333 when an operator's inverse is not in the set.
void putl2();
// Does nothing when list 2 is absent; returns -1 (reported, nothing set)
// when the stored operator count does not fit the in-core tables.
int getl2();

// List 3 into `celcon`: 0, or -1 when the list holds more species than
// `celcon` can take (reported; `celcon` unchanged).
int getl3();

// Integer inverse of a 3x3 matrix m[i][j] (row i, column j): the adjugate
// divided by the determinant, truncated towards zero.
void cofac3(const float m[3][3], int r[3][3]);

}  // namespace zix::lists
