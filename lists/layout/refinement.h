// The parameter map, list 22, as its loader reads it: its header words from
// word 6 on are control words that the loader takes as integers; the rest
// is the refinement's. List 12 (and its copy 36) is named in conditions.h.
#pragma once

#include "lists/layout/words.h"

namespace zix::lists::l22 {
inline constexpr RealRun kControl{6, 8};
inline constexpr RealWord kFirstEntry{6};    // offset of the first entry
inline constexpr RealWord kWordsPerAtom{12};  // 51
inline constexpr RealWord kWordsPerParam{13};  // 5
constexpr WordKind kind(int) { return WordKind::Real; }
}  // namespace zix::lists::l22
