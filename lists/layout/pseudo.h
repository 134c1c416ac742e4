// List 19, pseudotranslational information: 20 words.
#pragma once

#include "lists/layout/words.h"

namespace zix::lists::l19 {

inline constexpr RealWord kFirstValue{6};     // a real, as the normalization gives it
inline constexpr RealWord kSecondValue{7};    // likewise a real
inline constexpr RealRun kConditions{8, 12};  // the selected conditions, integers kept as reals
inline constexpr RealWord kSpare{20};         // 0
inline constexpr int kLength = 20;

constexpr WordKind kind(int) { return WordKind::Real; }

}  // namespace zix::lists::l19
