// List 18, reflection ranges: nine columns (h, k, l, Fo, (sin(theta)/lambda)^2,
// Fc, Fo/Fc, (Fo-Fc)/Fo, 2theta) of four reals each, then the three
// largest indices over the symmetry operators.
#pragma once

#include "lists/layout/words.h"

namespace zix::lists::l18 {

inline constexpr RealWord kColumnOffset{6};   // 11.0: the columns begin behind this offset
inline constexpr RealWord kColumnCount{7};    // 9.0
inline constexpr RealWord kColumnLength{8};   // 4.0
inline constexpr RealWord kLengthWord{9};     // 60.0
inline constexpr RealWord kSpare{10};         // 0
inline constexpr RealWord kSixWord{11};       // 6.0
inline constexpr int kColumns = 9;
inline constexpr int kFirstColumn = 12;
inline constexpr RealRun kColumnMarks{48, 9};  // -1.0 each
inline constexpr IntRun kMaxIndex{57, 3};      // largest |h|, |k|, |l| over the operators
inline constexpr RealWord kLast{60};           // 0
inline constexpr int kLength = 60;

// One column.
namespace col {
inline constexpr RealWord kObservedMin{1};
inline constexpr RealWord kUsedMin{2};
inline constexpr RealWord kObservedMax{3};
inline constexpr RealWord kUsedMax{4};
inline constexpr int kLength = 4;
}  // namespace col

// Word 1 of column c (from 1).
constexpr int columnWord(int c) { return kFirstColumn + col::kLength * (c - 1); }

constexpr WordKind kind(int w) { return kindAmong(w, WordKind::Real, kMaxIndex); }

}  // namespace zix::lists::l18
