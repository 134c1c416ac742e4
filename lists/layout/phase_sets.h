// Lists 16 (sets of phases) and 17 (mixed sets of phases): N sets of m
// reflections. A header of 15 reals with two per-set arrays of N reals
// behind it (in the order of the ranking: the combined figure of merit of
// the set and its record), then the set records: 11 figures of merit
// (reals) and one integer per reflection, round(min(weight, 1) 1000000)
// 512 + phase.
#pragma once

#include "lists/layout/words.h"

namespace zix::lists::sets {

inline constexpr RealWord kFomWords{6};         // 11.0
inline constexpr RealWord kWordsPerReflection{7};  // 1.0
inline constexpr RealWord kReflections{8};      // m
inline constexpr RealWord kArrayOffset{9};      // 15.0: the per-set arrays begin behind this offset
inline constexpr RealWord kHeaderLengthWord{10};  // 2N + 15
inline constexpr RealWord kSetCount{11};        // N
inline constexpr RealRun kZero{12, 4};
inline constexpr int kFixedHeader = 15;

// A set record.
namespace rec {
inline constexpr RealRun kFom{1, 11};  // the figures of merit in the writer's order
inline constexpr int kFirstPhase = 12;  // then one integer per reflection
inline constexpr int kPhaseRadix = 512;
inline constexpr double kWeightScale = 1000000.0;
constexpr IntWord phase(int j) { return IntWord{kFirstPhase + j - 1}; }  // reflection j from 1
constexpr int length(int m) { return kFom.count + m; }
}  // namespace rec

// Header length of a list laid out for n sets.
constexpr int headerLength(int n) { return 2 * n + kFixedHeader; }
// Sets a header of length hl was laid out for.
constexpr int setsOfHeader(int hl) { return (hl - kFixedHeader) / 2; }
// Word of set k (from 1) in the first and second per-set array, n sets laid out.
constexpr int firstArrayWord(int k) { return kFixedHeader + k; }
constexpr int secondArrayWord(int n, int k) { return kFixedHeader + n + k; }

// Kind of word w of a list whose directory header length is hdrlen.
// Unknown behind the fixed header when the header length is no count, and
// behind the header when the reflection count is none.
std::optional<WordKind> kind(int w, ConstWordView list, int hdrlen);

}  // namespace zix::lists::sets
