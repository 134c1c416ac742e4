// List 2, symmetry.
//
// Header words 6-13 (reals), then n operators of 12 reals each (the
// rotation row by row, then the translations as fractions of the cell
// edges), then the tail: the space-group symbol, the seminvariant blocks,
// the inverse index (n integers) and the operator product table (N x N
// integers row by row, N = centric word x n).
#pragma once

#include "lists/layout/words.h"

namespace zix::lists::l2 {

inline constexpr RealWord kLattice{6};          // 1 P, 2 I, 3 R, 4 F, 5 A, 6 B, 7 C
inline constexpr RealWord kCentric{7};          // 1 non-centrosymmetric, 2 centrosymmetric
inline constexpr RealWord kOperatorCount{8};    // n
inline constexpr RealWord kFamily{9};           // crystal family
inline constexpr RealWord kSeminvCount{10};     // seminvariant count
inline constexpr RealWord kOperatorOffset{11};  // 13.0: operators begin behind this offset
inline constexpr RealWord kMirrorWord{12};      // 0, mirrored by a word of the space-group tables
inline constexpr RealWord kTailOffset{13};      // 12n + 13: offset of the tail
inline constexpr int kHeaderLength = 13;
inline constexpr int kFirstOperator = kHeaderLength + 1;

// One operator, numbered from its first word.
namespace op {
inline constexpr RealRun kRotation{1, 9};     // r11 r12 r13 r21 ... r33
inline constexpr RealRun kTranslation{10, 3};
inline constexpr int kLength = 12;
constexpr RealWord rotation(int i, int j) { return kRotation[3 * (i - 1) + (j - 1)]; }
}  // namespace op

// Word 1 of operator m (from 1).
constexpr int operatorWord(int m) { return kFirstOperator + op::kLength * (m - 1); }
// Word 1 of the tail of a list with n operators.
constexpr int tailWord(int n) { return operatorWord(n + 1); }

// The tail, numbered from its first word.
namespace tail {
inline constexpr TextRun kSymbol{1, 16};      // one character per word, blank padded
inline constexpr IntRun kSeminvBlock{17, 10};  // 3x3 matrix and the word behind it
inline constexpr TextRun kSeminvText{27, 8};   // condition text, two characters a word
inline constexpr IntRun kModuli{35, 3};        // the three seminvariant moduli
inline constexpr IntRun kModuliMore{38, 3};    // their three companion words
inline constexpr int kFixedLength = 40;        // then the inverse index and the product table
}  // namespace tail

// Words of a list with n operators and N = centric word x n operators in
// all: header, operators, tail, inverse index, product table.
constexpr long long listLength(int n, int nall) {
    return static_cast<long long>(tailWord(n)) - 1 + tail::kFixedLength + n + static_cast<long long>(nall) * nall;
}

// Kind of word w; `list` is the list from word 1 on. Unknown behind the
// header when the operator count is no count.
std::optional<WordKind> kind(int w, ConstWordView list);

}  // namespace zix::lists::l2
