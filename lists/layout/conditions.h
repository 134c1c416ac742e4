// List 12, refinement directives (the condition cards), and its saved copy,
// list 36: a 13-word header of reals and n card records of 93 integers.
// The record of a card holds its decoded words and the 80 characters of its
// text, one character code a word.
#pragma once

#include "lists/layout/words.h"

namespace zix::lists::l12 {

inline constexpr RealWord kCardCount{6};    // n, the closing "end" card included
inline constexpr RealWord kCardLength{7};   // 93.0
inline constexpr RealWord kFirstCard{8};    // 13.0: the cards begin behind this offset
inline constexpr RealWord kScaleCard{9};    // number of the card that carries "sc", 0 none
inline constexpr RealWord kOverallBCard{10};  // number of the card that carries "bm", 0 none
inline constexpr RealWord kMatrixKind{11};  // -1 diag, 1 full, plus 1 for every "bloc" card
inline constexpr RealRun kSpare{12, 2};     // 0.0
inline constexpr RealRun kControl{6, 6};    // header words the loaders take as integers
inline constexpr int kHeaderLength = 13;

// A card record.
namespace card {
inline constexpr IntWord kCode{1};        // keyword code 1-9 (diag full bloc plus fix fact equi ride end)
inline constexpr IntWord kAtomsFrom{2};   // column of the delimiter before the atom list, 0 none
inline constexpr IntWord kAtomsTo{3};     // column of the delimiter after it, 0 none
inline constexpr IntRun kParams{4, 10};   // slot flags, or the slots, factor and columns of fact/equi
inline constexpr IntRun kText{14, 80};    // the 80 characters of the card, lower case
inline constexpr int kLength = 93;
}  // namespace card

// Word 1 of card k (from 1) of a list whose cards begin behind offset off
// and are len words long; as written when off and len are left out.
constexpr int cardWord(int off, int len, int k) { return off + 1 + (k - 1) * len; }
constexpr int cardWord(int k) { return cardWord(kHeaderLength, card::kLength, k); }
// Words of a list of n cards.
constexpr int length(int n) { return kHeaderLength + n * card::kLength; }

// Header words are reals, the card records integers.
constexpr WordKind kind(int w) { return w <= kHeaderLength ? WordKind::Real : WordKind::Int; }

}  // namespace zix::lists::l12
