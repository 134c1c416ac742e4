// List 15, peak coordinates, and its saved copies, lists 30 and 32: a
// 30-word header, n peak records of 11 words and, when the bond flag is 1,
// the bond table (a count c and c triples atom, atom, code). Always stored
// as the whole list store.
#pragma once

#include "lists/layout/words.h"

namespace zix::lists::l15 {

inline constexpr RealWord kRecordOffset{6};  // 30.0: the records begin behind this offset
inline constexpr RealWord kRecordLength{7};  // 11.0
inline constexpr RealWord kCount{8};         // n
inline constexpr RealWord kPhaseSet{9};      // phase-set choice of the map: a set, 1000 known, 1001 tangent
inline constexpr RealWord kBondFlag{10};     // 1 = a bond table follows the records
inline constexpr RealWord kLastR{11};        // the last R value as its writer keeps it
inline constexpr IntWord kRecycleA{12};      // recycling state words
inline constexpr IntWord kRecycleB{13};
inline constexpr RealWord kOverallB{14};
inline constexpr RealWord kScale{15};        // the recycling's overall scale (0 when none)
inline constexpr IntRun kGrid{16, 3};        // map grid counts nx, ny, nz
inline constexpr RealRun kView{19, 9};       // view orientation matrix, row by row
inline constexpr RealRun kUnused{28, 3};
inline constexpr int kHeaderLength = 30;

// A peak record.
namespace peak {
inline constexpr IntWord kSpecies{1};    // abs(species code) div 100
inline constexpr IntWord kSerial{2};     // position in the table when written
inline constexpr IntWord kSecondary{3};  // species code mod 100, 0 for a negative code
inline constexpr RealWord kX{4};
inline constexpr RealWord kY{5};
inline constexpr RealWord kZ{6};
inline constexpr RealWord kHeight{7};
inline constexpr RealWord kOccupancy{8};
inline constexpr RealWord kB{9};          // isotropic B
inline constexpr TextRun kLabel{10, 2};   // eight characters
inline constexpr int kLength = 11;
}  // namespace peak

// The bond table, numbered from its count word.
namespace bonds {
inline constexpr IntWord kCount{1};
inline constexpr int kEntryLength = 3;
constexpr IntWord entry(int k, int j) { return IntWord{kCount.word + kEntryLength * (k - 1) + 1 + j}; }
}  // namespace bonds

// Word 1 of record k (from 1) of a list whose records begin behind offset
// off and are len words long; as written when off and len are left out.
constexpr int recordWord(int off, int len, int k) { return off + 1 + (k - 1) * len; }
constexpr int recordWord(int k) { return recordWord(kHeaderLength, peak::kLength, k); }

// Kind of word w; `list` is the list from word 1 on. Unknown behind the
// header when the peak count is no count, and behind the records when the
// bond count is negative. The words behind the bond table are the cleared
// rest of the store (reals, zero).
std::optional<WordKind> kind(int w, ConstWordView list);

}  // namespace zix::lists::l15
