// List 7, normalized reflections: a 30-word header, then 6-word records.
// Space is reserved for one record more than the list holds. Header words
// 11 to 30 keep run words of the sections that wrote the list.
#pragma once

#include "lists/layout/words.h"

namespace zix::lists::l7 {

inline constexpr RealWord kWorkWords{6};        // 7.0: work words a reader reserves behind its record slot
inline constexpr RealWord kRecordLength{7};     // 6.0
inline constexpr RealWord kCount{8};            // n records
inline constexpr RealWord kSpare{9};            // 0
inline constexpr RealWord kHeaderLengthWord{10};  // 30.0
inline constexpr RealRun kMaxIndex{11, 3};      // largest |h|, |k|, |l|
inline constexpr RealRun kZero{14, 2};
inline constexpr RealWord kPartial{16};         // partial-structure flag
inline constexpr RealWord kKnown{17};           // reference-phases flag
inline constexpr RealWord kOverallB{18};
inline constexpr RealWord kScale{19};
inline constexpr RealWord kNref{20};            // reflections to phase
inline constexpr RealWord kNzro{21};            // weakest reflections kept
inline constexpr RealWord kNormFactor{22};      // normalisation factor of the space group
inline constexpr RealWord kNormNext{23};        // the space-group word that follows it
inline constexpr RealWord kRunFlag{24};         // 0 from the data and normalization sections
inline constexpr RealWord kPseudoFlag{25};      // conditions of the adopted pseudotranslation, 0 without
inline constexpr IntWord kSeedWord{26};         // seed of the random starting phases
inline constexpr RealWord kWeakF{27};           // weak-F threshold
inline constexpr IntWord kSigmaFlag{28};
inline constexpr IntWord kRadiation{29};        // 0 X-rays, 2 electrons
inline constexpr IntWord kProjection{30};       // 0 three-dimensional, 1..3 along x, y, z
inline constexpr int kHeaderLength = 30;
inline constexpr int kWorkLength = 7;           // what kWorkWords holds

// A record as stored.
namespace rec {
inline constexpr IntWord kCode{1};    // packed reflection code, n = 1
inline constexpr RealWord kE{2};
inline constexpr RealWord kF{3};
inline constexpr IntWord kUV{4};      // 32768 int(1000 u) + int(1000 v)
inline constexpr IntWord kPhase{5};   // 32 phase + the phase-restriction code in the low five bits
inline constexpr RealWord kSigma{6};
inline constexpr int kLength = 6;
inline constexpr int kUVRadix = 32768;
}  // namespace rec

// The record that `nxtl7` hands out: h, k, l, then the stored words with
// the u, v word unpacked.
namespace read {
inline constexpr IntRun kIndex{1, 3};
inline constexpr RealWord kE{4};
inline constexpr RealWord kF{5};
inline constexpr RealWord kU{6};
inline constexpr RealWord kV{7};
inline constexpr IntWord kPhase{8};
inline constexpr RealWord kSigma{9};
inline constexpr int kLength = 9;
}  // namespace read

// Words reserved for n records.
constexpr int reservedLength(int n) { return kHeaderLength + rec::kLength * (n + 1); }

constexpr WordKind kind(int w) {
    if (w <= kHeaderLength)
        return kindAmong(w, WordKind::Real, kSeedWord, kSigmaFlag, kRadiation, kProjection);
    return kindAmong((w - kHeaderLength - 1) % rec::kLength + 1, WordKind::Real, rec::kCode, rec::kE, rec::kF,
                     rec::kUV, rec::kPhase, rec::kSigma);
}

}  // namespace zix::lists::l7
