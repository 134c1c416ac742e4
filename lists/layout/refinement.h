// The refinement's own lists as their loaders read them: list 12
// (refinement directives, saved as list 36) and list 22 (parameter map).
// Their header words from word 6 on are control words that the loaders
// take as integers; the rest is the refinement's.
#pragma once

#include "lists/layout/words.h"

namespace zix::lists::l12 {
inline constexpr RealRun kControl{6, 6};
inline constexpr RealWord kFirstCard{8};  // offset of the first card
constexpr WordKind kind(int) { return WordKind::Real; }
}  // namespace zix::lists::l12

namespace zix::lists::l22 {
inline constexpr RealRun kControl{6, 8};
inline constexpr RealWord kFirstEntry{6};    // offset of the first entry
inline constexpr RealWord kWordsPerAtom{12};  // 51
inline constexpr RealWord kWordsPerParam{13};  // 5
constexpr WordKind kind(int) { return WordKind::Real; }
}  // namespace zix::lists::l22
