// List 14, asymmetric-unit limits (reals): a 20-word header, the Fourier
// limit table, then the Patterson limit table. A table has three rows of
// six words, one per axis x, y, z, followed by its condition groups (a
// count c and c conditions of five words).
#pragma once

#include "lists/layout/words.h"

namespace zix::lists::l14 {

inline constexpr RealWord kFourierOffset{6};    // 20.0: the Fourier table begins behind this offset
inline constexpr RealWord kRowLength{7};        // 6.0
inline constexpr RealWord kConditionLength{8};  // 5.0
inline constexpr RealWord kTwentyWord{9};       // 20.0
inline constexpr RealWord kOneWord{10};         // 1.0
inline constexpr RealRun kZero{11, 2};
inline constexpr RealWord kFourierConditions{13};  // limits of the Fourier table that carry conditions
inline constexpr RealWord kPattersonThirdAxis{14};  // neither A1 nor A2
inline constexpr RealWord kPattersonA2{15};
inline constexpr RealWord kFourierThirdAxis{16};
inline constexpr RealWord kFourierA2{17};
inline constexpr RealWord kPattersonOffset{18};  // offset of the Patterson table
inline constexpr RealWord kUnused{19};
inline constexpr RealWord kGroupNumber{20};      // space-group number, 0 when not found
inline constexpr int kHeaderLength = 20;

// A row of a limit table (axis x, y or z).
namespace row {
inline constexpr RealWord kLower{1};           // lower limit x n
inline constexpr RealWord kUpper{2};           // upper limit x n
inline constexpr RealWord kStep{3};            // 1.0
inline constexpr RealWord kGrid{4};            // n, grid points along the axis
inline constexpr RealRun kConditionAt{5, 2};   // offsets of the lower and upper limit's condition group, 0 for none
inline constexpr int kLength = 6;
}  // namespace row

// A condition group, numbered from its count word.
namespace cond {
inline constexpr RealWord kCount{1};
inline constexpr RealRun kCoefficients{2, 3};  // of x, y and z (within a condition: words 1-3)
inline constexpr int kLength = 5;              // coefficients, constant term, divisor
}  // namespace cond

inline constexpr int kRows = 3;
// Word 1 of the row of axis ax (from 1) in a table.
constexpr int rowWord(int ax) { return 1 + row::kLength * (ax - 1); }
// Table word of the first condition group.
inline constexpr int kFirstGroup = kRows * row::kLength + 1;
// Word of element j (from 1) of condition k (from 1) of a group.
constexpr int conditionWord(int k, int j) { return cond::kCount.word + cond::kLength * (k - 1) + j; }

constexpr WordKind kind(int) { return WordKind::Real; }

}  // namespace zix::lists::l14
