/*
 * Packs phase estimates into the integer words of lists 26 and 27 and unpacks them again. Values
 * enter through the `of` builders, which reduce alpha to a small integer; `write` then adds a bias
 * to each field and joins the fields as digits of one integer, and `read` takes them apart in the
 * reverse order. The store functions lay the items end to end and pass them to putinv, while the
 * fetch functions get them back through readItems. Both directions share the constants below, so
 * changing one makes lists already stored unreadable.
 */
#include "lists/seminv_lists.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "lists/liststore.h"
#include "lists/refl_lists.h"
#include "lists/strfile.h"

using zix::platform::Word;

namespace zix::lists {

namespace {

// Added to each signed field so that its digit is not negative: -2048 becomes 0 and 2047 becomes
// 4095.
constexpr int kBias = 2048;
// Equals 4096 * 32, which leaves the middle digit 4096 values and the lowest one 32.
constexpr int kRadixA = 131072;
constexpr int kRadixB = 32;
constexpr int kPairMarker = 1500;

int alphaWord(double alpha) {
    // Written as a negated test so that a NaN alpha gives 0 too.
    if (!(alpha > 0.0)) return 0;
    // Compared before the conversion: a huge or infinite alpha is no int.
    if (100.0 * alpha >= 2047.0) return 2047;
    // Truncates: 1.239 becomes 123.
    return static_cast<int>(100.0 * alpha);
}

// The item words of list t and its reliable count; false when the list is
// absent or damaged.
bool readItems(int t, int w, std::vector<Word>& words, int& reliable) {
    words.clear();
    reliable = 0;
    if (!listPresent(t)) return false;
    int n = 0, c2 = 0, c3 = 0, c4 = 0;
    // The first call, with no buffer, only obtains the item count that sizes the buffer for the
    // second.
    if (getinv(-1, t, n, reliable, c2, c3, c4, {}) != 0 || n < 0) return false;
    // Room for at least one item, so the buffer is not empty even when n is 0; the resize below
    // cuts it back to the real count.
    words.assign(static_cast<size_t>(std::max(n, 1)) * static_cast<size_t>(w), Word{});
    if (getinv(0, t, n, reliable, c2, c3, c4, words) != 0) return false;
    words.resize(static_cast<size_t>(n) * static_cast<size_t>(w));
    return true;
}

}  // namespace

OnePhaseSeminv OnePhaseSeminv::of(int serial, bool general, double alpha, int phaseDegrees) {
    OnePhaseSeminv s;
    s.serial = serial;
    s.general = general;
    s.alpha100 = alphaWord(alpha);
    // Steps of 15 degrees within one turn: 180 gives 12, 360 gives 0.
    s.phaseStep = (phaseDegrees / 15) % 24;
    return s;
}

void OnePhaseSeminv::write(WordView item) const {
    // The sign carries the general flag, so a general serial must be above 0 to be recognised on
    // reading.
    const int a = general ? -serial : serial;
    // Serial 5, general, alpha 1.23, phase 180: 2043 * 131072 + 2171 * 32 + 13 = 267849581.
    item.set(l26::item::kPacked, (a + kBias) * kRadixA + (alpha100 + kBias) * kRadixB + (phaseStep + 1));
}

OnePhaseSeminv OnePhaseSeminv::read(ConstWordView item) {
    const int word = item.get(l26::item::kPacked);
    OnePhaseSeminv s;
    const int a = word / kRadixA - kBias;
    const int rest = word % kRadixA;
    s.serial = a < 0 ? -a : a;
    s.general = a < 0;
    s.alpha100 = rest / kRadixB - kBias;
    s.phaseStep = rest % kRadixB - 1;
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

void TwoPhaseSeminv::write(WordView item) const {
    // b must lie in -2048..2047, or it spills into the digit of a.
    item.set(l27::item::kSerials, (a + kBias) * kRadixA + (b + kBias) * kRadixB);
    // The phase is rounded down to a multiple of 15, so 100 reads back as 90.
    item.set(l27::item::kEstimate, (kPairMarker + kBias) * kRadixA + (alpha100 + kBias) * kRadixB + (phase / 15 + 1));
    item.set(l27::item::kReference, reference);
}

TwoPhaseSeminv TwoPhaseSeminv::read(ConstWordView item) {
    TwoPhaseSeminv s;
    const int w1 = item.get(l27::item::kSerials);
    s.a = w1 / kRadixA - kBias;
    s.b = (w1 % kRadixA) / kRadixB - kBias;
    // The remainder drops the marker digit, which is not checked.
    const int w2 = item.get(l27::item::kEstimate) % kRadixA;
    s.alpha100 = w2 / kRadixB - kBias;
    s.phase = (w2 % kRadixB - 1) * 15;
    s.reference = item.get(l27::item::kReference);
    return s;
}

void storeOnePhaseSeminvariants(const std::vector<OnePhaseSeminv>& items, int reliable) {
    std::vector<Word> words(std::max<size_t>(items.size(), 1) * l26::kItemLength);
    // Word positions count from 1, so item i starts at i * length + 1.
    for (size_t i = 0; i < items.size(); ++i) items[i].write(WordView(std::span<Word>(words)).at(static_cast<int>(i) * l26::kItemLength + 1));
    int status = 0;
    putinv(status, 26, static_cast<int>(items.size()), reliable, 0, 0, 0, words);
}

bool fetchOnePhaseSeminvariants(std::vector<OnePhaseSeminv>& items, int& reliable) {
    items.clear();
    std::vector<Word> words;
    if (!readItems(26, l26::kItemLength, words, reliable)) return false;
    const ConstWordView all{std::span<const Word>(words)};
    for (int i = 0; i * l26::kItemLength < all.size(); ++i) items.push_back(OnePhaseSeminv::read(all.at(i * l26::kItemLength + 1)));
    return true;
}

void storeTwoPhaseSeminvariants(const std::vector<TwoPhaseSeminv>& items, int reliable) {
    std::vector<Word> words(std::max<size_t>(items.size(), 1) * l27::kItemLength);
    for (size_t i = 0; i < items.size(); ++i) items[i].write(WordView(std::span<Word>(words)).at(static_cast<int>(i) * l27::kItemLength + 1));
    int status = 0;
    putinv(status, 27, static_cast<int>(items.size()), reliable, 0, 0, 0, words);
}

bool fetchTwoPhaseSeminvariants(std::vector<TwoPhaseSeminv>& items, int& reliable) {
    items.clear();
    std::vector<Word> words;
    if (!readItems(27, l27::kItemLength, words, reliable)) return false;
    const ConstWordView all{std::span<const Word>(words)};
    for (int i = 0; i * l27::kItemLength < all.size(); ++i) items.push_back(TwoPhaseSeminv::read(all.at(i * l27::kItemLength + 1)));
    return true;
}

std::string seminvItemText(int t, int w, ConstWordView list) {
    const int len = t == 26 ? l26::kItemLength : (t == 27 ? l27::kItemLength : 0);
    // w is a position in the whole list, header included; the item must fit entirely.
    if (len == 0 || w < inv::kHeaderLength + 1 || w + len - 1 > list.size()) return "";
    // Only the first word of an item yields text.
    if ((w - inv::kHeaderLength - 1) % len != 0) return "";
    char buf[120];
    if (t == 26) {
        const OnePhaseSeminv s = OnePhaseSeminv::read(list.at(w));
        std::snprintf(buf, sizeof buf, "serial %d%s, alpha %.2f, phase %d", s.serial, s.general ? " (general)" : "",
                      s.alpha(), s.phase());
    } else {
        const TwoPhaseSeminv s = TwoPhaseSeminv::read(list.at(w));
        std::snprintf(buf, sizeof buf, "pair %d %d, alpha %.2f, phase %d, reference %d", s.a, s.b, s.alpha(), s.phase,
                      s.reference);
    }
    return buf;
}

}  // namespace zix::lists
