// List 4, weighting scheme (reals): the scheme number, the parameter count
// p and the p parameters.
#pragma once

#include "lists/layout/words.h"

namespace zix::lists::l4 {

inline constexpr RealWord kScheme{6};      // 1 to 12
inline constexpr RealWord kParamCount{7};  // p
inline constexpr int kFirstParam = 8;
inline constexpr int kDefaultLength = 11;  // what the default schemes store: room for four parameters

// Parameter k (from 1).
constexpr RealWord param(int k) { return RealWord{kFirstParam + k - 1}; }
// Words of a list with p parameters.
constexpr int length(int p) { return kFirstParam - 1 + p; }

constexpr WordKind kind(int) { return WordKind::Real; }

}  // namespace zix::lists::l4
