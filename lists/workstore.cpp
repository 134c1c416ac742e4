#include "lists/workstore.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "control/blocks.h"
#include "lists/crystal_lists.h"
#include "lists/layout/cell.h"
#include "lists/layout/content.h"
#include "lists/layout/reflections.h"
#include "lists/layout/symmetry.h"
#include "lists/liststore.h"
#include "lists/peak_list.h"
#include "lists/refl_lists.h"
#include "lists/strfile.h"
#include "lists/tlmsg.h"

namespace zix {

namespace l1 = lists::l1;
namespace l2 = lists::l2;
namespace l3 = lists::l3;

WorkStore lsqstore;
LsqCtl lsqctl;
SavedAtoms savatm;

// Starting state of the work store and its control words.
[[maybe_unused]] const bool kResetRegistered = registerBlockReset(BlockOwner::lists, [] {
    lsqstore.w.fill(Word{});
    lsqctl = LsqCtl{};
    savatm = SavedAtoms{};
});

namespace {

void failWork(int t, long long need) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "work store overflow: list %d needs words up to %lld, the work store holds %d", t,
                  need, kWorkWords);
    tlfail(buf);
}

// Reads list t through the list store and appends it at the work store's
// next-free index, checking room for `extra` words behind it. f and l are
// the work-store indices of its first and last word.
bool loadList(int t, long long extra, int& times, int& f, int& l) {
    int count = 0;
    lstrd(t, times, lstctl.strbas, count);
    count = std::abs(count);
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

int wi(int i) { return static_cast<int>(lsqstore(i).r()); }

// Copies the whole list t, loaded at work-store index f with `len` words,
// to the next-free index, changes its type word to `to` and stores it.
int storeCopy(int f, int len, int to) {
    if (f < 1 || len < 5) {
        tlfail("no loaded list to copy as list " + std::to_string(to));
        return -1;
    }
    int at = lstctl.lsqnxt;
    if (at != f) {
        if (static_cast<long long>(at) + len - 1 > lstctl.lsqlim) {
            failWork(to, static_cast<long long>(at) + len - 1);
            return -1;
        }
        std::copy_n(lsqstore.w.begin() + (f - 1), len, lsqstore.w.begin() + (at - 1));
    }
    lsqstore(at + 1).setr(to);
    return lsqsto(to, len);
}

// Reads list `from` and stores it as list `to` (type word changed).
int restoreCopy(int from, int to) {
    int times = 0, f = 0, l = 0;
    int save = lstctl.lsqnxt;
    if (!loadList(from, 0, times, f, l)) return -1;
    lsqstore(f + 1).setr(to);
    int st = lsqsto(to, l - f + 1);
    lstctl.lsqnxt = save;
    return st;
}

// Width of the bond entries behind the atom records: 3 words (atom, atom,
// code) unless a code other than 0 or 1 shows that the entries are pairs.
int conwid(int base, int c) {
    for (int k = 0; k < c; ++k) {
        int code = lsqstore(base + 3 * k + 3).i();
        if (code != 0 && code != 1) return 2;
    }
    return 3;
}

}  // namespace

// ---------------------------------------------------------------- loaders

int lsql1() {
    int times = 0, f = 0, l = 0;
    if (!loadList(1, l1::derived::kLength, times, f, l)) return -1;
    l1derive(lsqstore.w, f, l);
    lstctl.lsqnxt = l + l1::derived::kLength + 1;
    lstreg(1, times, f, l + l1::derived::kLength);
    return 0;
}

int lsql2() {
    int times = 0, f = 0, l = 0;
    int save = lstctl.lsqnxt;
    if (!loadList(2, 0, times, f, l)) return -1;
    const lists::WordView list = lsqstore.view(f);
    int code = list.count(l2::kLattice), w7 = list.count(l2::kCentric), n = list.count(l2::kOperatorCount);
    int nn = w7 * n;
    if (n < 1 || w7 < 1 || nn > 48 || l2::listLength(n, nn) > l - f + 1) {
        tlfail("symmetry: list 2 is damaged");
        lstctl.lsqnxt = save;
        return -1;
    }
    if (static_cast<long long>(l) + 10LL * n > lstctl.lsqlim) {
        failWork(2, static_cast<long long>(l) + 10LL * n);
        return -1;
    }
    lsqctl.nops = lsqctl.nops2 = n;
    lsqctl.family = list.count(l2::kFamily);
    lsqctl.opfirst = lsqctl.opfirst2 = lists::storeIndex(f, l2::kFirstOperator);
    lsqctl.opend = lsqctl.opend2 = lists::storeIndex(f, l2::tailWord(n));
    lsqctl.oplen = l2::op::kLength;
    lsqctl.c10 = 10;
    lsqctl.c3 = 3;
    lsqctl.pastlist = l + 1;
    lsqctl.centw = w7 - 1;
    lsqctl.latcode = code;
    lsqctl.latmul = code <= 4 ? code : 2;
    lsqctl.totmul = static_cast<float>(lsqctl.latmul * w7);
    lsqctl.semcnt = list.count(l2::kSeminvCount);
    lsqctl.word12 = list.count(l2::kMirrorWord);
    int sym = lsqctl.opend;
    lsqctl.semblk = lists::storeIndex(sym, l2::tail::kSeminvBlock.word);
    lsqctl.semtxt = lists::storeIndex(sym, l2::tail::kSeminvText.word);
    lsqctl.modblk = lists::storeIndex(sym, l2::tail::kModuli.word);
    lsqctl.modblk2 = lists::storeIndex(sym, l2::tail::kModuliMore.word);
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
    if (s < 0 || len < l3::sp::kLength || off < l3::kHeaderLength || f + off + s * len - 1 > l) {
        tlfail("cell content: list 3 is damaged");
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
    int off = wi(f + 8), len = wi(f + 9), n = wi(f + 10);
    if (off < 36 || len < 38 || n < 0 || f + off + n * len - 1 > l) {
        tlfail("atomic parameters: list 5 is damaged");
        lstctl.lsqnxt = save;
        return -1;
    }
    lstdsc.atrec = lstdsc.atcur = f + off;
    lstdsc.atlen = len;
    lstdsc.natom = n;
    lstdsc.ovr = f + 27;
    lstdsc.mat = f + 16;
    lstdsc.l5w6 = wi(f + 5);
    lstdsc.l5w7 = wi(f + 6);
    lstdsc.l5w8 = wi(f + 7);
    for (int i = 0; i < 9; ++i) vorient.m[static_cast<size_t>(i)] = lsqstore(f + 16 + i).r();
    for (int k = 0; k < n; ++k) {
        int r = f + off + k * len;
        lowa2(lsqstore.w, r, 1);
        lowa2(lsqstore.w, r + 13, 4);
    }
    int base = f + off + n * len;  // the bond count, when there is one
    int c = base <= l ? lsqstore(base).i() : 0;
    int end = base;                // last word of the list as loaded
    if (lsqstore(f + 11).r() == 1.0f && c >= 1 && base + 2 * c <= l) {
        int w = conwid(base, std::min(c, (l - base) / 3));
        if (w == 2) {
            // Pairs: spread them to (atom, atom, 0) from the back.
            if (static_cast<long long>(base) + 3LL * c > lstctl.lsqlim) {
                failWork(5, static_cast<long long>(base) + 3LL * c);
                lstctl.lsqnxt = save;
                return -1;
            }
            for (int k = c - 1; k >= 0; --k) {
                Word a = lsqstore(base + 2 * k + 1), b = lsqstore(base + 2 * k + 2);
                lsqstore(base + 3 * k + 1) = a;
                lsqstore(base + 3 * k + 2) = b;
                lsqstore(base + 3 * k + 3) = Word::ofInt(0);
            }
        } else if (base + 3 * c > l) {
            tlfail("atomic parameters: the bond table of list 5 is cut short");
            lstctl.lsqnxt = save;
            return -1;
        }
        lsqstore(f + 14).setr(3.0);
        end = base + 3 * c;
    } else {
        lsqstore(f + 11).setr(0.0);
        connls.count = 0;
        if (base > lstctl.lsqlim) {
            failWork(5, base);
            lstctl.lsqnxt = save;
            return -1;
        }
        lsqstore(base) = Word::ofInt(0);
    }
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
int loadWithControl(int t, std::array<int, N>& words, int& first, int& len) {
    int times = 0, f = 0, l = 0;
    if (!loadList(t, 0, times, f, l)) return -1;
    for (size_t i = 0; i < N; ++i)
        words[i] = f + 5 + static_cast<int>(i) <= l ? wi(f + 5 + static_cast<int>(i)) : 0;
    first = f;
    len = l - f + 1;
    lstctl.lsqnxt = l + 1;
    lstreg(t, times, f, l);
    return 0;
}

}  // namespace

int lsql12() { return loadWithControl(12, lsqctl.l12, lstdsc.l12first, lstdsc.l12len); }
int lsql22() {
    int f = 0, len = 0;
    return loadWithControl(22, lsqctl.l22, f, len);
}
int lsql35() {
    int f = 0, len = 0;
    return loadWithControl(35, savatm.w, f, len);
}
int lsql36() {
    int f = 0, len = 0;
    return loadWithControl(36, lsqctl.l36, f, len);
}

int sav35() { return storeCopy(lstdsc.l5first, lstdsc.l5len, 35); }
int rst35() { return restoreCopy(35, 5); }
int sav36() { return storeCopy(lstdsc.l12first, lstdsc.l12len, 36); }
int rst36() { return restoreCopy(36, 12); }

// ---------------------------------------------------------------- storing

void lsqhdr(int t) {
    int i = lstctl.lsqnxt;
    lsqstore(i).setr(11111.0);
    lsqstore(i + 1).setr(t);
    lsqstore(i + 2).setr(1.0);
    lsqstore(i + 3).setr(0.0);
    lsqstore(i + 4).setr(-1.0);
}

int lsqsto(int t, int n) {
    if (t > 0 && (n < 5 || n > kStoreWords)) {
        char buf[160];
        std::snprintf(buf, sizeof buf, "list %d of %d words cannot pass through the list store of %d words", t, n,
                      kStoreWords);
        tlfail(buf);
        return -1;
    }
    int at = lstctl.lsqnxt;
    int save = lstctl.strnxt;
    lstctl.strnxt = lstctl.strbas;
    if (t > 0)
        for (int i = 0; i < n; ++i) store(lstctl.strbas + i) = lsqstore(at + i);
    lststo(t, n);
    if (t > 0) lsqstore(at + 2) = store(lstctl.strbas + 2);
    lstctl.strnxt = save;
    return 0;
}

// ---------------------------------------------------------------- list 4

int putl4(int scheme, int p, std::span<const float> values) {
    if (p > 0 && scheme != 5 && scheme != 6 && scheme != 9 && scheme != 10) {
        if (static_cast<size_t>(p) > values.size() || 7 + p > kStoreWords) {
            tlfail("weighting scheme: " + std::to_string(p) + " parameters were not given");
            return -1;
        }
        int i = lstctl.lsqnxt;
        if (static_cast<long long>(i) + 6 + p > lstctl.lsqlim) {
            failWork(4, static_cast<long long>(i) + 6 + p);
            return -1;
        }
        lsqhdr(4);
        lsqstore(i + 5).setr(scheme);
        lsqstore(i + 6).setr(p);
        for (int k = 0; k < p; ++k) lsqstore(i + 7 + k).setr(values[static_cast<size_t>(k)]);
        return lsqsto(4, 7 + p);
    }
    return defl4(scheme, 0);
}

int defl4(int scheme, int keep) {
    double fmin = 10000.0, fmax = -10000.0, pmin = 10000.0, pmax = -10000.0;
    if (scheme != 4 && scheme != 5 && scheme != 6 && scheme != 9 && scheme != 10) {
        int count = 0;
        opnl6(0, count);
        std::array<Word, lists::l6::read::kLength> r;
        const lists::WordView got(r);
        while (nxtl6(r) == 0) {
            double fo = got.get(lists::l6::read::kFo), fc = got.get(lists::l6::read::kFc);
            double pp = (fo + 2.0 * fc) / 3.0;
            fmin = std::min(fmin, fo);
            fmax = std::max(fmax, fo);
            pmin = std::min(pmin, pp);
            pmax = std::max(pmax, pp);
        }
    }
    int i = lstctl.lsqnxt;
    if (static_cast<long long>(i) + 10 > lstctl.lsqlim) {
        failWork(4, static_cast<long long>(i) + 10);
        return -1;
    }
    lsqhdr(4);
    for (int k = 5; k < 11; ++k) lsqstore(i + k) = Word{};
    std::vector<double> par;
    int s = scheme;
    switch (scheme) {
        case 2: par = {2.0 * fmin, 1.0, 2.0 / fmax}; break;
        case 3: case 4: case 6: par = {1.0}; break;
        case 5: case 9: case 10: break;
        case 7: par = {fmax, fmin}; break;
        case 8: par = {4.0 * fmin}; break;
        case 11: par = {1.0, 2.0 * fmin, 1.0, 2.0 / fmax}; break;
        case 12: par = {2.0 * pmin, 2.0 / pmax}; break;
        default: par = {4.0 * fmin}; s = 1; break;
    }
    lsqstore(i + 5).setr(s);
    lsqstore(i + 6).setr(static_cast<double>(par.size()));
    for (size_t k = 0; k < par.size(); ++k) lsqstore(i + 7 + static_cast<int>(k)).setr(par[k]);
    if (keep == 1) return 0;
    return lsqsto(4, 11);
}

// ---------------------------------------------------------------- list 5

int newl5() {
    int i = lstctl.lsqnxt;
    if (i < 1 || static_cast<long long>(i) + 36 > lstctl.lsqlim) {
        failWork(5, static_cast<long long>(i) + 36);
        return -1;
    }
    lsqhdr(5);
    lsqstore(i + 4).setr(1.0);
    for (int w = 11; w <= 37; ++w) lsqstore(i + w - 1) = Word{};
    lsqstore(i + 5).setr(27.0);
    lsqstore(i + 6).setr(1.0);
    lsqstore(i + 7).setr(2.0);
    lsqstore(i + 8).setr(36.0);
    lsqstore(i + 9).setr(38.0);
    for (int k = 0; k < 9; ++k) lsqstore(i + 16 + k).setr(vorient.m[static_cast<size_t>(k)]);
    lsqstore(i + 25).setr(16.0);
    lsqstore(i + 26).setr(3.0);
    int sc = pkrun.recyc[2];
    bool fromRecycling = sc > 0 && sc < 100;
    lsqstore(i + 27).setr(fromRecycling ? static_cast<double>(sc) : -1.0);
    lsqstore(i + 28).setr(fromRecycling ? static_cast<double>(rflrun.bover) : 3.0);
    return 0;
}

namespace {

// Serial number of an atom label of the form symbol(number).
int labelSerial(const std::string& lab) {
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
    if (newl5() != 0) return -1;
    int i = lstctl.lsqnxt;
    int npk = std::clamp(pktab.npk, 0, kMaxPeaks);
    long long need = static_cast<long long>(i) + 36 + 38LL * npk + 1 + 3LL * connls.count;
    if (need > lstctl.lsqlim) {
        failWork(5, need);
        return -1;
    }
    for (int w = i + 36; w <= i + 36 + 38 * npk; ++w) lsqstore(w) = Word{};
    int natom = 0;
    for (int q = 1; q <= npk; ++q) {
        auto u = static_cast<size_t>(q);
        pktab.code[u] = std::abs(pktab.code[u]);
        if (pktab.code[u] == 0) continue;
        ++natom;
        int sp = pktab.code[u] / 100;
        if (sp == 0) continue;
        int r = i + 36 + (natom - 1) * 38;
        std::string sym = sp <= celcon.nsp ? celcon.sym[static_cast<size_t>(sp)] : std::string("  ");
        lsqstore(r).sett(sym.substr(0, 2));
        lsqstore(r + 1).setr(labelSerial(pklab.lab[u]));
        lsqstore(r + 2).setr(pktab.x[u]);
        lsqstore(r + 3).setr(pktab.y[u]);
        lsqstore(r + 4).setr(pktab.z[u]);
        lsqstore(r + 5).setr(pktab.b[u]);
        lsqstore(r + 11).setr(pktab.occ[u]);
        lsqstore(r + 33).setr(pktab.height[u]);
        std::string lab = pklab.lab[u].substr(0, 8);
        lab.resize(8, ' ');
        for (int k = 0; k < 4; ++k) lsqstore(r + 13 + k).sett(lab.substr(static_cast<size_t>(2 * k), 2));
        lowa2(lsqstore.w, r + 13, 4);
    }
    lsqstore(i + 10).setr(natom);
    int len = 36 + 38 * natom;
    int c = connls.count;
    if (c >= 1 && c <= 9998) {
        bool ok = true;
        for (int k = 1; k <= c && ok; ++k) {
            const auto& e = connls.e[static_cast<size_t>(k)];
            ok = std::abs(e[0]) <= natom && std::abs(e[1]) <= natom;
        }
        if (ok) {
            int b = i + len;
            lsqstore(b).seti(c);
            for (int k = 1; k <= c; ++k)
                for (int j = 0; j < 3; ++j)
                    lsqstore(b + 3 * (k - 1) + 1 + j).seti(connls.e[static_cast<size_t>(k)][static_cast<size_t>(j)]);
            len += 1 + 3 * c;
            lsqstore(i + 11).setr(1.0);
        }
    }
    return lsqsto(5, len);
}

// ---------------------------------------------------------------- helpers

double s2refl(int h, int k, int l) {
    int p = lstdsc.s2;
    auto c = [&](int j) { return static_cast<double>(lsqstore(p + j).r()); };
    return c(0) * h * h + c(1) * h * k + c(2) * h * l + c(3) * k * k + c(4) * k * l + c(5) * l * l;
}

void clrsel() {
    for (int k = 0; k < lstdsc.natom; ++k) lsqstore(lstdsc.atrec + k * lstdsc.atlen + 30) = Word{};
}

int issel(int r) { return (lsqstore(r + 30).bits & 0x7fffffffu) != 0 ? 1 : 0; }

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

}  // namespace zix
