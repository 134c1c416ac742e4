#include "lists/seminv_lists.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "lists/refl_lists.h"
#include "lists/strfile.h"

namespace zix::lists {

namespace {

constexpr int kBiasA = 2048;
constexpr int kRadixA = 131072;
constexpr int kRadixB = 32;
constexpr int kPairMarker = 1500;

bool present(int t) {
    int times = 0, first = 0, last = 0, hdrlen = 0, length = 0;
    dirget(t, times, first, last, hdrlen, length);
    return first > 0;
}

int alphaWord(double alpha) {
    if (!(alpha > 0.0)) return 0;
    return std::min(static_cast<int>(100.0 * alpha), 2047);
}

// The item words of list t (w words an item) and its reliable count; false
// when the list is absent or damaged.
bool readItems(int t, int w, std::vector<Word>& words, int& reliable) {
    words.clear();
    reliable = 0;
    if (!present(t)) return false;
    int n = 0, c2 = 0, c3 = 0, c4 = 0;
    if (getinv(-1, t, n, reliable, c2, c3, c4, {}) != 0 || n < 0) return false;
    words.assign(static_cast<size_t>(std::max(n, 1)) * static_cast<size_t>(w), Word{});
    if (getinv(0, t, n, reliable, c2, c3, c4, words) != 0) return false;
    words.resize(static_cast<size_t>(n) * static_cast<size_t>(w));
    return true;
}

}  // namespace

int OnePhaseSeminv::pack() const {
    const int a = general ? -serial : serial;
    return (a + kBiasA) * kRadixA + (alpha100 + kBiasA) * kRadixB + (phaseStep + 1);
}

OnePhaseSeminv OnePhaseSeminv::unpack(int word) {
    OnePhaseSeminv s;
    const int a = word / kRadixA - kBiasA;
    const int rest = word % kRadixA;
    s.serial = a < 0 ? -a : a;
    s.general = a < 0;
    s.alpha100 = rest / kRadixB - kBiasA;
    s.phaseStep = rest % kRadixB - 1;
    return s;
}

OnePhaseSeminv OnePhaseSeminv::of(int serial, bool general, double alpha, int phaseDegrees) {
    OnePhaseSeminv s;
    s.serial = serial;
    s.general = general;
    s.alpha100 = alphaWord(alpha);
    s.phaseStep = (phaseDegrees / 15) % 24;
    return s;
}

void TwoPhaseSeminv::pack(Word out[kPairWords]) const {
    out[kPairSerials - 1].seti((a + kBiasA) * kRadixA + (b + kBiasA) * kRadixB);
    out[kPairEstimate - 1].seti((kPairMarker + kBiasA) * kRadixA + (alpha100 + kBiasA) * kRadixB + (phase / 15 + 1));
    out[kPairReference - 1].seti(reference);
}

TwoPhaseSeminv TwoPhaseSeminv::unpack(const Word in[kPairWords]) {
    TwoPhaseSeminv s;
    const int w1 = in[kPairSerials - 1].i();
    s.a = w1 / kRadixA - kBiasA;
    s.b = (w1 % kRadixA) / kRadixB - kBiasA;
    const int w2 = in[kPairEstimate - 1].i() % kRadixA;
    s.alpha100 = w2 / kRadixB - kBiasA;
    s.phase = (w2 % kRadixB - 1) * 15;
    s.reference = in[kPairReference - 1].i();
    return s;
}

TwoPhaseSeminv TwoPhaseSeminv::of(int a, int b, double alpha, int phase, int reference) {
    TwoPhaseSeminv s;
    s.a = a;
    s.b = b;
    s.alpha100 = alphaWord(alpha);
    s.phase = phase;
    s.reference = reference;
    return s;
}

void putl26(const std::vector<OnePhaseSeminv>& items, int reliable) {
    std::vector<Word> words(std::max<size_t>(items.size(), 1));
    for (size_t i = 0; i < items.size(); ++i) words[i].seti(items[i].pack());
    int status = 0;
    putinv(status, 26, static_cast<int>(items.size()), reliable, 0, 0, 0, words);
}

bool getl26(std::vector<OnePhaseSeminv>& items, int& reliable) {
    items.clear();
    std::vector<Word> words;
    if (!readItems(26, 1, words, reliable)) return false;
    for (const Word& w : words) items.push_back(OnePhaseSeminv::unpack(w.i()));
    return true;
}

void putl27(const std::vector<TwoPhaseSeminv>& items, int reliable) {
    std::vector<Word> words(std::max<size_t>(items.size(), 1) * kPairWords);
    for (size_t i = 0; i < items.size(); ++i) items[i].pack(&words[i * kPairWords]);
    int status = 0;
    putinv(status, 27, static_cast<int>(items.size()), reliable, 0, 0, 0, words);
}

bool getl27(std::vector<TwoPhaseSeminv>& items, int& reliable) {
    items.clear();
    std::vector<Word> words;
    if (!readItems(27, kPairWords, words, reliable)) return false;
    for (size_t i = 0; i + kPairWords <= words.size(); i += kPairWords) items.push_back(TwoPhaseSeminv::unpack(&words[i]));
    return true;
}

std::string seminvItemText(int t, int w, std::span<const Word> list) {
    if ((t != 26 && t != 27) || w < kSemFirstItem || w > static_cast<int>(list.size())) return "";
    char buf[120];
    if (t == 26) {
        const OnePhaseSeminv s = OnePhaseSeminv::unpack(list[static_cast<size_t>(w - 1)].i());
        std::snprintf(buf, sizeof buf, "serial %d%s, alpha %.2f, phase %d", s.serial, s.general ? " (general)" : "",
                      s.alpha(), s.phase());
        return buf;
    }
    if ((w - kSemFirstItem) % kPairWords != 0 || w + kPairWords - 1 > static_cast<int>(list.size())) return "";
    const TwoPhaseSeminv s = TwoPhaseSeminv::unpack(&list[static_cast<size_t>(w - 1)]);
    std::snprintf(buf, sizeof buf, "pair %d %d, alpha %.2f, phase %d, reference %d", s.a, s.b, s.alpha(), s.phase,
                  s.reference);
    return buf;
}

}  // namespace zix::lists
