// The list store (see liststore.h).
#include "lists/liststore.h"

#include "lists/layout/list_header.h"

#include <climits>
#include <cmath>
#include <string_view>

#include "control/blocks.h"
#include "control/runctl.h"
#include "control/section.h"
#include "lists/listlayout.h"
#include "platform/format.h"

using zix::control::BlockOwner;
using zix::control::fatal;
using zix::control::fatalInput;
using zix::control::programmingError;
using zix::control::registerBlockReset;
using zix::control::runctl;
using zix::platform::formatText;
using zix::platform::writeFormatted;
using zix::platform::Word;

namespace zix::lists {

ListStore store;
ListTable lsttab;

// Starting state of the list store and the table of fetched lists.
[[maybe_unused]] const bool kResetRegistered = registerBlockReset(BlockOwner::lists, [] {
    store.w.fill(Word{});
    lsttab = ListTable{};
});

namespace {

// The words [index, index + n) lie inside the store.
bool inStore(int index, int n) { return index >= 1 && n >= 0 && index <= kStoreWords - n + 1; }

void overflow(int t) { fatal(formatText("(' ** store overflow ** (list type',I5,')')", {t})); }

// Whether every word of list t that its layout knows as a real is a number
// (not NaN, not infinite). A real that is not a number can only come from
// damage on disk; carried on, it would spoil every list made from this one.
// The words the layout cannot know are let through: those behind the
// five-word header of a type without a layout of its own (13, 23, 25, 28,
// 29, 31, 33, 34, 37-39: no section stores one, so only its writer knows
// what it holds), and those behind a count or offset of the list that is
// no count (negative or beyond reason), where it is unknown where the
// records, operators or bond table begin.
// A word is tested on its bits (exponent all ones: infinite or NaN), never
// as a float: an integer word whose bits read as a signalling NaN (a seed
// of the random starts may) would raise the trapped invalid operation.
bool realsAreNumbers(int t, std::span<const Word> words, int hdrlen) {
    // The kind is asked only of a word that is no number as a real: a list
    // as long as the whole store (list 15) is checked at every fetch.
    constexpr uint32_t exponent = 0x7F800000u;
    for (int w = 1; w <= static_cast<int>(words.size()); ++w)
        if ((words[static_cast<size_t>(w - 1)].bits & exponent) == exponent && knownWordKind(t, w, words, hdrlen) == WordKind::Real)
            return false;
    return true;
}

}  // namespace

std::string missingListName(int t) {
    switch (t) {
        case 1: return "cell parameters";
        case 2: return "symmetry";
        case 3: return "cell content";
        case 4: return "weighting scheme";
        case 5: return "atomic parameters";
        case 6: return "reflections";
        case 7: return "normalized reflections";
        case 8: return "positive triplets";
        case 9: return "psi-zero";
        case 10: return "negative triplets";
        case 11: return "enantiomorphous triplets";
        case 15: return "peak coordinates";
        case 20: return "negative quartets";
        case 21: return "enantiomorphous quartets";
        case 24: return "psi-e triplets";
        case 26: return "one-phase seminvariants";
        case 27: return "two-phases seminvariants";
        default: return "";
    }
}

void lsthdr(int t) {
    int i = lstctl.strnxt;
    if (!inStore(i, kListHeaderLen)) {
        overflow(t);
        return;
    }
    const lists::WordView h = store.view(i);
    h.set(lists::head::kMarker, static_cast<double>(kListMarker));
    h.set(lists::head::kType, static_cast<double>(t));
    h.set(lists::head::kTimes, 1.0);
    h.set(lists::head::kSpare, 0.0);
    h.set(lists::head::kForm, t == 3 || t == 5 ? 1.0 : -1.0);
}

void lstall(int n, int t, int& times, int& first, int& last, int& hdrlen, int& length) {
    times = 0;
    int oldlen = 0;
    dirget(t, times, first, last, hdrlen, oldlen);
    if (first <= 0 || n > oldlen) {
        int fre = 0;
        getfre(fre);
        if (fre < kSfFirstList || fre > INT_MAX - n) {
            fatal(" The binary structure file has been corrupted");
            return;
        }
        first = fre;
        last = first + n - 1;
        // The file grows over the whole new space at once: a writer that
        // leaves its tail unwritten (the spare record of the record and
        // relationship lists) must not leave the next free word beyond the
        // end of the file, where the next opening takes it for damage.
        if (n > 0) {
            const Word zero{};
            dskwrt(last, std::span<const Word>(&zero, 1), 1);
        }
        putfre(first + n);
        hdrlen = 0;
    }
    times = times + 1;
    length = n;
}

void lststo(int t, int n) {
    if (t <= 0) {
        writeFormatted(runctl.lstunit, "(/,I7,' is not a valid list type')", {t});
        return;
    }
    if (t > kSfMaxType) {
        // Refused before any file space is taken.
        fatal(formatText("(I7,' is not a valid list type')", {t}));
        return;
    }
    int i = lstctl.strnxt;
    if (n < kListHeaderLen || !inStore(i, n)) {
        programmingError("lststo");
        return;
    }
    int times = 0, first = 0, last = 0, hdrlen = 0, length = 0;
    lstall(n, t, times, first, last, hdrlen, length);
    if (first < kSfFirstList) return;
    store.view(i).set(lists::head::kTimes, static_cast<double>(times));
    dskwrt(first, store.from(i), n);
    dirput(t, times, first, last, hdrlen, n);
    dskfls();
}

void lstreg(int t, int times, int first, int last) {
    int k = 0;
    while (k < lsttab.count && lsttab.e[static_cast<size_t>(k)][0] != t) ++k;
    if (k == lsttab.count) {
        if (lsttab.count >= kLstTabSize) {
            programmingError("lstreg");
            return;
        }
        ++lsttab.count;
    }
    lsttab.e[static_cast<size_t>(k)] = {t, times, first, last};
    if (lstctl.strnxt + 5 > lstctl.strlim) overflow(t);
}

void lstclr() { lsttab.count = 0; }

void lstrd(int t, int& times, int index, int& count) {
    int first = -1, last = 0, hdrlen = 0, length = 0;
    dirget(t, times, first, last, hdrlen, length);
    if (first > 0) {
        int n = hdrlen > 0 ? hdrlen : length;
        if (!inStore(index, n)) {
            overflow(t);
            return;
        }
        dskrd(first, store.from(index), n);
        bool same = false;
        if (n >= lists::head::kType.word) {
            float w2 = store.view(index).get(lists::head::kType);
            same = std::isfinite(w2) && std::fabs(w2) < 1.0e9f && static_cast<int>(w2) == t;
        }
        if (same && !realsAreNumbers(t, std::span<const Word>(store.from(index).data(), static_cast<size_t>(n)), hdrlen)) {
            listGarbage(t);
            return;
        }
        if (same) {
            count = hdrlen > 0 ? -n : n;
            return;
        }
        writeFormatted(runctl.lstunit, "(/,/,' requested list',I4,' has been corrupted')", {t});
    }
    std::string name = missingListName(t);
    std::string text = (name.empty() ? std::string("Garbage") : "No " + name) +
                       " stored in direct access file. (list " + formatText("(i2)", {t}) + ")";
    // A list that is not stored at all was asked for before the command that
    // makes it (or with nothing saved): the user's to mend, not a failure
    // inside. A stored one that is not what it should be is damage.
    if (first > 0) fatal(text);
    fatalInput(text);
}

void listGarbage(int t) {
    writeFormatted(runctl.lstunit, "(/,/,' requested list',I4,' has been corrupted')", {t});
    fatal("Garbage stored in direct access file. (list " + formatText("(i2)", {t}) + ")");
}

void lstget(int t, int& times, int& first, int& last) {
    int f = -1, l = 0, hdrlen = 0, length = 0;
    dirget(t, times, f, l, hdrlen, length);
    // The words a fetch puts into the store: the header part alone for the
    // lists whose records are read piecewise.
    int n = f > 0 ? (hdrlen > 0 ? hdrlen : length) : 0;
    first = lstctl.strnxt;
    if (!inStore(first, n)) {
        overflow(t);
        return;
    }
    last = first + n - 1;
    lstreg(t, times, first, last);
    int count = 0;
    lstrd(t, times, first, count);
}

FetchedList fetchList(int t) {
    lstctl.strnxt = lstctl.strbas;
    FetchedList l;
    lstget(t, l.times, l.first, l.last);
    return l;
}

bool listPresent(int t) {
    int times = 0, first = 0, last = 0, hdrlen = 0, length = 0;
    dirget(t, times, first, last, hdrlen, length);
    return first > 0;
}

void releaseStore() { lstctl.strnxt = lstctl.strbas; }
void setStoreNext(int index) { lstctl.strnxt = index; }
void resetStoreBase() { lstctl.strbas = 1; }

}  // namespace zix::lists
