// Fixed tables of the space-group symbol interpreter.
//
// All numbers follow the interpreter's own 1-based numbering: matrix numbers
// 1..36 (25..36 the hexagonal-axes set), symbol types 1..45, translation
// vectors 1..34 (components in twenty-fourths; vector 0 is the zero vector),
// seminvariant codes 1..18.
#pragma once

#include <array>

namespace zix::crystal::spg {

// One rotation matrix, rows of the image (x', y', z') in terms of x, y, z.
using Mat3 = std::array<std::array<int, 3>, 3>;

// Matrix rows from an image text such as "x-y,x,z".
Mat3 parseImage(const char* text);

inline constexpr int kNumMatrices = 36;
// Matrix number m (1..36).
const Mat3& rotmat(int m);
// The image text of matrix m, e.g. "x-y,x,z".
const char* rotmatText(int m);

struct SymbolType {
    int code;            // the symbol code K
    const char* pgroup;  // the point group it stands for
    int base;            // the noncentrosymmetric type whose operators it uses (itself for 1..31)
    int nops;            // number of operators listed (before doubling)
    int ops[24];         // matrix numbers; negative: the matrix times -1
    int gens[3];         // generator operator numbers (after doubling), 0 = none
};
inline constexpr int kNumTypes = 45;
// Type t (1..45).
const SymbolType& symbolType(int t);

// Translation code of a glide letter. letter index: 0 m, 1 a, 2 b, 3 c, 4 n, 5 d;
// group 1..3; high = false for families 1-3, true for families 4-6.
int glideTranslationCode(int letter, int group, bool high);

inline constexpr int kNumVectors = 34;
// Translation vector c (0..34; 0 the zero vector), twenty-fourths.
const std::array<int, 3>& translationVector(int c);

struct OriginEntry {
    int key;
    int vec;
};
inline constexpr int kNumOrigins = 78;
const OriginEntry& origin(int i);  // i = 0..kNumOrigins-1, table order
// The vector number of the last entry with this key, 0 when none.
int originVector(int key);

// Seminvariant code of type t (before the lattice and family overrides).
int semcodeOfType(int t);
// The selector v = 10 q + r of seminvariant code sc.
int seminvariantSelector(int sc);
const char* semvectorText(int q);     // 6 characters, q = 1..11
const char* semconditionText(int r);  // 10 characters, r = 1..7
inline constexpr int kNumSemCodes = 18;
// The 3 x 3 table of seminvariant code sc, rows as written.
const Mat3& seminvariantTable(int sc);

// Listing pieces: the printed term of a row with entries r1 r2 r3 (index
// r1 + 3 r2 + 4 r3 + 5) and of a translation in twenty-fourths.
const char* termText(int index);
const char* translationText(int t24);

}  // namespace zix::crystal::spg
