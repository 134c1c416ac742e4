/*
 * Moves lists between the structure file and the work store, and builds lists 4 and 5 there. A
 * loader has loadList bring a list in through the list store, checks its header, notes the indices
 * of its parts in lstdsc or lsqctl, moves lstctl.lsqnxt past the list and its reserve, and
 * registers the range. Storing runs the other way: a list is laid out at lstctl.lsqnxt, and lsqsto
 * copies it to the list store and hands it to lststo. That next-free index is the state shared by
 * nearly everything here, so a list has to be stored before the index moves on.
 */
#include "lists/workstore.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "control/blocks.h"
#include "control/section.h"
#include "lists/crystal_lists.h"
#include "lists/layout/cell.h"
#include "lists/layout/atoms.h"
#include "lists/layout/content.h"
#include "lists/layout/list_header.h"
#include "lists/layout/normalized.h"
#include "lists/layout/reflections.h"
#include "lists/layout/conditions.h"
#include "lists/layout/parameter_map.h"
#include "lists/layout/weighting.h"
#include "lists/layout/symmetry.h"
#include "lists/liststore.h"
#include "lists/peak_list.h"
#include "lists/refl_lists.h"
#include "lists/strfile.h"

using zix::control::BlockOwner;
using zix::control::registerBlockReset;
using zix::control::reportError;
using zix::platform::Word;

namespace zix::lists {

WorkStore lsqstore;
LsqCtl lsqctl;
SavedAtoms savatm;

// Starting state of the work store and its control words.
[[maybe_unused]] const bool kResetRegistered = registerBlockReset(BlockOwner::lists, [] {
    // The next-free index and the limit live in lstctl and are not touched by this reset.
    lsqstore.w.fill(Word{});
    lsqctl = LsqCtl{};
    savatm = SavedAtoms{};
});

namespace {

// Only reports; the caller still has to return -1. Callers form `need` in long long, so the sum
// cannot wrap before it is compared with the limit.
void failWork(int t, long long need) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "work store overflow: list %d needs words up to %lld, the work store holds %d", t,
                  need, kWorkWords);
    reportError(buf);
}

// Reads list t through the list store and appends it at the work store's
// next-free index, checking room for `extra` words behind it. f and l are
// the work-store indices of its first and last word.
bool loadList(int t, long long extra, int& times, int& f, int& l) {
    // The next-free index is deliberately not moved here: the caller does that once it has checked
    // the list, so a failed load costs no space.
    int count = 0;
    lstrd(t, times, lstctl.strbas, count);
    count = std::abs(count);
    // With next-free index 101, 50 words and extra 10, end is 160, while f becomes 101 and l 150.
    // The last word may stand exactly on the limit.
    long long end = static_cast<long long>(lstctl.lsqnxt) + count - 1 + extra;
    if (lstctl.lsqnxt < 1 || end > lstctl.lsqlim) {
        failWork(t, end);
        return false;
    }
    f = lstctl.lsqnxt;
    l = f + count - 1;
    for (int i = 0; i < count; ++i) lsqstore(f + i) = store(lstctl.strbas + i);
    return true;
}

// Copies the whole list t, loaded at work-store index f with `len` words,
// to the next-free index, changes its type word to `to` and stores it.
int storeCopy(int f, int len, int to) {
    // A list has at least its five header words, and index 0 is never a valid start, so either
    // test means that the loader has not run.
    if (f < 1 || len < 5) {
        reportError("no loaded list to copy as list " + std::to_string(to));
        return -1;
    }
    int at = lstctl.lsqnxt;
    // lsqsto takes its words from the next-free index, so the list has to stand there. The copy is
    // scratch: the index does not move, and the next load overwrites it.
    if (at != f) {
        if (static_cast<long long>(at) + len - 1 > lstctl.lsqlim) {
            failWork(to, static_cast<long long>(at) + len - 1);
            return -1;
        }
        std::copy_n(lsqstore.w.begin() + (f - 1), len, lsqstore.w.begin() + (at - 1));
    }
    lsqstore.view(at).set(head::kType, to);
    return lsqsto(to, len);
}

// Reads list `from` and stores it as list `to` (type word changed).
int restoreCopy(int from, int to) {
    int times = 0, f = 0, l = 0;
    int save = lstctl.lsqnxt;
    if (!loadList(from, 0, times, f, l)) return -1;
    // loadList put the list at the unchanged next-free index, which is where lsqsto reads, so
    // changing the type word in place is enough. The descriptors of a list loaded earlier are not
    // refreshed; the matching loader has to run again to see the restored list.
    lsqstore.view(f).set(head::kType, to);
    int st = lsqsto(to, l - f + 1);
    lstctl.lsqnxt = save;
    return st;
}

// Width of the bond entries behind the atom records: 3 words (atom, atom,
// code) unless a code other than 0 or 1 shows that the entries are pairs.
int conwid(int base, int c) {
    // Reads the table as triples and looks at each third word. The pairs 1-2 and 3-4 read as 1, 2,
    // 3, and the 3 cannot be a code, so the entries are pairs. The caller limits c to the triples
    // that fit inside the loaded list.
    const lists::WordView table = lsqstore.view(base);
    for (int k = 1; k <= c; ++k) {
        int code = table.get(l5::bonds::entry(k, 2));
        if (code != 0 && code != 1) return l5::bonds::kPairLength;
    }
    return l5::bonds::kEntryLength;
}

}  // namespace

// ---------------------------------------------------------------- loaders

int lsql1() {
    int times = 0, f = 0, l = 0;
    // The derived words are written directly behind the list, so their room is checked before
    // deriveCellDescriptors runs.
    if (!loadList(1, l1::derived::kLength, times, f, l)) return -1;
    deriveCellDescriptors(lsqstore.w, f, l);
    lstctl.lsqnxt = l + l1::derived::kLength + 1;
    // The registered range takes in the derived words as well as the list itself.
    lstreg(1, times, f, l + l1::derived::kLength);
    return 0;
}

void setOperatorControl(const lists::WordView& list, int f, int l) {
    const int n = list.count(l2::kOperatorCount);
    // Both index pairs get the same values: the start of the operator records and the first word
    // behind all n of them, where the tail of the list begins.
    lsqctl.opfirst = lsqctl.opfirst2 = lists::storeIndex(f, l2::kFirstOperator);
    lsqctl.opend = lsqctl.opend2 = lists::storeIndex(f, l2::tailWord(n));
    lsqctl.oplen = l2::op::kLength;
    lsqctl.c10 = 10;
    lsqctl.c3 = 3;
    lsqctl.pastlist = l + 1;
}

int lsql2() {
    int times = 0, f = 0, l = 0;
    int save = lstctl.lsqnxt;
    if (!loadList(2, 0, times, f, l)) return -1;
    const lists::WordView list = lsqstore.view(f);
    int w7 = list.count(l2::kCentric), n = list.count(l2::kOperatorCount);
    // At most 48 operations are accepted, for instance 24 operators with a centric word of 2. The
    // length test makes sure that the tail and its tables lie inside the loaded words before any
    // index into them is kept.
    int nn = w7 * n;
    if (n < 1 || w7 < 1 || nn > 48 || l2::listLength(n, nn) > l - f + 1) {
        reportError("symmetry: list 2 is damaged");
        lstctl.lsqnxt = save;
        return -1;
    }
    // Ten words per operator are reserved behind the list. With l = 300 and 4 operators the
    // reserve runs from 301 to 340, and the next-free index becomes 341.
    if (static_cast<long long>(l) + 10LL * n > lstctl.lsqlim) {
        failWork(2, static_cast<long long>(l) + 10LL * n);
        return -1;
    }
    setOperatorControl(list, f, l);
    // The block indices below all count from the tail, so setOperatorControl has to fill opend
    // first.
    int sym = lsqctl.opend;
    lsqctl.semblk = lists::storeIndex(sym, l2::tail::kSeminvBlock.word);
    lsqctl.semtxt = lists::storeIndex(sym, l2::tail::kSeminvText.word);
    lsqctl.modblk = lists::storeIndex(sym, l2::tail::kModuli.word);
    lsqctl.modblk2 = lists::storeIndex(sym, l2::tail::kModuliMore.word);
    // This table follows the fixed part of the tail and takes one word per operator, so the
    // product table starts n words later.
    lsqctl.invtab = lists::storeIndex(sym, l2::tail::kFixedLength + 1);
    lsqctl.prodtab = lsqctl.invtab + n;
    lowa2(lsqstore.w, lists::storeIndex(sym, l2::tail::kSymbol.word), l2::tail::kSymbol.count);
    lstctl.lsqnxt = l + 10 * n + 1;
    lstreg(2, times, f, l + 10 * n);
    return 0;
}

int lsql3() {
    int times = 0, f = 0, l = 0;
    int save = lstctl.lsqnxt;
    if (!loadList(3, 0, times, f, l)) return -1;
    const lists::WordView list = lsqstore.view(f);
    int s = list.count(l3::kSpeciesCount), off = list.count(l3::kRecordOffset), len = list.count(l3::kRecordLength);
    // The record offset counts the words before the first record, so f + off is that record's
    // first word. The last record must end within the list; zero species is accepted.
    if (s < 0 || len < l3::sp::kLength || off < l3::kHeaderLength || f + off + s * len - 1 > l) {
        reportError("cell content: list 3 is damaged");
        lstctl.lsqnxt = save;
        return -1;
    }
    if (static_cast<long long>(l) + 2LL * s > lstctl.lsqlim) {
        failWork(3, static_cast<long long>(l) + 2LL * s);
        return -1;
    }
    for (int k = 1; k <= s; ++k)
        lowa2(lsqstore.w, lists::storeIndex(f, l3::recordWord(off, len, k) + l3::sp::kSymbol.word - 1), 1);
    lstdsc.nsp = s;
    lstdsc.sprec = f + off;
    lstdsc.splen = l3::sp::kLength;
    lstdsc.l3first = f;
    lstdsc.l3len = l - f + 1;
    // Two arrays of one word per species follow the list. With l = 200 and 3 species they start at
    // 201 and 204, and the next-free index becomes 207. They are zeroed because the space may hold
    // words from earlier use.
    lstdsc.sparr1 = l + 1;
    lstdsc.sparr2 = l + 1 + s;
    for (int i = l + 1; i <= l + 2 * s; ++i) lsqstore(i) = Word{};
    lstctl.lsqnxt = l + 2 * s + 1;
    lstreg(3, times, f, l + 2 * s);
    return 0;
}

int lsql5() {
    int times = 0, f = 0, l = 0;
    int save = lstctl.lsqnxt;
    if (!loadList(5, 0, times, f, l)) return -1;
    const lists::WordView list = lsqstore.view(f);
    int off = list.count(l5::kAtomOffset), len = list.count(l5::kAtomLength), n = list.count(l5::kAtomCount);
    // An atom count of 0 passes, but records shorter than the known layout do not, since the code
    // below addresses their words by fixed position.
    if (off < l5::kHeaderLength || len < l5::atom::kLength || n < 0 || f + off + n * len - 1 > l) {
        reportError("atomic parameters: list 5 is damaged");
        lstctl.lsqnxt = save;
        return -1;
    }
    lstdsc.atrec = lstdsc.atcur = f + off;
    lstdsc.atlen = len;
    lstdsc.natom = n;
    lstdsc.ovr = lists::storeIndex(f, l5::kScale.word);
    lstdsc.mat = lists::storeIndex(f, l5::kView.word);
    lstdsc.l5w6 = list.count(l5::kOverallOffset);
    lstdsc.l5w7 = list.count(l5::kConstantOne);
    lstdsc.l5w8 = list.count(l5::kConstantTwo);
    // The view matrix of the list replaces the current one; newl5 writes it back when it lays out
    // a new list 5.
    for (int i = 0; i < 9; ++i) vorient.m[static_cast<size_t>(i)] = list.get(l5::kView[i]);
    for (int k = 0; k < n; ++k) {
        int r = f + off + k * len;
        lowa2(lsqstore.w, lists::storeIndex(r, l5::atom::kSymbol.word), 1);
        lowa2(lsqstore.w, lists::storeIndex(r, l5::atom::kLabel.word), l5::atom::kLabel.count);
    }
    const int width = l5::bonds::kEntryLength, pair = l5::bonds::kPairLength;
    int base = f + off + n * len;  // the bond count, when there is one
    // A list may end with its last atom and have no count word at all; that is read as no bonds.
    int c = base <= l ? lsqstore.view(base).get(l5::bonds::kCount) : 0;
    int end = base;                // last word of the list as loaded
    // The table is used only when its flag is exactly 1 and at least the shorter pair form fits in
    // the loaded words.
    if (list.get(l5::kBondFlag) == 1.0f && c >= 1 && base + pair * c <= l) {
        int w = conwid(base, std::min(c, (l - base) / width));
        if (w == pair) {
            // Pairs: spread them to (atom, atom, 0) from the back.
            if (static_cast<long long>(base) + width * static_cast<long long>(c) > lstctl.lsqlim) {
                failWork(5, static_cast<long long>(base) + width * static_cast<long long>(c));
                lstctl.lsqnxt = save;
                return -1;
            }
            // Going backwards keeps unread pairs intact. With two pairs, the second moves from
            // base + 3 and 4 to base + 4 and 5; only then does the first write its code to base +
            // 3. Both atoms are read before writing because the source and target of one pair can
            // overlap, as here at base + 4.
            for (int k = c - 1; k >= 0; --k) {
                Word a = lsqstore(base + pair * k + 1), b = lsqstore(base + pair * k + 2);
                lsqstore(base + width * k + 1) = a;
                lsqstore(base + width * k + 2) = b;
                lsqstore(base + width * k + 3) = Word::ofInt(0);
            }
        } else if (base + width * c > l) {
            reportError("atomic parameters: the bond table of list 5 is cut short");
            lstctl.lsqnxt = save;
            return -1;
        }
        list.set(l5::kBondWidth, width);
        end = base + width * c;
    } else {
        // Without a usable table the list is given a zero bond count behind the atoms, so that in
        // the work store it always ends in a count word. That word may lie one past the loaded
        // list, hence the separate limit test.
        list.set(l5::kBondFlag, 0.0);
        connls.count = 0;
        if (base > lstctl.lsqlim) {
            failWork(5, base);
            lstctl.lsqnxt = save;
            return -1;
        }
        lsqstore(base) = Word::ofInt(0);
    }
    // The length covers the spread table or the added zero count, so sav35 stores the list in this
    // normal form and not as it was read.
    lstdsc.l5first = f;
    lstdsc.l5len = end - f + 1;
    lstctl.lsqnxt = end + 1;
    lstreg(5, times, f, end);
    return 0;
}

namespace {

// Loads list t and takes its header words 6 onwards (count of them) as
// integers.
template <size_t N>
int loadWithControl(int t, lists::RealRun control, std::array<int, N>& words, int& first, int& len) {
    static_assert(N > 0);
    int times = 0, f = 0, l = 0;
    if (!loadList(t, 0, times, f, l)) return -1;
    const lists::WordView list = lsqstore.view(f);
    for (size_t i = 0; i < N; ++i) {
        const lists::RealWord w = control[static_cast<int>(i)];
        // Control words beyond the end of a short list become 0, so nothing is picked up from
        // whatever follows it in the work store.
        words[i] = lists::storeIndex(f, w.word) <= l ? list.count(w) : 0;
    }
    first = f;
    len = l - f + 1;
    lstctl.lsqnxt = l + 1;
    lstreg(t, times, f, l);
    return 0;
}

}  // namespace

int lsql12() { return loadWithControl(12, lists::l12::kControl, lsqctl.l12, lstdsc.l12first, lstdsc.l12len); }
int lsql22() { return loadWithControl(22, lists::l22::kControl, lsqctl.l22, lstdsc.l22first, lstdsc.l22len); }
// Only the control words are kept, in savatm; the position and length go to locals, so the
// descriptors of list 5 stay as they were.
int lsql35() {
    int f = 0, len = 0;
    return loadWithControl(35, l5::kControl, savatm.w, f, len);
}
int lsql36() {
    int f = 0, len = 0;
    return loadWithControl(36, lists::l12::kControl, lsqctl.l36, f, len);
}

// Needs lsql5 to have run, since it copies from the position and length which that loader noted.
// sav36 depends on lsql12 in the same way.
int sav35() { return storeCopy(lstdsc.l5first, lstdsc.l5len, 35); }
int rst35() { return restoreCopy(35, 5); }
int sav36() { return storeCopy(lstdsc.l12first, lstdsc.l12len, 36); }
int rst36() { return restoreCopy(36, 12); }

// ---------------------------------------------------------------- storing

void lsqhdr(int t) {
    const lists::WordView h = lsqstore.view(lstctl.lsqnxt);
    h.set(head::kMarker, 11111.0);
    h.set(head::kType, t);
    h.set(head::kTimes, 1.0);
    h.set(head::kSpare, 0.0);
    // newl5 overwrites this with 1 for list 5.
    h.set(head::kForm, -1.0);
}

int lsqsto(int t, int n) {
    // A type of 0 or less skips both this check and the copying, and goes straight to lststo.
    if (t > 0 && (n < 5 || n > kStoreWords)) {
        char buf[160];
        std::snprintf(buf, sizeof buf, "list %d of %d words cannot pass through the list store of %d words", t, n,
                      kStoreWords);
        reportError(buf);
        return -1;
    }
    int at = lstctl.lsqnxt;
    // The list store's next-free index is set to its base for the call, because the list is placed
    // there, and put back afterwards so that other users of the list store keep their position.
    int save = lstctl.strnxt;
    lstctl.strnxt = lstctl.strbas;
    if (t > 0)
        for (int i = 0; i < n; ++i) store(lstctl.strbas + i) = lsqstore(at + i);
    lststo(t, n);
    // Takes back the times word as it stands after lststo, so the copy in the work store agrees
    // with the list store.
    if (t > 0) lsqstore.view(at).word(head::kTimes.word) = store.view(lstctl.strbas).word(head::kTimes.word);
    lstctl.strnxt = save;
    return 0;
}

// ---------------------------------------------------------------- list 4

int putl4(int scheme, int p, std::span<const float> values) {
    // Schemes 5, 6, 9 and 10 ignore given parameters. They go to defl4, as does any scheme given
    // without parameters, and are stored there with the defaults.
    if (p > 0 && scheme != 5 && scheme != 6 && scheme != 9 && scheme != 10) {
        if (static_cast<size_t>(p) > values.size() || l4::length(p) > kStoreWords) {
            reportError("weighting scheme: " + std::to_string(p) + " parameters were not given");
            return -1;
        }
        int i = lstctl.lsqnxt;
        if (static_cast<long long>(i) + l4::length(p) - 1 > lstctl.lsqlim) {
            failWork(4, static_cast<long long>(i) + l4::length(p) - 1);
            return -1;
        }
        // The next-free index stays at i, so lsqsto finds the list just laid out.
        lsqhdr(4);
        const lists::WordView list = lsqstore.view(i);
        list.set(l4::kScheme, scheme);
        list.set(l4::kParamCount, p);
        for (int k = 1; k <= p; ++k) list.set(l4::param(k), values[static_cast<size_t>(k - 1)]);
        return lsqsto(4, l4::length(p));
    }
    return defl4(scheme, 0);
}

int defl4(int scheme, int keep) {
    double fmin = 10000.0, fmax = -10000.0, pmin = 10000.0, pmax = -10000.0;
    // The defaults of these schemes do not depend on the reflections, so the pass through list 6
    // is skipped. In the other case the extremes start reversed, so that the first ordinary
    // reflection replaces them.
    if (scheme != 4 && scheme != 5 && scheme != 6 && scheme != 9 && scheme != 10) {
        int count = 0;
        opnl6(0, count);
        std::array<Word, lists::l6::read::kLength> r;
        const lists::WordView got(r);
        while (nxtl6(r) == 0) {
            double fo = got.get(lists::l6::read::kFo), fc = got.get(lists::l6::read::kFc);
            // Weighted mean of observed and calculated amplitude, used by scheme 12: Fo = 30 and
            // Fc = 36 give 34.
            double pp = (fo + 2.0 * fc) / 3.0;
            fmin = std::min(fmin, fo);
            fmax = std::max(fmax, fo);
            pmin = std::min(pmin, pp);
            pmax = std::max(pmax, pp);
        }
    }
    int i = lstctl.lsqnxt;
    if (static_cast<long long>(i) + l4::kDefaultLength - 1 > lstctl.lsqlim) {
        failWork(4, static_cast<long long>(i) + l4::kDefaultLength - 1);
        return -1;
    }
    lsqhdr(4);
    const lists::WordView list = lsqstore.view(i);
    // The list has a fixed length whatever the scheme, so the parameter words a scheme does not
    // use are left at zero.
    list.clear(head::kLength + 1, l4::kDefaultLength);
    std::vector<double> par;
    int s = scheme;
    switch (scheme) {
        // With amplitudes from 5 to 200 this gives 10, 1 and 0.01.
        case 2: par = {2.0 * fmin, 1.0, 2.0 / fmax}; break;
        case 3: case 4: case 6: par = {1.0}; break;
        case 5: case 9: case 10: break;
        case 7: par = {fmax, fmin}; break;
        case 8: par = {4.0 * fmin}; break;
        case 11: par = {1.0, 2.0 * fmin, 1.0, 2.0 / fmax}; break;
        case 12: par = {2.0 * pmin, 2.0 / pmax}; break;
        // Scheme 1 and every number not listed are stored as scheme 1.
        default: par = {4.0 * fmin}; s = 1; break;
    }
    list.set(l4::kScheme, s);
    list.set(l4::kParamCount, static_cast<double>(par.size()));
    for (size_t k = 0; k < par.size(); ++k) list.set(l4::param(static_cast<int>(k) + 1), par[k]);
    // The list then stays at the next-free index, which has not moved, so the next load there
    // overwrites it.
    if (keep == 1) return 0;
    return lsqsto(4, l4::kDefaultLength);
}

// ---------------------------------------------------------------- list 5

namespace {

// The scale word K and the overall B of the normalized reflections (list 7
// header words 19 and 18) as stored; both left as they are without list 7.
void normalizedScaleAndB(float& scale, float& b) {
    int times = 0, first = 0, last = 0, hdrlen = 0, length = 0;
    dirget(7, times, first, last, hdrlen, length);
    // The header must reach the scale word; B stands just before it and is then covered too.
    if (times < 1 || first <= 0 || hdrlen < l7::kScale.word) return;
    std::array<Word, 1> w{};
    // Word 1 of the list is at `first`, so word n is at first + n - 1.
    dskrd(first + l7::kScale.word - 1, w, 1);
    scale = w[0].r();
    dskrd(first + l7::kOverallB.word - 1, w, 1);
    b = w[0].r();
}

}  // namespace

int newl5() {
    int i = lstctl.lsqnxt;
    if (i < 1 || static_cast<long long>(i) + l5::kHeaderLength > lstctl.lsqlim) {
        failWork(5, static_cast<long long>(i) + l5::kHeaderLength);
        return -1;
    }
    lsqhdr(5);
    const lists::WordView list = lsqstore.view(i);
    list.set(head::kForm, 1.0);
    // Clears through the word behind the header, which is where the bond count of a list without
    // atoms stands. The room check above includes that word.
    list.clear(l5::kAtomCount.word, l5::atomWord(1));
    // Offsets in the header count the words before a part, hence the part's word number less 1.
    list.set(l5::kOverallOffset, l5::kScale.word - 1);
    list.set(l5::kConstantOne, 1.0);
    list.set(l5::kConstantTwo, 2.0);
    list.set(l5::kAtomOffset, l5::kHeaderLength);
    list.set(l5::kAtomLength, l5::atom::kLength);
    for (int k = 0; k < 9; ++k) list.set(l5::kView[k], vorient.m[static_cast<size_t>(k)]);
    list.set(l5::kViewOffset, l5::kView.word - 1);
    list.set(l5::kConstantThree, 3.0);
    const float sc = recyclingScale();
    // A recycling scale outside the open range 0 to 100 is not used; the list then gets scale -1
    // and B 3.
    const bool fromRecycling = sc > 0.0f && sc < 100.0f;
    double scale = -1.0, b = 3.0;
    if (fromRecycling) {
        // The recycling's S relates the amplitudes on the absolute scale,
        // sqrt(K) Fo, to |Fc|; list 6 holds Fo itself, so the refinement's
        // scale (Fo = k Fc) is S / sqrt(K).
        float k7 = 0.0f, b7 = rflrun.bover;
        normalizedScaleAndB(k7, b7);
        // For example S = 3 and K = 4 give a scale of 1.5.
        scale = k7 > 0.0f ? sc / std::sqrt(static_cast<double>(k7)) : sc;
        b = b7;
    }
    list.set(l5::kScale, scale);
    list.set(l5::kOverallB, b);
    return 0;
}

namespace {

// Serial number of an atom label of the form symbol(number).
int labelSerial(const std::string& lab) {
    // "C(12)" gives 12 and "C( 7)" gives 7. A label without a bracket, with a non-digit inside or
    // with more than four digits gives 0. If the closing bracket is missing, the rest of the label
    // is taken.
    size_t open = lab.find('(');
    if (open == std::string::npos) return 0;
    size_t close = lab.find(')', open + 1);
    std::string digits = lab.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    digits.erase(0, digits.find_first_not_of(' '));
    digits.erase(digits.find_last_not_of(' ') + 1);
    if (digits.empty() || digits.size() > 4) return 0;
    for (char c : digits)
        if (!std::isdigit(static_cast<unsigned char>(c))) return 0;
    return std::atoi(digits.c_str());
}

}  // namespace

int mkl5() {
    // newl5 leaves the next-free index where it was, so the header it wrote stands at i and the
    // atoms are added behind it.
    if (newl5() != 0) return -1;
    int i = lstctl.lsqnxt;
    namespace at = l5::atom;
    const int width = l5::bonds::kEntryLength;
    int npk = std::clamp(pktab.npk, 0, kMaxPeaks);
    // An upper bound that counts every peak as an atom, plus the bond count word and the bonds.
    long long need = static_cast<long long>(i) + l5::kHeaderLength + static_cast<long long>(at::kLength) * npk + 1 +
                     static_cast<long long>(width) * connls.count;
    if (need > lstctl.lsqlim) {
        failWork(5, need);
        return -1;
    }
    const lists::WordView list = lsqstore.view(i);
    list.clear(l5::atomWord(1), l5::atomWord(npk + 1));
    int natom = 0;
    for (int q = 1; q <= npk; ++q) {
        auto u = static_cast<size_t>(q);
        // The sign is dropped in the peak table itself, so the change outlasts this call.
        pktab.code[u] = std::abs(pktab.code[u]);
        if (pktab.code[u] == 0) continue;
        // The hundreds of the code give the species: 302 is species 3. A code from 1 to 99 has no
        // species, yet it still takes an atom number and leaves a zeroed record, so later atoms
        // keep their numbers.
        ++natom;
        int sp = pktab.code[u] / 100;
        if (sp == 0) continue;
        const lists::WordView r = list.at(l5::atomWord(natom));
        // A species number beyond the cell content gets a blank symbol.
        std::string sym = sp <= celcon.nsp ? celcon.sym[static_cast<size_t>(sp)] : std::string("  ");
        r.set(at::kSymbol, sym.substr(0, 2));
        r.set(at::kSerial, labelSerial(pklab.lab[u]));
        r.set(at::kX, pktab.x[u]);
        r.set(at::kY, pktab.y[u]);
        r.set(at::kZ, pktab.z[u]);
        r.set(at::kB, pktab.b[u]);
        r.set(at::kOccupancy, pktab.occ[u]);
        r.set(at::kHeight, pktab.height[u]);
        // The label is padded to eight characters and split two to a word, so "C(12)" begins with
        // "C(" and "12"; lowa2 then lower-cases the words.
        std::string lab = pklab.lab[u].substr(0, 8);
        lab.resize(8, ' ');
        for (int k = 0; k < at::kLabel.count; ++k) r.set(at::kLabel[k], lab.substr(static_cast<size_t>(2 * k), 2));
        lowa2(lsqstore.w, lists::storeIndex(i, l5::atomWord(natom) + at::kLabel.word - 1), at::kLabel.count);
    }
    list.set(l5::kAtomCount, natom);
    int len = l5::atomWord(natom + 1) - 1;
    int c = connls.count;
    if (c >= 1 && c <= 9998) {
        bool ok = true;
        for (int k = 1; k <= c && ok; ++k) {
            const auto& e = connls.e[static_cast<size_t>(k)];
            // Bond entries must already be atom numbers; a negative sign is allowed. One entry
            // beyond the last atom drops the whole table, and the list then ends with its last
            // atom, which lsql5 reads as having no bonds.
            ok = std::abs(e[0]) <= natom && std::abs(e[1]) <= natom;
        }
        if (ok) {
            const lists::WordView b = list.at(len + 1);
            b.set(l5::bonds::kCount, c);
            for (int k = 1; k <= c; ++k)
                for (int j = 0; j < width; ++j)
                    b.set(l5::bonds::entry(k, j), connls.e[static_cast<size_t>(k)][static_cast<size_t>(j)]);
            len += 1 + width * c;
            list.set(l5::kBondFlag, 1.0);
        }
    }
    return lsqsto(5, len);
}

int makeAtomListFromPeaks(bool emptyAllowed) {
    // Without list 15 the peak and bond tables are used as they stand in memory.
    if (listPresent(15)) {
        int n = 0, p = 1, bonds = 0;
        if (getl15(n, p, bonds) != 0) return -1;
        setPeakCount(n);
        if (bonds != 1) setBondCount(0);
    }
    // Atom number of every table entry in list 5 (0 for a plain peak), as
    // mkl5 counts them.
    const int npk = std::clamp(pktab.npk, 0, kMaxPeaks);
    std::vector<int> atomOf(static_cast<size_t>(npk) + 1, 0);
    int natom = 0;
    // Codes 600, 0, 800 give atom numbers 1, 0, 2. The test must match the one in mkl5, or the
    // bonds would point at the wrong atoms.
    for (int q = 1; q <= npk; ++q)
        if (pktab.code[static_cast<size_t>(q)] != 0) atomOf[static_cast<size_t>(q)] = ++natom;
    if (natom == 0 && !emptyAllowed) {
        reportError("no atoms among the peaks: the atomic parameters (list 5) cannot be made");
        return -1;
    }
    // The bonds of the table in atom numbers, the sign (an image across a
    // cell edge) kept.
    const int count = std::clamp(connls.count, 0, Connectivity::kMaxBonds);
    // A copy is needed because connls is rewritten in place for mkl5 and restored afterwards.
    const std::vector<std::array<int, 3>> tableBonds(connls.e.begin() + 1, connls.e.begin() + 1 + count);
    auto renumber = [&](int entry) {
        const int q = std::abs(entry);
        const int a = q >= 1 && q <= npk ? atomOf[static_cast<size_t>(q)] : 0;
        // With the codes 600, 0, 800, entry -3 becomes -2.
        return entry < 0 ? -a : a;
    };
    int kept = 0;
    for (const auto& b : tableBonds) {
        const int a1 = renumber(b[0]), a2 = renumber(b[1]);
        if (a1 == 0 || a2 == 0) continue;
        connls.e[static_cast<size_t>(++kept)] = {a1, a2, b[2]};
    }
    connls.count = kept;
    const int mark = lstctl.lsqnxt;
    const int st = mkl5();
    setWorkStoreNext(mark);
    // The connectivity list keeps the table's numbering for the peak table.
    connls.count = count;
    for (int k = 0; k < count; ++k) connls.e[static_cast<size_t>(k) + 1] = tableBonds[static_cast<size_t>(k)];
    if (st != 0) return -1;
    dskfls();
    return 0;
}

// ---------------------------------------------------------------- helpers

double s2refl(int h, int k, int l) {
    int p = lstdsc.s2;
    auto c = [&](int j) { return static_cast<double>(lsqstore(p + j).r()); };
    // The coefficients stand in the order hh, hk, hl, kk, kl, ll. Each cross term is added once,
    // so any factor of 2 must already be in its coefficient.
    return c(0) * h * h + c(1) * h * k + c(2) * h * l + c(3) * k * k + c(4) * k * l + c(5) * l * l;
}

void clrsel() {
    // Works on the atoms described by lstdsc, so lsql5 has to run first; with no atoms it does
    // nothing.
    for (int k = 0; k < lstdsc.natom; ++k)
        lsqstore.view(lstdsc.atrec + k * lstdsc.atlen).word(l5::atom::kSelected.word) = Word{};
}

// The mask removes the sign bit, so a selection stored as a negative number counts, and a negative
// zero does not.
int issel(int r) { return (lsqstore.view(r).word(l5::atom::kSelected.word).bits & 0x7fffffffu) != 0 ? 1 : 0; }

// The index counts from 1. Only the first two characters of a word carry text; the other two are
// set to blanks, so "CL" becomes "cl" followed by two blanks.
void lowa2(std::span<Word> words, int index, int n) {
    for (int k = 0; k < n; ++k) {
        Word& w = words[static_cast<size_t>(index - 1 + k)];
        std::string t = w.text();
        t[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(t[0])));
        t[1] = static_cast<char>(std::tolower(static_cast<unsigned char>(t[1])));
        t[2] = ' ';
        t[3] = ' ';
        w.sett(t);
    }
}

// Leaves the limit as it is, so a limit lowered earlier stays in force; startWorkStore also resets
// that.
void emptyWorkStore() { lstctl.lsqnxt = 1; }
void startWorkStore() {
    lstctl.lsqnxt = 1;
    lstctl.lsqlim = kWorkWords;
}
void setWorkStoreNext(int index) { lstctl.lsqnxt = index; }

}  // namespace zix::lists
