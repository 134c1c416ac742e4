// List 5, atomic parameters (and its saved copy, list 35): a 36-word header
// of reals, n atom records of 38 words and, when the bond flag is 1.0, a
// bond table: a count c and c entries (atom, atom, code) of integers.
#pragma once

#include "lists/layout/words.h"

namespace zix::lists::l5 {

inline constexpr RealWord kOverallOffset{6};  // 27.0: the overall values begin behind this offset
inline constexpr RealWord kConstantOne{7};    // 1.0
inline constexpr RealWord kConstantTwo{8};    // 2.0
inline constexpr RealWord kAtomOffset{9};     // 36.0: the atom records begin behind this offset
inline constexpr RealWord kAtomLength{10};    // 38.0
inline constexpr RealWord kAtomCount{11};     // n
inline constexpr RealWord kBondFlag{12};      // 1.0 when a bond table follows the atoms
inline constexpr RealWord kBondWidth{15};     // width of a bond entry, set when loaded with a bond table
inline constexpr RealRun kView{17, 9};        // the view orientation matrix, row by row
inline constexpr RealWord kViewOffset{26};    // 16.0: the matrix begins behind this offset
inline constexpr RealWord kConstantThree{27};  // 3.0
inline constexpr RealWord kScale{28};         // overall scale
inline constexpr RealWord kOverallB{29};
inline constexpr RealRun kControl{6, 6};      // header words the loaders take as integers
inline constexpr int kHeaderLength = 36;

// An atom record.
namespace atom {
inline constexpr TextWord kSymbol{1};     // element symbol, two characters
inline constexpr RealWord kSerial{2};
inline constexpr RealRun kParams{3, 10};  // x, y, z, B or U11, U12, U13, U22, U23, U33, occupancy
inline constexpr RealWord kX{3};
inline constexpr RealWord kY{4};
inline constexpr RealWord kZ{5};
inline constexpr RealWord kB{6};
inline constexpr RealWord kOccupancy{12};
inline constexpr TextRun kLabel{14, 4};   // eight characters, two a word
inline constexpr RealWord kSpecies{18};   // species index in list 3, from 0 (set by the refinement)
inline constexpr RealRun kEsd{21, 3};     // e.s.d.s of x, y, z (fractional), from the refinement
inline constexpr RealRun kParamEsd{21, 10};  // e.s.d.s of the ten parameters (x, y, z first)
inline constexpr RealWord kSelected{31};  // selection flag
inline constexpr RealWord kHybrid{32};    // hybridization code of the hydrogen generation
inline constexpr RealWord kHeight{34};    // peak height from the peak table
inline constexpr int kLength = 38;

// The label of an atom record: the first two characters of each label word,
// trailing blanks dropped (each word holds two characters and two blanks).
template <class W>
std::string label(BasicWordView<W> record) {
    std::string s;
    for (int k = 0; k < kLabel.count; ++k) s += record.get(kLabel[k]).substr(0, 2);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

// Writes a label (cut or blank-padded to eight characters) two characters a
// word.
inline void setLabel(WordView record, std::string_view text) {
    std::string l(text.substr(0, 8));
    l.resize(8, ' ');
    for (int k = 0; k < kLabel.count; ++k) record.set(kLabel[k], l.substr(static_cast<std::size_t>(2 * k), 2));
}
}  // namespace atom

// The bond table behind the atom records.
namespace bonds {
inline constexpr IntWord kCount{1};
inline constexpr int kEntryLength = 3;  // atom, atom, code
inline constexpr int kPairLength = 2;   // entries stored as pairs
// Word of element j (from 0) of entry k (from 1).
constexpr IntWord entry(int k, int j) { return IntWord{kCount.word + kEntryLength * (k - 1) + 1 + j}; }
}  // namespace bonds

// Word 1 of atom record k (from 1) as the list is built.
constexpr int atomWord(int k) { return kHeaderLength + 1 + atom::kLength * (k - 1); }

// Kind of word w; `list` is the list from word 1 on. Unknown behind the
// header when the atom offset, length or count is no count.
std::optional<WordKind> kind(int w, ConstWordView list);

}  // namespace zix::lists::l5
