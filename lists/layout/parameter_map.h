// List 22, the parameter map: a 16-word header of reals and one atom entry
// of 51 integers per atom of list 5, in atom-list order.
//
// An atom entry is a count word followed by ten parameter entries of five
// words, one per parameter slot (1 x, 2 y, 3 z, 4 B(iso) or b11, 5 b12,
// 6 b13, 7 b22, 8 b23, 9 b33, 10 occupancy): the block of the normal matrix
// (0 = not refined), the weight (factor x 1000 on the derivative and the
// shift), the derivative address, the atom it follows (its position in the
// atom list, 0 = independent) and that atom's slot. The count word and the
// derivative addresses are 0 in the stored list; the block layout fills
// them in the work copy.
#pragma once

#include "lists/layout/words.h"

namespace zix::lists::l22 {

inline constexpr RealWord kFirstEntry{6};      // 16.0: the atom entries begin behind this offset
inline constexpr RealWord kBlocks{7};          // number of blocks
inline constexpr RealWord kEquivalences{8};    // 1.0 when some parameter follows another
inline constexpr RealWord kFactors{9};         // 1.0 when some weight is not 1000
inline constexpr RealWord kScaleBlock{10};     // block of the overall scale, 0 not refined
inline constexpr RealWord kOverallBBlock{11};  // block of the overall B, 0 not refined
inline constexpr RealWord kWordsPerAtom{12};   // 51.0
inline constexpr RealWord kWordsPerParam{13};  // 5.0
inline constexpr RealRun kSpare{14, 3};        // 0.0
inline constexpr RealRun kControl{6, 8};       // header words the loader takes as integers
inline constexpr int kHeaderLength = 16;

// An atom entry.
namespace atom {
inline constexpr IntWord kCount{1};  // refined parameters of the atom (work copy only)
inline constexpr int kSlots = 10;
inline constexpr int kParamLength = 5;
inline constexpr int kLength = 1 + kSlots * kParamLength;  // 51
// Words of the parameter entry of slot s (1-10).
constexpr int paramWord(int s) { return kCount.word + 1 + kParamLength * (s - 1); }
constexpr IntWord block(int s) { return IntWord{paramWord(s)}; }
constexpr IntWord weight(int s) { return IntWord{paramWord(s) + 1}; }
constexpr IntWord derivative(int s) { return IntWord{paramWord(s) + 2}; }
constexpr IntWord equivAtom(int s) { return IntWord{paramWord(s) + 3}; }
constexpr IntWord equivSlot(int s) { return IntWord{paramWord(s) + 4}; }
}  // namespace atom

// Word 1 of the entry of atom k (from 1) as the list is built.
constexpr int atomWord(int k) { return kHeaderLength + 1 + atom::kLength * (k - 1); }
// Words of a map of n atoms.
constexpr int length(int n) { return kHeaderLength + atom::kLength * n; }

// Header words are reals, the atom entries integers.
constexpr WordKind kind(int w) { return w <= kHeaderLength ? WordKind::Real : WordKind::Int; }

}  // namespace zix::lists::l22
