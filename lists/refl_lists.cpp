#include "lists/refl_lists.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "control/runctl.h"
#include "crystal/crysym.h"
#include "lists/liststore.h"
#include "lists/strfile.h"
#include "lists/tlmsg.h"

namespace zix {

ReflRun rflrun;
ReflReaders rflrd;

namespace {

constexpr int kRadix1 = 128;
constexpr int kRadix2 = 16384;
constexpr int kRadix3 = 2097152;

int ival(int i) { return static_cast<int>(store(i).r()); }

// Fetches the header part of list t into the store at index 1 (a missing
// list ends the run there) and returns its directory entry.
void fetchHeader(int t, int& times, int& first, int& last, int& hdrlen, int& length) {
    lstctl.strnxt = lstctl.strbas;
    int f = 0, l = 0;
    lstget(t, times, f, l);
    dirget(t, times, first, last, hdrlen, length);
}

std::string fmtRange(const char* what, int a, int b) {
    char buf[160];
    std::snprintf(buf, sizeof buf, what, a, b);
    return buf;
}

}  // namespace

int hklcode(int n, int h, int k, int l) {
    return n * kRadix3 + (h + 64) * kRadix2 + (k + 64) * kRadix1 + (l + 64);
}

void hkldecode(int code, int& n, int& h, int& k, int& l) {
    n = code / kRadix3;
    int r = code - kRadix3 * n;
    h = r / kRadix2 - 64;
    int r2 = r % kRadix2;
    k = r2 / kRadix1 - 64;
    l = r2 % kRadix1 - 64;
}

const char* phrtxt(int c) {
    switch (c) {
        case 1: return "   any   ";
        case 3: return "  30,210 ";
        case 4: return "  45,225 ";
        case 5: return "  60,240 ";
        case 7: return "  90,270 ";
        case 9: return " 120,300 ";
        case 10: return " 135,315 ";
        case 11: return " 150,330 ";
        case 13: return "   0,180 ";
        default: return "         ";
    }
}

// ---------------------------------------------------------------- list 6

void opnl6(int rewind, int& count) {
    RecReader& r = rflrd.l6;
    if (rewind != 0) {
        r.next = r.first + r.hdrlen;
        return;
    }
    int times = 0, length = 0;
    fetchHeader(6, times, r.first, r.last, r.hdrlen, length);
    r.reclen = ival(7);
    r.count = ival(8);
    count = r.count;
    rflrun.hmax = ival(11);
    rflrun.kmax = ival(12);
    rflrun.lmax = ival(13);
    r.next = r.first + r.hdrlen;
    r.slot = r.hdrlen + 1;
    int work = ival(6);
    if (r.reclen < 1 || work < 0 || r.slot + r.reclen + work > lstctl.strlim) {
        tlfatal(fmtRange("reflection list 6 has a bad record length (%d) or work area (%d)", r.reclen, work));
    }
    lstctl.strnxt = r.slot + r.reclen + work;
}

int rdl6(std::span<Word> record, int& flag) {
    RecReader& r = rflrd.l6;
    // A list without its end record must not be read past its space.
    if (r.reclen < 1 || r.next + r.reclen - 1 > r.last) return -1;
    dskrd(r.next, store.from(r.slot), r.reclen);
    r.next += r.reclen;
    int code = store(r.slot).i();
    if (code == kEndRecord || code == -kEndRecord) return -1;
    int n = 0, h = 0, k = 0, l = 0;
    hkldecode(code, n, h, k, l);
    flag = n - 1;
    for (Word& w : record.first(12)) w = Word{};
    record[0].seti(h);
    record[1].seti(k);
    record[2].seti(l);
    for (int j = 2; j <= 5 && j <= r.reclen; ++j) record[static_cast<size_t>(j + 1)] = store(r.slot + j - 1);
    return 0;
}

int nxtl6(std::span<Word> record) {
    int flag = 0;
    while (rdl6(record, flag) == 0) {
        if (flag == 0) return 0;
    }
    return -1;
}

// ---------------------------------------------------------------- list 7

void newl7(int n, int p25, int p26) {
    if (n < 0) {
        tlfail("normalized reflections: " + std::to_string(n) + " records cannot be stored");
        return;
    }
    lstctl.strnxt = lstctl.strbas;
    lsthdr(7);
    for (int i = 6; i <= 30; ++i) store(i) = Word{};
    store(6).setr(7.0);
    store(7).setr(6.0);
    store(8).setr(n);
    store(10).setr(30.0);
    store(11).setr(rflrun.hmax);
    store(12).setr(rflrun.kmax);
    store(13).setr(rflrun.lmax);
    store(16).setr(rflrun.partial);
    store(17).setr(rflrun.known);
    store(18).setr(rflrun.bover);
    store(19).setr(rflrun.scale);
    store(20).setr(rflrun.nref);
    store(21).setr(rflrun.nzro);
    store(22).setr(crysym.snorm);
    store(23).setr(crysym.snext);
    store(24).setr(rflrun.runflag);
    store(25).setr(p25);
    store(26).seti(p26);
    store(27).setr(rflrun.weakf);
    store(28).seti(rflrun.sigflag);
    store(29).seti(runctl.radiation);
    store(30).seti(rflrun.projection);
    int times = 0, first = 0, last = 0, hdrlen = 0, length = 0;
    lstall(6 * n + 36, 7, times, first, last, hdrlen, length);
    store(3).setr(times);
    dskwrt(first, store.from(1), 30);
    dirput(7, times, first, last, 30, length);
    dskfls();
}

void opnl7(int& count, int& nref, int& nzro, int& p25, int& p26) {
    RecReader& r = rflrd.l7;
    int times = 0, length = 0;
    fetchHeader(7, times, r.first, r.last, r.hdrlen, length);
    count = ival(8);
    nref = ival(20);
    nzro = ival(21);
    p25 = ival(25);
    p26 = store(26).i();
    rflrun.hmax = ival(11);
    rflrun.kmax = ival(12);
    rflrun.lmax = ival(13);
    rflrun.partial = store(16).r();
    rflrun.known = store(17).r();
    rflrun.bover = store(18).r();
    rflrun.scale = store(19).r();
    rflrun.nref = nref;
    rflrun.nzro = nzro;
    crysym.snorm = store(22).r();
    crysym.snext = store(23).r();
    rflrun.runflag = store(24).r();
    rflrun.weakf = store(27).r();
    rflrun.sigflag = store(28).i();
    runctl.radiation = store(29).i();
    rflrun.projection = store(30).i();
    r.count = count;
    r.reclen = 6;
    r.hdrlen = 30;
    r.next = r.first + 30;
    r.wradr = r.first + 30;
    r.slot = 31;
    lstctl.strnxt = lstctl.strbas + 30 + 6 + 7;
}

int wrl7(std::span<const Word> record) {
    RecReader& r = rflrd.l7;
    if (r.wradr + 5 > r.last) {
        tlfail(fmtRange("normalized reflections: no room for record %d of list 7 (%d reserved)",
                        (r.wradr - r.first - 30) / 6 + 1, r.count));
        return -1;
    }
    for (int j = 0; j < 6; ++j) store(r.slot + j) = record[static_cast<size_t>(j)];
    dskwrt(r.wradr, store.from(r.slot), 6);
    r.wradr += 6;
    return 0;
}

int nxtl7(std::span<Word> record) {
    RecReader& r = rflrd.l7;
    if (r.next + 5 > r.last) return -1;
    dskrd(r.next, store.from(r.slot), 6);
    r.next += 6;
    int n = 0, h = 0, k = 0, l = 0;
    hkldecode(store(r.slot).i(), n, h, k, l);
    record[0].seti(h);
    record[1].seti(k);
    record[2].seti(l);
    record[3] = store(r.slot + 1);
    record[4] = store(r.slot + 2);
    int uv = store(r.slot + 3).i();
    record[5].setr((uv / 32768) * 0.001);
    record[6].setr((uv % 32768) * 0.001);
    record[7] = store(r.slot + 4);
    record[8] = store(r.slot + 5);
    return 0;
}

void updl7(int v) {
    int times = 0, first = 0, last = 0, hdrlen = 0, length = 0;
    fetchHeader(7, times, first, last, hdrlen, length);
    if (v == -1) {
        store(27).setr(rflrun.weakf);
        store(28).seti(rflrun.sigflag);
    } else {
        store(26).seti(v);
    }
    dskwrt(first, store.from(1), 30);
    dskfls();
}

// ---------------------------------------------------------------- list 19

void putl19(std::span<const int> values, Word a, Word b) {
    lstctl.strnxt = lstctl.strbas;
    lsthdr(19);
    store(6) = a;
    store(7) = b;
    for (int j = 0; j < 12; ++j) store(8 + j).setr(values[static_cast<size_t>(j)]);
    store(20).setr(0.0);
    lststo(19, 20);
}

bool getl19(std::span<int> values, Word& a, Word& b) {
    int times = 0, first = 0, last = 0, hdrlen = 0, length = 0;
    dirget(19, times, first, last, hdrlen, length);
    if (first <= 0) return false;
    fetchHeader(19, times, first, last, hdrlen, length);
    a = store(6);
    b = store(7);
    for (int j = 0; j < 12; ++j) values[static_cast<size_t>(j)] = ival(8 + j);
    return true;
}

// ---------------------------------------------------------------- relationship lists

bool invdim(int t, int& w, int& s) {
    switch (t) {
        case 8: case 10: case 11: case 12: case 24: case 27: w = 3; s = 3; return true;
        case 9: w = 2; s = 3; return true;
        case 20: case 21: w = 3; s = 7; return true;
        case 26: w = 1; s = 1; return true;
        default: return false;
    }
}

void putinv(int& status, int t, int n, int c1, int c2, int c3, int c4, std::span<const Word> items) {
    int w = 0, s = 0;
    if (!invdim(t, w, s)) tlfatal(badtype(t));
    bool withItems = status >= 0;
    if (n < 0 || (withItems && n > 0 && static_cast<long long>(n - 1) * s + w > static_cast<long long>(items.size()))) {
        tlfail(fmtRange("relationship list %d: %d items do not fit the given array", t, n));
        status = -1;
        return;
    }
    lstctl.strnxt = lstctl.strbas;
    lsthdr(t);
    for (int i = 6; i <= 19; ++i) store(i) = Word{};
    store(6).setr(w);
    store(7).setr(s);
    store(8).setr(19.0);
    store(9).setr(n);
    store(10).setr(c1);
    store(11).setr(c2);
    store(12).setr(c3);
    store(13).setr(c4);
    int times = 0, first = 0, last = 0, hdrlen = 0, length = 0;
    lstall((n + 1) * w + 19, t, times, first, last, hdrlen, length);
    store(3).setr(times);
    dskwrt(first, store.from(1), 19);
    if (withItems) {
        for (int i = 0; i < n; ++i)
            dskwrt(first + 19 + i * w, items.subspan(static_cast<size_t>(i) * s, static_cast<size_t>(w)), w);
    }
    dirput(t, times, first, last, 19, length);
    dskfls();
}

int getinv(int flag, int t, int& n, int& c1, int& c2, int& c3, int& c4, std::span<Word> items) {
    int w = 0, s = 0;
    if (!invdim(t, w, s)) tlfatal(badtype(t));
    int times = 0, first = 0, last = 0, hdrlen = 0, length = 0;
    fetchHeader(t, times, first, last, hdrlen, length);
    n = ival(9);
    c1 = ival(10);
    c2 = ival(11);
    c3 = ival(12);
    c4 = ival(13);
    if (flag < 0) return 0;
    if (n < 0 || static_cast<long long>(n + 1) * w + 19 > static_cast<long long>(length) ||
        (n > 0 && static_cast<long long>(n - 1) * s + w > static_cast<long long>(items.size()))) {
        tlfail(fmtRange("relationship list %d: %d items do not fit the given array", t, n));
        return -1;
    }
    for (int i = 0; i < n; ++i)
        dskrd(first + 19 + i * w, items.subspan(static_cast<size_t>(i) * s, static_cast<size_t>(w)), w);
    return 0;
}

// ---------------------------------------------------------------- lists 16 and 17

namespace {

int newset(int t, RecReader& r, int nsets) {
    int m = rflrun.nref;
    long long hl = 2LL * nsets + 15;
    if (nsets < 0 || m < 0 || hl + m + 11 > lstctl.strlim) {
        tlfail(fmtRange("sets of phases: %d sets of %d reflections do not fit the list store", nsets, m));
        return -1;
    }
    lstctl.strnxt = lstctl.strbas;
    lsthdr(t);
    for (int i = 6; i <= static_cast<int>(hl); ++i) store(i) = Word{};
    store(6).setr(11.0);
    store(7).setr(1.0);
    store(8).setr(m);
    store(9).setr(15.0);
    store(10).setr(static_cast<double>(hl));
    store(11).setr(nsets);
    long long total = hl + static_cast<long long>(nsets) * (m + 11);
    if (total > 2000000000LL) {
        tlfail(fmtRange("sets of phases: %d sets of %d reflections are too many", nsets, m));
        return -1;
    }
    int times = 0, first = 0, last = 0, hdrlen = 0, length = 0;
    lstall(static_cast<int>(total), t, times, first, last, hdrlen, length);
    store(3).setr(times);
    dskwrt(first, store.from(1), static_cast<int>(hl));
    std::vector<Word> zeros(static_cast<size_t>(m + 11));
    for (int k = 0; k < nsets; ++k)
        dskwrt(first + static_cast<int>(hl) + k * (m + 11), zeros, m + 11);
    dirput(t, times, first, last, static_cast<int>(hl), length);
    dskfls();
    // The new list is open for writing at once.
    r = RecReader{};
    r.first = first;
    r.last = last;
    r.hdrlen = static_cast<int>(hl);
    r.m = m;
    r.reclen = m + 11;
    r.count = nsets;
    r.nalloc = nsets;
    r.slot = r.hdrlen + 1;
    r.next = first + r.hdrlen;
    return 0;
}

int openset(int t, RecReader& r, std::span<Word> a1, std::span<Word> a2, int& nsets) {
    int times = 0, length = 0;
    fetchHeader(t, times, r.first, r.last, r.hdrlen, length);
    r.m = ival(8);
    r.count = ival(11);
    r.nalloc = (r.hdrlen - 15) / 2;
    r.reclen = r.m + 11;
    r.slot = r.hdrlen + 1;
    if (r.m < 0 || r.count < 0 || r.count > r.nalloc || r.slot + r.reclen > lstctl.strlim) {
        tlfail(fmtRange("sets of phases (list %d) have a damaged header (%d sets)", t, r.count));
        r.count = 0;
        return -1;
    }
    if (static_cast<size_t>(r.count) > a1.size() || static_cast<size_t>(r.count) > a2.size()) {
        tlfail(fmtRange("sets of phases (list %d): %d sets do not fit the given arrays", t, r.count));
        return -1;
    }
    nsets = r.count;
    for (int k = 0; k < r.count; ++k) {
        a1[static_cast<size_t>(k)] = store(16 + k);
        a2[static_cast<size_t>(k)] = store(16 + r.nalloc + k);
    }
    r.next = r.first + r.hdrlen;
    lstctl.strnxt = r.slot + r.reclen;
    return 0;
}

bool setInRange(int t, const RecReader& r, int k, size_t nw, size_t np) {
    if (k < 1 || k > r.nalloc || r.reclen < 11) {
        tlfail(fmtRange("sets of phases (list %d): set %d is not in the list", t, k));
        return false;
    }
    if (nw < static_cast<size_t>(r.m) || np < static_cast<size_t>(r.m)) {
        tlfail(fmtRange("sets of phases (list %d): %d reflections do not fit the given arrays", t, r.m));
        return false;
    }
    return true;
}

int readset(int t, RecReader& r, int k, std::span<Word> fom, std::span<float> weights, std::span<int> phases) {
    if (!setInRange(t, r, k, weights.size(), phases.size())) return -1;
    dskrd(r.first + r.hdrlen + (k - 1) * r.reclen, store.from(r.slot), r.reclen);
    for (int j = 0; j < 11; ++j) fom[static_cast<size_t>(j)] = store(r.slot + j);
    for (int j = 0; j < r.m; ++j) {
        int w = store(r.slot + 11 + j).i();
        int q = w / 512;
        phases[static_cast<size_t>(j)] = w - 512 * q;
        weights[static_cast<size_t>(j)] = static_cast<float>(q * 0.000001);
    }
    return 0;
}

int writeset(int t, RecReader& r, int k, std::span<const Word> fom, std::span<float> weights,
             std::span<const int> phases) {
    if (!setInRange(t, r, k, weights.size(), phases.size())) return -1;
    for (int j = 0; j < 11; ++j) store(r.slot + j) = fom[static_cast<size_t>(j)];
    for (int j = 0; j < r.m; ++j) {
        float& w = weights[static_cast<size_t>(j)];
        if (w > 1.0f) w = 1.0f;
        long q = std::lround(static_cast<double>(w) * 1000000.0);
        store(r.slot + 11 + j).seti(static_cast<int>(q * 512 + phases[static_cast<size_t>(j)]));
    }
    dskwrt(r.first + r.hdrlen + (k - 1) * r.reclen, store.from(r.slot), r.reclen);
    dskfls();
    return 0;
}

int updateset(int t, RecReader& r, std::span<const Word> a1, std::span<const Word> a2, int nsets) {
    int times = 0, first = 0, last = 0, hdrlen = 0, length = 0;
    fetchHeader(t, times, first, last, hdrlen, length);
    int stored = ival(11);
    int nalloc = (hdrlen - 15) / 2;
    int n = std::min(nsets, stored);
    if (n < 0 || n > nalloc || static_cast<size_t>(n) > a1.size() || static_cast<size_t>(n) > a2.size()) {
        tlfail(fmtRange("sets of phases (list %d): %d sets do not fit the list or the given arrays", t, n));
        return -1;
    }
    if (n < stored) store(11).setr(n);
    for (int k = 0; k < n; ++k) {
        store(16 + k) = a1[static_cast<size_t>(k)];
        store(16 + nalloc + k) = a2[static_cast<size_t>(k)];
    }
    dskwrt(first, store.from(1), hdrlen);
    dskfls();
    if (r.first == first) r.count = n;
    return 0;
}

}  // namespace

int newl16(int nsets) { return newset(16, rflrd.l16, nsets); }
int opnl16(std::span<Word> a1, std::span<Word> a2, int& nsets) { return openset(16, rflrd.l16, a1, a2, nsets); }
int rdset(int k, std::span<Word> fom, std::span<float> weights, std::span<int> phases) {
    return readset(16, rflrd.l16, k, fom, weights, phases);
}
int wrset(int k, std::span<const Word> fom, std::span<float> weights, std::span<const int> phases) {
    return writeset(16, rflrd.l16, k, fom, weights, phases);
}
int updl16(std::span<const Word> a1, std::span<const Word> a2, int nsets) {
    return updateset(16, rflrd.l16, a1, a2, nsets);
}
int newl17(int nsets) { return newset(17, rflrd.l17, nsets); }
int opnl17(std::span<Word> a1, std::span<Word> a2, int& nsets) { return openset(17, rflrd.l17, a1, a2, nsets); }
int rdset2(int k, std::span<Word> fom, std::span<float> weights, std::span<int> phases) {
    return readset(17, rflrd.l17, k, fom, weights, phases);
}
int wrset2(int k, std::span<const Word> fom, std::span<float> weights, std::span<const int> phases) {
    return writeset(17, rflrd.l17, k, fom, weights, phases);
}
int updl17(std::span<const Word> a1, std::span<const Word> a2, int nsets) {
    return updateset(17, rflrd.l17, a1, a2, nsets);
}

}  // namespace zix
