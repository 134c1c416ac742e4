// Fixed tables of the space-group symbol interpreter (see spgtab.h).
#include "crystal/spgtab.h"

#include <cstdlib>
#include <cstring>

namespace zix::crystal::spg {

namespace {

// The rotation matrices as the images of x, y, z. 1..24 act on the cubic /
// tetragonal / orthorhombic axes, 25..36 on hexagonal axes.
const char* const kMatText[kNumMatrices] = {
    "x,y,z",    "x,-y,-z",  "-x,y,-z",   "-x,-y,z",  "z,x,y",     "-z,x,-y",  "-z,-x,y",   "z,-x,-y",
    "y,z,x",    "-y,-z,x",  "y,-z,-x",   "-y,z,-x",  "-y,-x,-z",  "y,-x,z",   "-y,x,z",    "y,x,-z",
    "-x,-z,-y", "-x,z,y",   "x,z,-y",    "x,-z,y",   "-z,-y,-x",  "z,y,-x",   "z,-y,x",    "-z,y,x",
    "x,y,z",    "x-y,x,z",  "-y,x-y,z",  "-x,-y,z",  "-x+y,-x,z", "y,-x+y,z", "y,x,-z",    "x,x-y,-z",
    "x-y,-y,-z", "-y,-x,-z", "-x,-x+y,-z", "-x+y,y,-z",
};

}  // namespace

// Reads one character at a time and holds a sign until the next letter: "x-y,x,z" gives the rows
// 1,-1,0 then 1,0,0 then 0,0,1. Letters that do not occur leave zeros, and unknown characters are
// skipped. The text may have at most two commas, because row is not checked.
Mat3 parseImage(const char* s) {
    Mat3 m{};
    int row = 0, sign = 1;
    for (const char* p = s; *p; ++p) {
        switch (*p) {
            // The sign starts afresh in the new row.
            case ',': ++row; sign = 1; break;
            case '-': sign = -1; break;
            case '+': sign = 1; break;
            // The sign is spent on this letter, so a later one without a sign counts as positive.
            case 'x': m[row][0] = sign; sign = 1; break;
            case 'y': m[row][1] = sign; sign = 1; break;
            case 'z': m[row][2] = sign; sign = 1; break;
            default: break;
        }
    }
    return m;
}

namespace {

// The matrices are derived from kMatText, so text and matrix of a number cannot disagree.
struct MatTable {
    Mat3 m[kNumMatrices];
    MatTable() {
        // Slot i holds matrix number i+1.
        for (int i = 0; i < kNumMatrices; ++i) m[i] = parseImage(kMatText[i]);
    }
};

// Operators of the noncentrosymmetric types; the centrosymmetric ones use
// the operators of their base type followed by their negatives.
const SymbolType kTypes[kNumTypes] = {
    {111, "1", 1, 1, {1}, {1, 0, 0}},
    {711, "m 1 1", 2, 2, {1, -2}, {2, 0, 0}},
    {171, "1 m 1", 3, 2, {1, -3}, {2, 0, 0}},
    {117, "1 1 m", 4, 2, {1, -4}, {2, 0, 0}},
    {211, "2 1 1", 5, 2, {1, 2}, {2, 0, 0}},
    {121, "1 2 1", 6, 2, {1, 3}, {2, 0, 0}},
    {112, "1 1 2", 7, 2, {1, 4}, {2, 0, 0}},
    {277, "2 m m", 8, 4, {1, 2, -3, -4}, {3, 4, 0}},
    {727, "m 2 m", 9, 4, {1, 3, -2, -4}, {3, 4, 0}},
    {772, "m m 2", 10, 4, {1, 4, -2, -3}, {3, 4, 0}},
    {222, "2 2 2", 11, 4, {1, 4, 2, 3}, {3, 4, 0}},
    {-389, "-4", 12, 4, {1, 4, -15, -14}, {3, 0, 0}},
    {411, "4", 13, 4, {1, 4, 15, 14}, {3, 0, 0}},
    {477, "4 m m", 14, 8, {1, 4, 15, 14, -2, -3, -13, -16}, {5, 7, 0}},
    {-373, "-4 2 m", 15, 8, {1, 4, 2, 3, -13, -16, -14, -15}, {5, 3, 0}},
    {-328, "-4 m 2", 16, 8, {1, 4, 13, 16, -2, -3, -14, -15}, {5, 3, 0}},
    {422, "4 2 2", 17, 8, {1, 4, 2, 3, 13, 16, 14, 15}, {3, 5, 0}},
    {311, "3", 18, 3, {1, 3, 5}, {2, 0, 0}},
    {371, "3 m 1", 19, 6, {1, 3, 5, -9, -11, -7}, {4, 2, 0}},
    {317, "3 1 m", 20, 6, {1, 3, 5, -10, -8, -12}, {4, 2, 0}},
    {321, "3 2 1", 21, 6, {1, 3, 5, 9, 11, 7}, {4, 2, 0}},
    {312, "3 1 2", 22, 6, {1, 3, 5, 10, 8, 12}, {4, 2, 0}},
    {-589, "-6", 23, 6, {1, 3, 5, -4, -2, -6}, {5, 0, 0}},
    {611, "6", 24, 6, {1, 4, 3, 5, 2, 6}, {5, 0, 0}},
    {677, "6 m m", 25, 12, {1, 4, 3, 5, 2, 6, -9, -11, -7, -10, -8, -12}, {7, 10, 0}},
    {-528, "-6 m 2", 26, 12, {1, 3, 5, 10, 8, 12, -9, -11, -7, -4, -2, -6}, {7, 4, 0}},
    {-573, "-6 2 m", 27, 12, {1, 3, 5, 9, 11, 7, -10, -8, -12, -4, -2, -6}, {7, 4, 0}},
    {622, "6 2 2", 28, 12, {1, 4, 3, 5, 2, 6, 9, 11, 7, 10, 8, 12}, {7, 10, 0}},
    {231, "2 3", 29, 12, {1, 4, 2, 3, 5, 9, 7, 12, 8, 10, 6, 11}, {2, 5, 0}},
    {-363, "-4 3 m", 30, 24,
     {1, 4, 2, 3, 5, 9, 7, 12, 8, 10, 6, 11, -13, -16, -14, -15, -17, -21, -19, -24, -20, -22, -18, -23},
     {5, 14, 0}},
    {432, "4 3 2", 31, 24,
     {1, 4, 2, 3, 5, 9, 7, 12, 8, 10, 6, 11, 13, 16, 14, 15, 17, 21, 19, 24, 20, 22, 18, 23},
     {5, 14, 0}},
    {-89, "-1", 1, 0, {}, {2, 0, 0}},
    {218, "2/m 1 1", 5, 0, {}, {4, 2, 0}},
    {128, "1 2/m 1", 6, 0, {}, {4, 2, 0}},
    {119, "1 1 2/m", 7, 0, {}, {4, 2, 0}},
    {777, "m m m", 11, 0, {}, {7, 8, 6}},
    {-289, "-3", 18, 0, {}, {5, 0, 0}},
    {418, "4/m", 13, 0, {}, {6, 3, 0}},
    {484, "4/m m m", 17, 0, {}, {10, 11, 13}},
    {-229, "-3 m 1", 21, 0, {}, {10, 8, 0}},
    {-283, "-3 1 m", 22, 0, {}, {10, 8, 0}},
    {684, "6/m m m", 28, 0, {}, {14, 19, 22}},
    {618, "6/m", 24, 0, {}, {8, 5, 0}},
    {737, "m 3 m", 31, 0, {}, {26, 37, 5}},
    {731, "m 3", 29, 0, {}, {14, 5, 0}},
};

// The centrosymmetric types copy the operator list of their base type.
struct TypeTable {
    // The full list in the order of kTypes; symbolType hands out references into it.
    SymbolType t[kNumTypes];
    TypeTable() {
        for (int i = 0; i < kNumTypes; ++i) {
            t[i] = kTypes[i];
            // Index 31 is type 32, the first centrosymmetric one. Code, point group and generators
            // stay its own; only the operators come from the base. "m m m" takes the four of "2 2
            // 2", so nops is 4, while its generators 7, 8, 6 count operators after doubling to
            // eight.
            if (i >= 31) {
                const SymbolType& b = kTypes[t[i].base - 1];
                t[i].nops = b.nops;
                std::memcpy(t[i].ops, b.ops, sizeof b.ops);
            }
        }
    }
};

// Letter codes: rows m a b c n d; columns families 1-3 groups 1..3, then
// families 4-6 groups 1..3.
const int kLetter[6][6] = {
    {1, 1, 1, 1, 1, 1},     // m
    {0, 2, 2, 2, 0, 0},     // a
    {3, 0, 3, 3, 3, 0},     // b
    {4, 4, 0, 0, 4, 4},     // c
    {5, 6, 7, 7, 5, 8},     // n
    {9, 10, 11, 11, 0, 12}, // d
};

// Slots 0 and 1 are both zero vectors, so a vector number above 0 does not by itself mean a shift.
// In twenty-fourths 12 is one half: vector 7 is 1/2,1/2,0.
const std::array<int, 3> kVec[kNumVectors + 1] = {
    {0, 0, 0},                                                                  // 0
    {0, 0, 0},    {12, 0, 0},  {0, 12, 0},  {0, 0, 12},  {0, 12, 12}, {12, 0, 12}, // 1-6
    {12, 12, 0},  {12, 12, 12}, {0, 6, 6},  {6, 0, 6},   {6, 6, 0},   {6, 6, 6},   // 7-12
    {18, 6, 6},   {0, 0, 4},   {0, 0, 6},   {0, 0, 8},   {0, 0, 12},  {0, 0, 16},  // 13-18
    {0, 0, 18},   {0, 0, 20},  {18, 6, 0},  {18, 12, 6}, {18, 6, 3},  {18, 6, 9},  // 19-24
    {0, 18, 0},   {0, 6, 0},   {0, 6, 3},   {6, 0, 0},   {0, 12, 6},  {9, 9, 0},   // 25-30
    {9, 0, 9},    {0, 9, 9},   {6, 18, 18}, {0, 18, 9},                            // 31-34
};

// The keys are not in ascending order, so the lookup has to scan the table. The second number of
// an entry is a position in kVec.
const OriginEntry kOrigin[kNumOrigins] = {
    {2, 26},     {6, 11},     {5, 15},     {7, 26},     {435, 28},   {603, 1},    {453, 28},
    {645, 15},   {747, 26},   {771, 15},   {2287, 30},  {2383, 32},  {2299, 31},  {1622, 11},
    {899, 9},    {1319, 10},  {1209, 10},  {1749, 11},  {954, 9},    {1601, 11},  {898, 9},
    {1221, 10},  {1770, 11},  {955, 9},    {1307, 10},  {2401, 13},  {2547, 13},  {2421, 13},
    {5105, 16},  {7303, 15},  {7205, 15},  {29187, 12}, {29687, 12}, {31662, 12}, {13721, 21},
    {13202, 11}, {13210, 21}, {13691, 22}, {17219, 21}, {17221, 15}, {17223, 23}, {17227, 13},
    {17229, 15}, {17231, 24}, {17721, 24}, {14137, 21}, {14147, 11}, {14164, 21}, {14170, 21},
    {14638, 3},  {14689, 25}, {14692, 26}, {15183, 15}, {15160, 21}, {15185, 13}, {16229, 15},
    {16228, 11}, {16230, 12}, {16729, 15}, {15708, 34}, {17122, 3},  {17149, 3},  {17102, 21},
    {17129, 21}, {17120, 11}, {17148, 11}, {17155, 3},  {17132, 3},  {17135, 21}, {17112, 11},
    {17153, 11}, {17131, 11}, {17603, 3},  {17659, 29}, {17662, 15}, {5204, 14},  {5104, 14},
    {5205, 16},
};

// Slot t-1 belongs to type t. Codes 14, 17 and 18 do not occur here, so a type number alone never
// leads to them.
const int kSemOfType[kNumTypes] = {
    1, 2, 3, 4, 5, 6, 7,          // 1-7
    5, 6, 7, 8,                   // 8-11
    10, 9, 9, 10, 10, 10,         // 12-17
    15, 15, 13, 11, 16, 16, 13, 13, 16, 11, 11,  // 18-28
    12, 12, 12,                   // 29-31
    8, 8, 8, 8, 8,                // 32-36
    11, 10, 10,                   // 37-39
    11, 11, 11, 11,               // 40-43
    12, 12,                       // 44-45
};

// The last digit picks the condition and the rest the vector. Code 14 has 104, hence vector 10, "
// h k g", and condition 4, "2h+4k+g=6n"; code 17 has 86, hence " g g g" and "h+k+l=4n".
const int kSemSelector[kNumSemCodes] = {11, 21, 31, 41, 51, 61, 71, 81, 92, 102, 101, 113, 91, 104, 95, 105, 86, 107};

// Six characters each, which with the ten of a condition make the sixteen-character text of the
// printed block.
const char* const kSemVector[11] = {" 0 0 0", " g 0 0", " 0 g 0", " 0 0 g", " 0 g g", " g 0 g",
                                    " g g 0", " g g g", " h k 0", " h k g", " h k l"};
// The first entry is blank padding for codes that carry no separate condition, so the width stays
// ten.
const char* const kSemCondition[7] = {"          ", "h+k=2n    ", "h+k+l=2n  ", "2h+4k+g=6n",
                                      "2h+k=3n   ", "h+k+l=4n  ", "2h+2k+g=4n"};

// Entries above 1 encode a modulus as 192 divided by the smallest of them in the row: 96 means 2,
// 64 means 3, 48 means 4 and 32 means 6. Their ratios are the index coefficients, so {128,64,0}
// reads as 2h+k modulo 3. A 1 marks an index without a modulus, and zero rows at the end add no
// condition.
const Mat3 kSemTable[kNumSemCodes] = {
    {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},       {{{96, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
    {{{1, 0, 0}, {0, 96, 0}, {0, 0, 1}}},      {{{1, 0, 0}, {0, 1, 0}, {0, 0, 96}}},
    {{{1, 0, 0}, {0, 96, 0}, {0, 0, 96}}},     {{{96, 0, 0}, {0, 1, 0}, {0, 0, 96}}},
    {{{96, 0, 0}, {0, 96, 0}, {0, 0, 1}}},     {{{96, 0, 0}, {0, 96, 0}, {0, 0, 96}}},
    {{{96, 96, 0}, {0, 0, 1}, {0, 0, 0}}},     {{{96, 96, 0}, {0, 0, 96}, {0, 0, 0}}},
    {{{0, 0, 96}, {0, 0, 0}, {0, 0, 0}}},      {{{96, 96, 96}, {0, 0, 0}, {0, 0, 0}}},
    {{{0, 0, 1}, {0, 0, 0}, {0, 0, 0}}},       {{{64, 128, 32}, {0, 0, 0}, {0, 0, 0}}},
    {{{128, 64, 0}, {0, 0, 1}, {0, 0, 0}}},    {{{128, 64, 0}, {0, 0, 96}, {0, 0, 0}}},
    {{{48, 48, 48}, {96, 0, 0}, {0, 96, 0}}},  {{{96, 96, 0}, {0, 96, 48}, {0, 0, 96}}},
};

// Row terms by r1 + 3 r2 + 4 r3 + 5 (index 0 and 5 never occur).
const char* const kTerm[10] = {"    ", "  -z", "  -y", " x-y", "  -x", "    ", "   x", " y-x", "   y", "   z"};

// Translations by twenty-fourths. The values that are no common fraction
// print as a two-decimal fraction.
const char* const kTrans[24] = {"    ", "+.04", "+.08", "+1/8", "+1/6", "+.21", "+1/4", "+.29",
                                "+1/3", "+3/8", "+.42", "+.46", "+1/2", "+.54", "+.58", "+5/8",
                                "+2/3", "+.71", "+3/4", "+.79", "+5/6", "+7/8", "+.92", "+.96"};

}  // namespace

// m is not checked and must lie in 1..36.
const Mat3& rotmat(int m) {
    // Built once, on the first call, so the returned reference stays valid afterwards.
    static const MatTable table;
    return table.m[m - 1];
}

const char* rotmatText(int m) { return kMatText[m - 1]; }

// Types are numbered from 1 and not checked. Going through the table rather than kTypes matters
// for types 32..45, whose operator lists are empty there.
const SymbolType& symbolType(int t) {
    static const TypeTable table;
    return table.t[t - 1];
}

// The result is also a vector number: c in group 1 gives 4, which is 0,0,1/2. A mirror gives 1,
// the zero vector, and so differs from 0, which stands where a glide has no entry, such as a in
// group 1, where the translation would be normal to the plane.
int glideTranslationCode(int letter, int group, bool high) { return kLetter[letter][(high ? 3 : 0) + group - 1]; }

// No offset here, since slot 0 is a real entry.
const std::array<int, 3>& translationVector(int c) { return kVec[c]; }

const OriginEntry& origin(int i) { return kOrigin[i]; }

// The scan runs to the end, so a later entry with the same key would win. Key 603 gives vector 1:
// found, but with zero shift, unlike the 0 for an unknown key.
int originVector(int key) {
    int v = 0;
    for (const OriginEntry& e : kOrigin)
        if (e.key == key) v = e.vec;
    return v;
}

// This and the next four lookups take numbers from 1 and do not check them.
int semcodeOfType(int t) { return kSemOfType[t - 1]; }
int seminvariantSelector(int sc) { return kSemSelector[sc - 1]; }
const char* semvectorText(int q) { return kSemVector[q - 1]; }
const char* semconditionText(int r) { return kSemCondition[r - 1]; }
const Mat3& seminvariantTable(int sc) { return kSemTable[sc - 1]; }

// Index 5, a row of zeros, gives blanks, and so does an index outside the table, such as 12 for
// y+z.
const char* termText(int index) { return (index >= 0 && index <= 9) ? kTerm[index] : "    "; }
// The remainder of a negative number is negative in C++, so 24 is added before the second
// reduction: -6 becomes 18, "+3/4". Whole translations print as blanks.
const char* translationText(int t24) { return kTrans[((t24 % 24) + 24) % 24]; }

}  // namespace zix::crystal::spg
