// The space group in core.
//
// `crysym` is the one shared space-group block of the program. The symbol
// interpreter (crystal/spgint.cpp) fills it from a Hermann-Mauguin symbol;
// fetching list 2 fills it again from the structure file. `sgtab` holds the
// same operators flattened the way list 2 stores them, with the symbol and
// the crystal family.
//
// Conventions:
// - Arrays are 0-based in C++; operator NUMBERS (product table, inverse
//   index, site records) are 1-based as in the listing and the lists.
// - Translations are kept twice: whole twenty-fourths of the cell edges
//   (0..23) and as fractions (twenty-fourths / 24).
// - For a centrosymmetric group the interpreter generates n operators, the
//   second half being the first half times -1; `nsym` keeps n/2 and `nopall`
//   keeps n (the product table covers all n).
// - Lattice index: 1 P, 2 A, 3 B, 4 C, 5 I, 6 F, 7 R.
#pragma once

namespace zix {

inline constexpr int kMaxOps = 48;

struct CrySym {
    int rot[kMaxOps][3][3] = {};    // ROT(op, row, column), elements -1, 0, 1
    int trn24[kMaxOps][3] = {};     // translations in twenty-fourths, 0..23
    double trn[kMaxOps][3] = {};    // the same as fractions of the cell edges
    int pakrot[kMaxOps][6] = {};    // packed rotations (sympak): per row two signed column numbers
    double paktrn[kMaxOps][3] = {}; // translations beside the packed rotations
    int nsym = 0;                   // operator count: n, or n/2 in a centrosymmetric group
    int nopall = 0;                 // all interpreted operators (both halves)
    int centric = 0;                // 1 centrosymmetric, 0 not
    int latt = 1;                   // lattice index 1 P, 2 A, 3 B, 4 C, 5 I, 6 F, 7 R
    char lattLetter = 'p';          // the lattice letter of the symbol
    double nlatt = 1.0;             // number of lattice points
    int family = 1;                 // 1 triclinic, 2 monoclinic, 3 orthorhombic, 4 tetragonal,
                                    // 5 hexagonal (and trigonal), 6 cubic
    int mult[kMaxOps][kMaxOps] = {};// product table: number of the operator with ROT(a) x ROT(b)

    double snorm = 0.0;             // normalisation factor s of the cell content
    double snext = 0.0;             // the word kept after s (list-7 header word 23)

    // Seminvariant condition.
    int semcode = 0;                // code 1..18
    char semtxt[16] = {};           // eight two-character words: vector (3 words), condition (5 words)
    int semtab[10] = {};            // the 3x3 table transposed (word 3(i-1)+j is row j, column i), then 3
    int semcnt = 0;                 // count of conditions
    int semmod[3] = {};             // moduli
    int semsum[3] = {};             // column sums of the reduced table

    double ssq = 0.0;               // s squared of the last sthl call
};

// The operators flattened as list 2 carries them: element (i,j) of operator
// m at rot[i][j][m], translation component k at trn[k][m].
struct SgTab {
    int rot[3][3][kMaxOps] = {};
    double trn[3][kMaxOps] = {};
    int family = 1;
    char symbol[16] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    int word12 = 0;                 // the word list 2 keeps as 0 in its word 12
};

extern CrySym crysym;
extern SgTab sgtab;

}  // namespace zix
