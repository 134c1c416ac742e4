#include "lists/peak_list.h"

#include <cstdio>
#include <cstdlib>

#include "control/blocks.h"
#include "control/runctl.h"
#include "lists/liststore.h"
#include "lists/strfile.h"
#include "lists/tlmsg.h"

namespace zix {

PeakTable pktab;
PeakLabels pklab;
PeakTable pksav;
PeakLabels pksavl;
PeakRun pkrun;
ViewMatrix vorient;
Connectivity connls;

// Starting state of the peak table, its saved copy, the view and the bonds.
[[maybe_unused]] const bool kResetRegistered = registerBlockReset(BlockOwner::lists, [] {
    pktab = PeakTable{};
    pklab = PeakLabels{};
    pksav = PeakTable{};
    pksavl = PeakLabels{};
    pkrun = PeakRun{};
    vorient = ViewMatrix{};
    connls = Connectivity{};
});
void (*viewsetHook)() = nullptr;

namespace {

constexpr int kHdr = 30;
constexpr int kRec = 11;

void failCount(const char* what, int n, int limit) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "peak list: %s %d exceeds the limit of %d", what, n, limit);
    tlfail(buf);
}

std::string label8(const std::string& s) {
    std::string l = s.substr(0, 8);
    l.resize(8, ' ');
    return l;
}

// Fills `tab`/`labs` from position p with the n records of the list fetched
// at store index 1.
void fillTable(PeakTable& tab, PeakLabels& labs, int n, int p) {
    int off = static_cast<int>(store(6).r());
    int rl = static_cast<int>(store(7).r());
    for (int j = 0; j < n; ++j) {
        int q = p + j;
        int r = off + 1 + j * rl;  // word 1 of record j
        int sp = store(r).i();
        int sec = store(r + 2).i();
        int code = 100 * sp + sec;
        if (sec == 0 && sp > 0) code = -code;
        auto u = static_cast<size_t>(q);
        tab.code[u] = code;
        tab.x[u] = store(r + 3).r();
        tab.y[u] = store(r + 4).r();
        tab.z[u] = store(r + 5).r();
        tab.height[u] = store(r + 6).r();
        tab.occ[u] = store(r + 7).r();
        tab.b[u] = store(r + 8).r();
        labs.lab[u] = store(r + 9).text() + store(r + 10).text();
    }
}

// Checks the record part of a fetched list 15/30 against the table from p.
bool recordsFit(int n, int p, int last) {
    int off = static_cast<int>(store(6).r());
    int rl = static_cast<int>(store(7).r());
    if (n < 0 || p + n - 1 > kMaxPeaks) {
        failCount("the last entry filled,", p + n - 1, kMaxPeaks);
        return false;
    }
    if (off < kHdr - 1 || rl < kRec || off + n * rl > last) {
        failCount("the record area of", off + n * rl, last);
        return false;
    }
    return true;
}

void copyList(int from, int to) {
    lstctl.strnxt = lstctl.strbas;
    int times = 0, f = 0, l = 0;
    lstget(from, times, f, l);
    for (int i = l + 1; i <= kStoreWords; ++i) store(i) = Word{};
    store(2).setr(to);
    lststo(to, kStoreWords);
}

}  // namespace

int putl15(int n, int bonds) {
    if (n < 0 || n > kMaxPeaks) {
        failCount("the number of peaks", n, kMaxPeaks);
        return -1;
    }
    int nb = bonds == 1 ? connls.count : 0;
    if (nb < 0 || nb > Connectivity::kMaxBonds || kHdr + kRec * n + 1 + 3 * nb > kStoreWords) {
        failCount("the number of bonds", nb, (kStoreWords - kHdr - kRec * n - 1) / 3);
        return -1;
    }
    lstctl.strnxt = lstctl.strbas;
    lsthdr(15);
    for (int i = 6; i <= kStoreWords; ++i) store(i) = Word{};
    store(6).setr(kHdr);
    store(7).setr(kRec);
    store(8).setr(n);
    store(9).setr(pkrun.setch);
    store(10).setr(bonds == 1 ? 1.0 : 0.0);
    store(11).setr(runctl.lastr);
    store(12).seti(pkrun.recyc[0]);
    store(13).seti(pkrun.recyc[1]);
    store(14).setr(pktab.b[0]);
    store(15).seti(pkrun.recyc[2]);
    for (int i = 0; i < 3; ++i) store(16 + i).seti(pkrun.grid[static_cast<size_t>(i)]);
    for (int i = 0; i < 9; ++i) store(19 + i).setr(vorient.m[static_cast<size_t>(i)]);
    for (int i = 1; i <= n; ++i) {
        auto u = static_cast<size_t>(i);
        int r = kHdr + 1 + (i - 1) * kRec;
        int c = pktab.code[u];
        int sec = 0;
        if (c < 0) {
            c = std::abs(c);
        } else {
            sec = c % 100;
        }
        std::string lab = label8(pklab.lab[u]);
        store(r).seti(c / 100);
        store(r + 1).seti(i);
        store(r + 2).seti(sec);
        store(r + 3).setr(pktab.x[u]);
        store(r + 4).setr(pktab.y[u]);
        store(r + 5).setr(pktab.z[u]);
        store(r + 6).setr(pktab.height[u]);
        store(r + 7).setr(pktab.occ[u]);
        store(r + 8).setr(pktab.b[u]);
        store(r + 9).sett(lab.substr(0, 4));
        store(r + 10).sett(lab.substr(4, 4));
    }
    if (bonds == 1) {
        int r = kHdr + 1 + n * kRec;
        store(r).seti(nb);
        for (int k = 1; k <= nb; ++k)
            for (int j = 0; j < 3; ++j) store(r + 3 * (k - 1) + 1 + j).seti(connls.e[static_cast<size_t>(k)][static_cast<size_t>(j)]);
    }
    lststo(15, kStoreWords);
    return 0;
}

int getl15(int& n, int& p, int& bonds) {
    if (p < 1 || p > kMaxPeaks) p = 1;
    lstctl.strnxt = lstctl.strbas;
    int times = 0, f = 0, l = 0;
    lstget(15, times, f, l);
    int cnt = static_cast<int>(store(8).r());
    int flag = static_cast<int>(store(10).r());
    if (!recordsFit(cnt, p, l)) return -1;
    int rl = static_cast<int>(store(7).r());
    int bpos = static_cast<int>(store(6).r()) + 1 + cnt * rl;
    int nb = 0;
    if (flag == 1) {
        nb = bpos <= l ? store(bpos).i() : -1;
        if (nb < 0 || nb > Connectivity::kMaxBonds || bpos + 3 * nb > l) {
            failCount("the bond table of", nb, Connectivity::kMaxBonds);
            return -1;
        }
    }
    n = cnt;
    bonds = flag;
    pkrun.setch = static_cast<int>(store(9).r());
    runctl.lastr = store(11).r();
    pkrun.recyc[0] = store(12).i();
    pkrun.recyc[1] = store(13).i();
    pktab.b[0] = store(14).r();
    pkrun.recyc[2] = store(15).i();
    for (int i = 0; i < 3; ++i) pkrun.grid[static_cast<size_t>(i)] = store(16 + i).i();
    for (int i = 0; i < 9; ++i) vorient.m[static_cast<size_t>(i)] = store(19 + i).r();
    fillTable(pktab, pklab, cnt, p);
    if (flag == 1) {
        connls.count = nb;
        for (int k = 1; k <= nb; ++k)
            for (int j = 0; j < 3; ++j) connls.e[static_cast<size_t>(k)][static_cast<size_t>(j)] = store(bpos + 3 * (k - 1) + 1 + j).i();
        if (viewsetHook) viewsetHook();
    }
    return 0;
}

int getl30(int& n, int& p, int& set, int& bonds) {
    if (p < 1 || p > kMaxPeaks) p = 1;
    lstctl.strnxt = lstctl.strbas;
    int times = 0, f = 0, l = 0;
    lstget(30, times, f, l);
    int cnt = static_cast<int>(store(8).r());
    if (!recordsFit(cnt, p, l)) return -1;
    n = cnt;
    set = static_cast<int>(store(9).r());
    bonds = static_cast<int>(store(10).r());
    fillTable(pksav, pksavl, cnt, p);
    return 0;
}

int sav15() {
    copyList(15, 30);
    return 0;
}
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

}  // namespace zix
