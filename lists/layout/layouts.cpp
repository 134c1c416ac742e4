// Word kinds of the layouts whose kinds depend on the list's own counts.
#include "lists/layout/phase_sets.h"
#include "lists/layout/reflections.h"
#include "lists/layout/symmetry.h"

namespace zix::lists {

namespace {

// A count kept as a real in word w, or -1 when the list is too short or the
// value is not a sane count.
int realCount(ConstWordView list, RealWord f) {
    if (f.word > list.size()) return -1;
    float v = list.get(f);
    if (!(v >= 0.0f) || v > 1.0e7f) return -1;
    return static_cast<int>(v);
}

}  // namespace

WordKind l2::kind(int w, ConstWordView list) {
    if (w < kFirstOperator) return WordKind::Real;
    int n = realCount(list, kOperatorCount);
    if (n < 0) return WordKind::Real;
    int p = w - tailWord(n) + 1;  // word of the tail
    if (p < 1) return WordKind::Real;
    if (p <= tail::kFixedLength)
        return kindAmong(p, WordKind::Int, tail::kSymbol, tail::kSeminvBlock, tail::kSeminvText, tail::kModuli,
                         tail::kModuliMore);
    return WordKind::Int;  // inverse index and product table
}

WordKind l6::kind(int w, ConstWordView list, int hdrlen) {
    int len = realCount(list, kRecordLength);
    if (hdrlen <= 0 || w <= hdrlen || len <= 0) return WordKind::Real;
    return kindAmong((w - hdrlen - 1) % len + 1, WordKind::Real, rec::kCode);
}

WordKind sets::kind(int w, ConstWordView list, int hdrlen) {
    // The header length of the directory entry stays that of the sets laid
    // out, also when the count of sets shrank.
    int m = realCount(list, kReflections);
    int hl = hdrlen > 0 ? hdrlen : realCount(list, kHeaderLengthWord);
    if (w <= hl || hl < kFixedHeader || m < 0) return WordKind::Real;
    return (w - hl - 1) % rec::length(m) + 1 <= rec::kFom.count ? WordKind::Real : WordKind::Int;
}

}  // namespace zix::lists
