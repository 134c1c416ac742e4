// List 6, reflections, as the refinement writes it: a 65-word header of
// reals, 5-word records (the packed reflection code, then reals) and an
// end record whose first word is -11111. The list's readers take the
// record length, the header length and the work words from the header, so
// they also read a list 6 of another header or record length.
#pragma once

#include "lists/layout/words.h"

namespace zix::lists::l6 {

inline constexpr RealWord kWorkWords{6};       // 7.0: work words a reader reserves behind its record slot
inline constexpr RealWord kRecordLength{7};    // 5.0
inline constexpr RealWord kCount{8};           // records
inline constexpr RealWord kUsed{9};            // records not flagged
inline constexpr RealWord kHeaderLengthWord{10};
inline constexpr RealRun kMaxIndex{11, 3};     // largest |h|, |k|, |l|
inline constexpr RealWord kNarrowIndex{14};    // the index (1 h, 2 k, 3 l) with the smallest range
inline constexpr RealWord kWideIndex{15};      // the one with the largest
inline constexpr RealWord kCutoff{24};         // cutoff n of the last flagging
inline constexpr RealWord kFlagged{25};        // reflections flagged by it
inline constexpr RealWord kLeftOut{26};        // reflections left out of the refinement besides the flagged ones
inline constexpr RealWord kLastR{27};          // R(F)% of the last least-squares pass (or the recycling's final residual)
inline constexpr RealRun kRange{30, 3};        // ranges of h, k, l
inline constexpr RealRun kMinIndex{33, 3};     // smallest h, k, l
inline constexpr RealRun kRByLevel{36, 7};     // R(F)% of the last least-squares pass by level n*sigma, n = 0 .. 6
inline constexpr RealRun kWrByLevel{43, 7};    // wR% by level
inline constexpr RealRun kGoofByLevel{50, 7};  // goodness of fit by level
inline constexpr RealWord kMaxShiftRatio{57};  // largest |shift/e.s.d.| of the last cycle
inline constexpr RealWord kMeanShiftRatio{58}; // mean |shift/e.s.d.| of the last cycle
inline constexpr int kHeaderLength = 65;
inline constexpr int kEndWord = -11111;

// A record as stored.
namespace rec {
inline constexpr IntWord kCode{1};  // packed reflection code, flag field n = 1 for a used reflection
inline constexpr RealWord kFo{2};
inline constexpr RealWord kSigma{3};  // 0 without standard deviations
inline constexpr RealWord kFc{4};
inline constexpr RealWord kPhase{5};  // phase of Fc in degrees
inline constexpr RealRun kValues{2, 4};
inline constexpr int kLength = 5;
}  // namespace rec

// The refinement's work record (reals).
namespace work {
inline constexpr RealRun kIndex{1, 3};  // h, k, l
inline constexpr RealWord kFo{4};
inline constexpr RealWord kSigma{5};
inline constexpr RealWord kFc{6};
inline constexpr RealWord kPhase{7};
inline constexpr RealRun kValues{4, 4};  // the stored record's values
inline constexpr int kLength = 7;
}  // namespace work

// The record that `rdl6` hands out: h, k, l, the stored values, five zeros.
namespace read {
inline constexpr IntRun kIndex{1, 3};
inline constexpr RealWord kFo{4};
inline constexpr RealWord kSigma{5};
inline constexpr RealWord kFc{6};
inline constexpr RealWord kPhase{7};
inline constexpr RealRun kValues{4, 4};
inline constexpr int kLength = 12;
}  // namespace read

// Words reserved for n records: header, records and the end record.
constexpr int reservedLength(int n) { return kHeaderLength + rec::kLength * (n + 1); }

// Kind of word w of a list whose directory header length is hdrlen (0: the
// list stored whole, its header length taken from word 10). Unknown
// behind the header when that length or the record length is no count.
std::optional<WordKind> kind(int w, ConstWordView list, int hdrlen);

}  // namespace zix::lists::l6
