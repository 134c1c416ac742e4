// The space group in core: one value type, its lattice type and the one
// value the program holds.
//
// A `SpaceGroup` carries the operators as integer rotations and
// translations in twenty-fourths of the cell edges, the centrosymmetric
// flag (the inversion at the origin), the lattice type and the seminvariant
// condition. The symbol interpreter (crystal/) builds one from a
// Hermann-Mauguin symbol; fetching list 2 builds one from the structure
// file. Either way the result is put in place with setSpaceGroup, and every
// section reads it through spaceGroup().
//
// Conventions:
// - Operators are 0-based; operator NUMBERS (product table, inverse index,
//   site records) are 1-based as in the listing and the lists.
// - For a centrosymmetric group `nopall` = 2 `nsym`: operator nsym + m is
//   operator m times -1, its translation (24 - t) mod 24.
#pragma once

namespace zix::lists {

inline constexpr int kMaxOps = 48;

// Lattice types. The enumerators carry the lattice index that the core
// tables use: 1 P, 2 A, 3 B, 4 C, 5 I, 6 F, 7 R.
enum class Lattice : int { P = 1, A, B, C, I, F, R };

// The lattice index 1..7 (P A B C I F R) and back; an index outside 1..7 is P.
int latticeIndex(Lattice l);
Lattice latticeFromIndex(int index);
// The lattice code of list 2 (word 6): 1 P, 2 I, 3 R, 4 F, 5 A, 6 B, 7 C,
// and back; a code outside 1..7 is P.
int listLatticeCode(Lattice l);
Lattice latticeFromListCode(int code);
// The symbol interpreter's lattice number, in the order p a b c f i r, and
// back; a number outside 1..7 is P.
int interpreterLattice(Lattice l);
Lattice latticeFromInterpreter(int number);
// The lower-case lattice letter, and back ('p' for any other letter).
char latticeLetter(Lattice l);
Lattice latticeFromLetter(char letter);
// Lattice points of the cell: 1 P, 2 A B C I, 4 F, 3 R.
int latticePoints(Lattice l);

struct SpaceGroup {
    char symbol[16] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    int family = 1;                 // 1 triclinic, 2 monoclinic, 3 orthorhombic, 4 tetragonal,
                                    // 5 hexagonal (and trigonal), 6 cubic
    Lattice lattice = Lattice::P;   // P for a rhombohedral group on rhombohedral axes
    char letter = 'p';              // the lattice letter of the symbol
    int centric = 0;                // 1 centrosymmetric (inversion at the origin), 0 not
    int nsym = 0;                   // operators stored: n, or n/2 in a centrosymmetric group
    int nopall = 0;                 // all operators (both halves)
    int rot[kMaxOps][3][3] = {};    // ROT(op, row, column), elements -1, 0, 1
    int trn24[kMaxOps][3] = {};     // translations in twenty-fourths, 0..23
    double trn[kMaxOps][3] = {};    // the same as fractions, as the source gave them
                                    // (list 2 holds them as 32-bit reals)
    int mult[kMaxOps][kMaxOps] = {};// product table: number of the operator ROT(a) x ROT(b)

    // Seminvariant condition.
    int semcode = 0;                // code 1..18
    char semtxt[16] = {};           // eight two-character words: vector (3 words), condition (5 words)
    int semtab[10] = {};            // the 3x3 table transposed (word 3(i-1)+j is row j, column i), then 3
    int semcnt = 0;                 // count of conditions
    int semmod[3] = {};             // moduli
    int semsum[3] = {};             // column sums of the reduced table
    int word12 = 0;                 // the word list 2 keeps in its word 12

    // Lattice points of the cell.
    int points() const { return latticePoints(lattice); }
    // The seminvariant matrix by rows, s[row][column] (semtab holds it
    // transposed).
    void seminvariantMatrix(int s[3][3]) const {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) s[j][i] = semtab[3 * i + j];
    }
};

// Operators of the stored set (the first half of a centrosymmetric group)
// that map the reflection (h, k, l) onto itself (eps) and onto itself or,
// in a centrosymmetric group, onto its Friedel opposite (count); the
// identity counts in both. Indices are compared packed in -128..127.
void epsilonCount(const SpaceGroup& group, int h, int k, int l, int& eps, int& count);

// The space group of the structure in hand.
const SpaceGroup& spaceGroup();
// Puts a space group in place (the interpreter, the list-2 fetch, tests).
void setSpaceGroup(const SpaceGroup& group);

}  // namespace zix::lists
