/*
 * Keeps the peak table, its labels, the bonds and the view matrix in core, and moves them to and
 * from stored list 15. Setters fill the shared tables; putl15 builds the list in the store from
 * them and getl15 checks a fetched list before spreading it back. The entry count travels through
 * the arguments, as neither routine reads or sets pktab.npk. List 30 is read into a second table,
 * and the save and restore calls copy whole lists through the store without touching the tables.
 */
#include "lists/peak_list.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "control/blocks.h"
#include "control/runctl.h"
#include "control/section.h"
#include "lists/crystal_lists.h"
#include "lists/layout/list_header.h"
#include "lists/layout/peaks.h"
#include "lists/liststore.h"
#include "lists/strfile.h"
#include "platform/format.h"

using zix::control::BlockOwner;
using zix::control::padded;
using zix::control::registerBlock;
using zix::control::reportError;
using zix::control::runctl;
using zix::control::setLastResidual;
using zix::platform::formatText;
using zix::platform::Word;

namespace zix::lists {

PeakTable pktab;
PeakLabels pklab;
PeakTable pksav;
PeakLabels pksavl;
PeakRun pkrun;
ViewMatrix vorient;
Connectivity connls;

// Starting state of the peak table, its saved copy, the view and the bonds.
[[maybe_unused]] const bool kResetsRegistered = registerBlock<pktab>(BlockOwner::lists) &&
                                                 registerBlock<pklab>(BlockOwner::lists) &&
                                                 registerBlock<pksav>(BlockOwner::lists) &&
                                                 registerBlock<pksavl>(BlockOwner::lists) &&
                                                 registerBlock<pkrun>(BlockOwner::lists) &&
                                                 registerBlock<vorient>(BlockOwner::lists) &&
                                                 registerBlock<connls>(BlockOwner::lists);



// An entry outside 0..500 throws std::out_of_range here and in the setters just below, whereas
// setPeakEntry ignores it.
void setPeakSite(int a, float x, float y, float z) {
    const size_t i = static_cast<size_t>(a);
    pktab.x.at(i) = x;
    pktab.y.at(i) = y;
    pktab.z.at(i) = z;
}

void setPeakOccupancy(int a, float occ) { pktab.occ.at(static_cast<size_t>(a)) = occ; }

void setPeakHeight(int a, float height) { pktab.height.at(static_cast<size_t>(a)) = height; }

void setPeakCode(int a, int code) { pktab.code.at(static_cast<size_t>(a)) = code; }

void setPeakCount(int n) { pktab.npk = n; }

void setBondCount(int n) { connls.count = n; }

void setBond(int k, int atom1, int atom2, int code) { connls.e.at(static_cast<size_t>(k)) = {atom1, atom2, code}; }


namespace {

constexpr int kHdr = l15::kHeaderLength;
constexpr int kRec = l15::peak::kLength;

// The list at the store's base index.
lists::WordView fetched() { return store.view(lstctl.strbas); }

void failCount(const char* what, int n, int limit) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "peak list: %s %d exceeds the limit of %d", what, n, limit);
    reportError(buf);
}

// Fills `tab`/`labs` from position p with the n records of the list fetched
// at store index 1.
void fillTable(PeakTable& tab, PeakLabels& labs, int n, int p) {
    // Offset and record length come from the list itself, so records longer than the current
    // layout are still stepped through correctly.
    const lists::WordView list = fetched();
    int off = list.count(l15::kRecordOffset);
    int rl = list.count(l15::kRecordLength);
    namespace pk = l15::peak;
    for (int j = 0; j < n; ++j) {
        int q = p + j;
        const lists::WordView r = list.at(l15::recordWord(off, rl, j + 1));
        int sp = r.get(pk::kSpecies);
        int sec = r.get(pk::kSecondary);
        int code = 100 * sp + sec;
        // Restores the sign that marks an atom without secondary code: species 3 with 0 gives
        // -300, species 3 with 12 gives 312, and species 0 stays unsigned.
        if (sec == 0 && sp > 0) code = -code;
        auto u = static_cast<size_t>(q);
        tab.code[u] = code;
        tab.x[u] = r.get(pk::kX);
        tab.y[u] = r.get(pk::kY);
        tab.z[u] = r.get(pk::kZ);
        tab.height[u] = r.get(pk::kHeight);
        tab.occ[u] = r.get(pk::kOccupancy);
        tab.b[u] = r.get(pk::kB);
        labs.lab[u] = r.get(pk::kLabel[0]) + r.get(pk::kLabel[1]);
    }
}

// Checks the record part of a fetched list 15/30 against the table from p.
bool recordsFit(int n, int p, int last) {
    const lists::WordView list = fetched();
    int off = list.count(l15::kRecordOffset);
    int rl = list.count(l15::kRecordLength);
    // The last entry filled is p + n - 1: 500 records fit from p = 1, but from p = 2 they would
    // end at 501 and are refused.
    if (n < 0 || p + n - 1 > kMaxPeaks) {
        failCount("the last entry filled,", p + n - 1, kMaxPeaks);
        return false;
    }
    // Guards the reads in fillTable: records shorter than the layout, or running past the last
    // fetched word, would yield words of something else.
    if (off < kHdr - 1 || rl < kRec || off + n * rl > last) {
        failCount("the record area of", off + n * rl, last);
        return false;
    }
    return true;
}

void copyList(int from, int to) {
    const FetchedList got = fetchList(from);
    // The whole store is written below, so words behind the fetched list are zeroed to keep
    // remains of earlier lists out of the copy.
    for (int i = got.last + 1; i <= kStoreWords; ++i) store(i) = Word{};
    // The fetched header still carries the source type and must name the target before it is
    // stored.
    got.view().set(lists::head::kType, to);
    lststo(to, kStoreWords);
}

}  // namespace

std::string mklabel(int n, int k) {
    std::string sym = "Q ";
    // A species outside the cell content, or one without a symbol, keeps "Q ". The added blank
    // guarantees a second character for one-letter symbols, which sym[1] relies on.
    if (k >= 1 && k <= CellContent::kMaxSpecies && !celcon.sym[static_cast<size_t>(k)].empty())
        sym = (celcon.sym[static_cast<size_t>(k)] + " ").substr(0, 2);
    std::string work(1, static_cast<char>(std::toupper(static_cast<unsigned char>(sym[0]))));
    if (sym[1] != ' ') {
        if (n > 999)
            work[0] = 'X';
        else
            work += sym[1];
    }
    // The number is formatted four wide, so 5 gives "Q(   5)"; the loop below drops the blanks and
    // the label becomes "Q(5)", filled up to 8 characters.
    work += "(" + formatText("(i4)", {n}) + ")";
    std::string label;
    for (char c : work)
        if (c != ' ') label += c;
    label.resize(8, ' ');
    return label;
}

// The range is clamped to 1..500, and an empty one does nothing. Dividing by 100 drops the
// secondary code and abs the atom mark, so -300 and 312 both give species 3.
void lblpeak(int first, int last) {
    for (int i = std::max(first, 1); i <= std::min(last, kMaxPeaks); ++i)
        pklab.lab[static_cast<size_t>(i)] = mklabel(i, std::abs(pktab.code[static_cast<size_t>(i)] / 100));
}

namespace {
// Index 0 is accepted because setPeakB uses element 0 for the overall B.
bool inTable(int i) { return i >= 0 && i <= kMaxPeaks; }
}  // namespace

void setPeakEntry(int i, float x, float y, float z, float height, float occupancy, int code) {
    if (!inTable(i)) return;
    const auto u = static_cast<size_t>(i);
    pktab.x[u] = x;
    pktab.y[u] = y;
    pktab.z[u] = z;
    pktab.height[u] = height;
    pktab.occ[u] = occupancy;
    pktab.code[u] = code;
}

void setPeakB(int i, float b) {
    if (inTable(i)) pktab.b[static_cast<size_t>(i)] = b;
}

void setPeakLabel(int i, const std::string& label) {
    if (inTable(i)) pklab.lab[static_cast<size_t>(i)] = label;
}

void setPeakSetChoice(int setch) { pkrun.setch = setch; }

void setPeakGrid(const std::array<int, 3>& grid) { pkrun.grid = grid; }

void setRecyclingStateWord(int k, int value) {
    if (k >= 0 && k < 2) pkrun.recyc[static_cast<size_t>(k)] = value;
}

void setRecyclingScale(float scale) { pkrun.scale = scale; }

// Infinite, NaN and negative values also come back as 0, so a caller needs to test for 0 alone.
float recyclingScale() { return std::isnormal(pkrun.scale) && pkrun.scale > 0.0f ? pkrun.scale : 0.0f; }

// Any first element of 100 or more means unset, so the other eight keep their old values.
void unsetViewOrientation() { vorient.m[0] = 101.0f; }

void setViewOrientation(const std::array<float, 9>& m) { vorient.m = m; }

// Both capacity checks come before the store is touched, so a refused call leaves the stored list
// as it was.
int putl15(int n, int bonds) {
    if (n < 0 || n > kMaxPeaks) {
        failCount("the number of peaks", n, kMaxPeaks);
        return -1;
    }
    int nb = bonds == 1 ? connls.count : 0;
    // The room needed is the header, n records, one word for the bond count and three words per
    // bond; the count word is reckoned even when no bonds are written.
    if (nb < 0 || nb > Connectivity::kMaxBonds || kHdr + kRec * n + 1 + 3 * nb > kStoreWords) {
        failCount("the number of bonds", nb, (kStoreWords - kHdr - kRec * n - 1) / 3);
        return -1;
    }
    // lsthdr writes at the next-free index while fetched() views the base, so the two must
    // coincide before the list is built.
    lstctl.strnxt = lstctl.strbas;
    lsthdr(15);
    const lists::WordView list = fetched();
    // Everything after the header is cleared because the full store is written; unset words would
    // otherwise hold data of earlier lists.
    list.clear(lists::head::kLength + 1, kStoreWords);
    list.set(l15::kRecordOffset, kHdr);
    list.set(l15::kRecordLength, kRec);
    list.set(l15::kCount, n);
    list.set(l15::kPhaseSet, pkrun.setch);
    list.set(l15::kBondFlag, bonds == 1 ? 1.0 : 0.0);
    list.set(l15::kLastR, runctl.lastr);
    list.set(l15::kRecycleA, pkrun.recyc[0]);
    list.set(l15::kRecycleB, pkrun.recyc[1]);
    list.set(l15::kOverallB, pktab.b[0]);
    list.set(l15::kScale, pkrun.scale);
    for (int i = 0; i < 3; ++i) list.set(l15::kGrid[i], pkrun.grid[static_cast<size_t>(i)]);
    for (int i = 0; i < 9; ++i) list.set(l15::kView[i], vorient.m[static_cast<size_t>(i)]);
    namespace pk = l15::peak;
    for (int i = 1; i <= n; ++i) {
        auto u = static_cast<size_t>(i);
        const lists::WordView r = list.at(l15::recordWord(i));
        int c = pktab.code[u];
        int sec = 0;
        // A negative code is stored with secondary 0: -300 gives species 3 and 0, while 312 gives
        // 3 and 12. The sign itself is not stored; fillTable derives it again.
        if (c < 0) {
            c = std::abs(c);
        } else {
            sec = c % 100;
        }
        // The label is split into two four-character words, and substr(4, 4) throws on a text
        // shorter than four, hence the padding first.
        std::string lab = padded(pklab.lab[u], 8);
        r.set(pk::kSpecies, c / 100);
        r.set(pk::kSerial, i);
        r.set(pk::kSecondary, sec);
        r.set(pk::kX, pktab.x[u]);
        r.set(pk::kY, pktab.y[u]);
        r.set(pk::kZ, pktab.z[u]);
        r.set(pk::kHeight, pktab.height[u]);
        r.set(pk::kOccupancy, pktab.occ[u]);
        r.set(pk::kB, pktab.b[u]);
        r.set(pk::kLabel[0], lab.substr(0, 4));
        r.set(pk::kLabel[1], lab.substr(4, 4));
    }
    if (bonds == 1) {
        // The bond table starts right behind record n, where getl15 looks for it, with its count
        // ahead of the entries.
        const lists::WordView b = list.at(l15::recordWord(n + 1));
        b.set(l15::bonds::kCount, nb);
        for (int k = 1; k <= nb; ++k)
            for (int j = 0; j < 3; ++j) b.set(l15::bonds::entry(k, j), connls.e[static_cast<size_t>(k)][static_cast<size_t>(j)]);
    }
    lststo(15, kStoreWords);
    return 0;
}

int getl15(int& n, int& p, int& bonds) {
    // An unusable start entry becomes 1, and the caller sees the change because p is a reference.
    if (p < 1 || p > kMaxPeaks) p = 1;
    const FetchedList got = fetchList(15);
    const int l = got.last;
    const lists::WordView list = fetched();
    int cnt = list.count(l15::kCount);
    int flag = list.count(l15::kBondFlag);
    if (!recordsFit(cnt, p, l)) return -1;
    int rl = list.count(l15::kRecordLength);
    int bpos = l15::recordWord(list.count(l15::kRecordOffset), rl, cnt + 1);
    int nb = 0;
    if (flag == 1) {
        // A table that would start beyond the list is given the count -1, so the next test rejects
        // it without reading there.
        nb = bpos <= l ? list.at(bpos).get(l15::bonds::kCount) : -1;
        if (nb < 0 || nb > Connectivity::kMaxBonds || bpos + l15::bonds::kEntryLength * nb > l) {
            failCount("the bond table of", nb, Connectivity::kMaxBonds);
            return -1;
        }
    }
    // From here on nothing can be refused; the arguments and shared tables are changed only after
    // all checks, so a failure leaves them intact apart from p.
    n = cnt;
    bonds = flag;
    pkrun.setch = list.count(l15::kPhaseSet);
    setLastResidual(list.get(l15::kLastR));
    pkrun.recyc[0] = list.get(l15::kRecycleA);
    pkrun.recyc[1] = list.get(l15::kRecycleB);
    // Set separately because fillTable starts at p, which is at least 1, and so does not reach
    // element 0.
    pktab.b[0] = list.get(l15::kOverallB);
    pkrun.scale = list.get(l15::kScale);
    for (int i = 0; i < 3; ++i) pkrun.grid[static_cast<size_t>(i)] = list.get(l15::kGrid[i]);
    for (int i = 0; i < 9; ++i) vorient.m[static_cast<size_t>(i)] = list.get(l15::kView[i]);
    fillTable(pktab, pklab, cnt, p);
    // Without the flag the bonds in core stay as they were, so a caller must look at the returned
    // flag before using them.
    if (flag == 1) {
        const lists::WordView b = list.at(bpos);
        connls.count = nb;
        for (int k = 1; k <= nb; ++k)
            for (int j = 0; j < 3; ++j) connls.e[static_cast<size_t>(k)][static_cast<size_t>(j)] = b.get(l15::bonds::entry(k, j));
    }
    return 0;
}

// Fills just the second table and its labels. Run words, view matrix and bonds in core keep their
// values; the bond flag is returned, but the bond table is not read.
int getl30(int& n, int& p, int& set, int& bonds) {
    if (p < 1 || p > kMaxPeaks) p = 1;
    const FetchedList got = fetchList(30);
    const lists::WordView list = fetched();
    int cnt = list.count(l15::kCount);
    if (!recordsFit(cnt, p, got.last)) return -1;
    n = cnt;
    set = list.count(l15::kPhaseSet);
    bonds = list.count(l15::kBondFlag);
    fillTable(pksav, pksavl, cnt, p);
    return 0;
}

// Like the other three copies it overwrites the store, releasing any list fetched before. The
// result is 0 whenever it returns, since a missing source ends the run in fetchList.
int sav15() {
    copyList(15, 30);
    return 0;
}
// Changes the stored list alone; the peak table shows the restored peaks after a following getl15.
int rst15() {
    copyList(30, 15);
    return 0;
}
int sav32() {
    copyList(15, 32);
    return 0;
}
int rst32() {
    copyList(32, 15);
    return 0;
}

}  // namespace zix::lists
