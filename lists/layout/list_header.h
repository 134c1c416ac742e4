// The five words that open every stored list (all reals).
#pragma once

#include "lists/layout/words.h"

namespace zix::lists::head {

inline constexpr RealWord kMarker{1};  // 11111.0
inline constexpr RealWord kType{2};    // the list type
inline constexpr RealWord kTimes{3};   // times stored: the list's version
inline constexpr RealWord kSpare{4};   // 0.0
inline constexpr RealWord kForm{5};    // -1.0 (1.0 in lists 3, 5 and 14)
inline constexpr int kLength = 5;

}  // namespace zix::lists::head
