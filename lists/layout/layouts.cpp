// Word kinds of the layouts whose kinds depend on the list's own counts.
#include <algorithm>

#include "lists/layout/atoms.h"
#include "lists/layout/peaks.h"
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

std::optional<WordKind> l2::kind(int w, ConstWordView list) {
    if (w < kFirstOperator) return WordKind::Real;
    int n = realCount(list, kOperatorCount);
    if (n < 0) return std::nullopt;
    int p = w - tailWord(n) + 1;  // word of the tail
    if (p < 1) return WordKind::Real;
    if (p <= tail::kFixedLength)
        return kindAmong(p, WordKind::Int, tail::kSymbol, tail::kSeminvBlock, tail::kSeminvText, tail::kModuli,
                         tail::kModuliMore);
    return WordKind::Int;  // inverse index and product table
}

std::optional<WordKind> l6::kind(int w, ConstWordView list, int hdrlen) {
    int hl = hdrlen > 0 ? hdrlen : realCount(list, kHeaderLengthWord);
    if (w <= std::max(hl, kHeaderLengthWord.word)) return WordKind::Real;
    int len = realCount(list, kRecordLength);
    if (hl <= 0 || len <= 0) return std::nullopt;
    return kindAmong((w - hl - 1) % len + 1, WordKind::Real, rec::kCode);
}

std::optional<WordKind> sets::kind(int w, ConstWordView list, int hdrlen) {
    // The header length of the directory entry stays that of the sets laid
    // out, also when the count of sets shrank.
    if (w <= kFixedHeader) return WordKind::Real;
    int hl = hdrlen > 0 ? hdrlen : realCount(list, kHeaderLengthWord);
    if (hl < kFixedHeader) return std::nullopt;
    if (w <= hl) return WordKind::Real;
    int m = realCount(list, kReflections);
    if (m < 0) return std::nullopt;
    return (w - hl - 1) % rec::length(m) + 1 <= rec::kFom.count ? WordKind::Real : WordKind::Int;
}

std::optional<WordKind> l5::kind(int w, ConstWordView list) {
    if (w <= kHeaderLength) return WordKind::Real;
    int off = realCount(list, kAtomOffset);
    int len = realCount(list, kAtomLength);
    int n = realCount(list, kAtomCount);
    if (off < 0 || len <= 0 || n < 0) return std::nullopt;
    long long r = static_cast<long long>(w) - off - 1;  // 0-based position behind the header
    if (r < 0) return WordKind::Real;
    if (r < static_cast<long long>(n) * len) return kindAmong(static_cast<int>(r % len) + 1, WordKind::Real, atom::kSymbol, atom::kLabel);
    float flag = kBondFlag.word <= list.size() ? list.get(kBondFlag) : 0.0f;
    return flag == 1.0f ? WordKind::Int : WordKind::Real;
}

std::optional<WordKind> l15::kind(int w, ConstWordView list) {
    if (w <= kHeaderLength) return kindAmong(w, WordKind::Real, kRecycleA, kRecycleB, kGrid);
    int n = realCount(list, kCount);
    if (n < 0) return std::nullopt;
    if (w < recordWord(n + 1)) {
        return kindAmong((w - kHeaderLength - 1) % peak::kLength + 1, WordKind::Real, peak::kSpecies,
                         peak::kSerial, peak::kSecondary, peak::kLabel);
    }
    float flag = kBondFlag.word <= list.size() ? list.get(kBondFlag) : 0.0f;
    if (flag != 1.0f) return WordKind::Real;
    // Bond table: a count and that many triples.
    int base = recordWord(n + 1);
    if (base > list.size()) return WordKind::Int;
    int c = list.at(base).get(bonds::kCount);
    if (c < 0) return std::nullopt;
    if (w <= base + static_cast<long long>(bonds::kEntryLength) * c) return WordKind::Int;
    return WordKind::Real;
}

}  // namespace zix::lists
