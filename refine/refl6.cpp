// Lists 6 and 18: see refl6.h.
#include "refine/refl6.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "crystal/crysym.h"
#include "crystal/spacegroup.h"
#include "lists/crystal_lists.h"
#include "lists/layout/content.h"
#include "lists/liststore.h"
#include "lists/refl_lists.h"
#include "lists/strfile.h"
#include "lists/workstore.h"
#include "platform/format.h"
#include "control/runctl.h"

namespace zix {

// Keeps reflection list 6 on disk and derives the limits in list 18 from it, with one shared
// cursor for reading and writing. lsql6 or newl6 sets up the work-store areas and addresses;
// getref or nxtref unpacks a record, putref packs one, and endl6 closes the list with its marker
// and count. Separate read and write addresses let records be rewritten in place behind the
// reader. mkl6 runs the whole chain: it copies list 7, flags weak reflections, sorts with srtl6
// and ends with mkl18, which scans the finished list.
ReflCursor rflcur;

namespace {

constexpr int kHdr = 65;
constexpr int kEnd6 = -11111;

// Words count from 1, so hw(1) is the store word at rflcur.hdr itself; wr does the same for
// rflcur.rec. Both need layout to have run.
Word& hw(int w) { return lsqstore(rflcur.hdr + w - 1); }
Word& wr(int w) { return lsqstore(rflcur.rec + w - 1); }

void writeHeader() {
    int times = 0, first = 0, last = 0, hdrlen = 0, length = 0;
    dirget(6, times, first, last, hdrlen, length);
    dskwrt(first, lsqstore.from(rflcur.hdr), kHdr);
}

// The work-store areas of the reader behind the header.
void layout(int at) {
    // The areas follow each other: 65 header words, 5 packed record words and 7 unpacked ones.
    // From at = 1 they begin at 1, 66 and 71, and the next free word is 78.
    rflcur.hdr = at;
    rflcur.buf = at + kHdr;
    rflcur.rec = rflcur.buf + 5;
    lstctl.lsqnxt = rflcur.rec + 7;
}

}  // namespace

void lsql6() {
    int times = 0, first = 0, last = 0, hdrlen = 0, length = 0;
    dirget(6, times, first, last, hdrlen, length);
    layout(lstctl.lsqnxt);
    if (first <= 0) {
        // No list: the reader stands at an end.
        rflcur.count = 0;
        // The zero read address makes getref return -1 at once.
        rflcur.firstrec = rflcur.rdadr = rflcur.wradr = 0;
        return;
    }
    const int n = hdrlen > 0 ? hdrlen : kHdr;
    dskrd(first, lsqstore.from(rflcur.hdr), n);
    rflcur.hdrlen = static_cast<int>(hw(10).r());
    if (rflcur.hdrlen <= 0) rflcur.hdrlen = n;
    rflcur.filelen = static_cast<int>(hw(7).r());
    rflcur.worklen = static_cast<int>(hw(6).r());
    rflcur.count = static_cast<int>(hw(8).r());
    rflcur.used = static_cast<int>(hw(9).r());
    rflcur.form = hw(5).r();
    rflcur.firstrec = first + rflcur.hdrlen;
    rflcur.rdadr = rflcur.wradr = rflcur.firstrec;
    rflcur.written = 0;
}

// Returns 0 with a reflection and -1 at the end. The end does not move the read address, so a
// further call gives -1 again.
int getref(int& flag) {
    if (rflcur.rdadr <= 0) return -1;
    dskrd(rflcur.rdadr, lsqstore.from(rflcur.buf), 5);
    const int code = lsqstore(rflcur.buf).i();
    if (code == kEnd6 || code == kEndRecord) return -1;
    rflcur.rdadr += rflcur.filelen;
    int n = 0, h = 0, k = 0, l = 0;
    hkldecode(code, n, h, k, l);
    // The packed code holds flag + 1: 1 is a used reflection, 2 a flagged one. putref adds the 1
    // back.
    flag = n - 1;
    wr(1).setr(h);
    wr(2).setr(k);
    wr(3).setr(l);
    for (int j = 2; j <= 5; ++j) wr(j + 2) = lsqstore(rflcur.buf + j - 1);
    return 0;
}

// Skipped records still move the write address, so it stays on the record just returned. If record
// 1 is put back and record 2 is flagged, record 3 goes back to its own place. This holds only
// while the caller puts back every record it gets.
int nxtref(int& flag) {
    while (getref(flag) == 0) {
        if (flag == 0) return 0;
        rflcur.wradr += rflcur.filelen;
    }
    return -1;
}

// flag comes back one higher than it was given, so callers count it or pass a copy.
void putref(int& flag) {
    flag += 1;
    const int h = static_cast<int>(std::lround(wr(1).r()));
    const int k = static_cast<int>(std::lround(wr(2).r()));
    const int l = static_cast<int>(std::lround(wr(3).r()));
    lsqstore(rflcur.buf).seti(hklcode(flag, h, k, l));
    for (int j = 2; j <= 5; ++j) lsqstore(rflcur.buf + j - 1) = wr(j + 2);
    dskwrt(rflcur.wradr, lsqstore.from(rflcur.buf), 5);
    rflcur.wradr += rflcur.filelen;
    ++rflcur.written;
}

void endl6() {
    lsqstore(rflcur.buf).seti(kEnd6);
    dskwrt(rflcur.wradr, lsqstore.from(rflcur.buf), 5);
    // Worked out from the write address, so flagged and skipped records count too: 15 words past
    // firstrec at 5 a record give 3.
    rflcur.count = (rflcur.wradr - rflcur.firstrec) / rflcur.filelen;
    hw(8).setr(rflcur.count);
    writeHeader();
    dskfls();
}

// The used count is rflcur.count less flagged, so endl6 must have set the final count first. With
// ia at 0 or below, the index limits and sort axes in the header stay as they are.
void updl6(double cutoff, int flagged, const int maxhkl[3], const int minhkl[3], int ia, int ib, const int rng[3]) {
    int times = 0, first = 0, last = 0, hdrlen = 0, length = 0;
    dirget(6, times, first, last, hdrlen, length);
    dskrd(first, lsqstore.from(rflcur.hdr), kHdr);
    hw(24).setr(cutoff);
    hw(25).setr(flagged);
    hw(9).setr(rflcur.count - flagged);
    if (ia > 0) {
        for (int i = 0; i < 3; ++i) {
            hw(11 + i).setr(maxhkl[i]);
            hw(30 + i).setr(rng[i]);
            hw(33 + i).setr(minhkl[i]);
        }
        hw(14).setr(ia);
        hw(15).setr(ib);
    }
    writeHeader();
    dskfls();
}

void newl6(int count) {
    layout(lstctl.lsqnxt);
    for (int w = 1; w <= kHdr; ++w) hw(w) = Word{};
    hw(1).setr(11111.0);
    hw(2).setr(6.0);
    hw(4).setr(0.0);
    hw(5).setr(-1.0);
    hw(6).setr(7.0);
    hw(7).setr(5.0);
    hw(8).setr(count);
    hw(9).setr(count);
    hw(10).setr(kHdr);
    int times = 0, first = 0, last = 0, hdrlen = 0, length = 0;
    // The 70 covers 65 header words and a 5-word end record. Allocation comes before the header is
    // written because it supplies both the address and the times value for word 3.
    lstall(5 * count + 70, 6, times, first, last, hdrlen, length);
    hw(3).setr(times);
    dskwrt(first, lsqstore.from(rflcur.hdr), kHdr);
    dirput(6, times, first, last, kHdr, length);
    rflcur.filelen = 5;
    rflcur.worklen = 7;
    rflcur.hdrlen = kHdr;
    rflcur.form = -1.0f;
    rflcur.count = count;
    rflcur.firstrec = first + kHdr;
    rflcur.rdadr = rflcur.wradr = rflcur.firstrec;
    rflcur.written = 0;
}

// Raises cells to the largest absolute index among the equivalents, carrying the maxima from call
// to call. Cyclic permutations of (1, 2, 7) bring all three to 7. Without symmetry operations the
// identity is used.
void hklmax(int h, int k, int l, int cells[3]) {
    const int hv[3] = {h, k, l};
    const int nops = std::max(crysym.nsym, 1);
    for (int j = 0; j < nops; ++j)
        for (int c = 0; c < 3; ++c) {
            int v = 0;
            for (int r = 0; r < 3; ++r) v += hv[r] * (crysym.nsym > 0 ? crysym.rot[j][r][c] : (r == c));
            cells[c] = std::max(cells[c], std::abs(v));
        }
}

void mkl6() {
    lstctl.lsqnxt = 1;
    int count = 0, nref = 0, nzro = 0, p25 = 0, p26 = 0;
    opnl7(count, nref, nzro, p25, p26);
    struct Rec {
        int h, k, l;
        float fo, sig;
    };
    // Collected first because newl6 needs the number of records and the sort axes need the full
    // index ranges.
    std::vector<Rec> recs;
    recs.reserve(static_cast<size_t>(std::max(count, 0)));
    int mn[3] = {1000, 1000, 1000}, mx[3] = {-1000, -1000, -1000};
    std::array<Word, 9> r7{};
    for (int i = 0; i < count; ++i) {
        if (nxtl7(r7) != 0) break;
        Rec r{r7[0].i(), r7[1].i(), r7[2].i(), r7[4].r(), rflrun.sigflag != 0 ? r7[8].r() : 0.0f};
        const int v[3] = {r.h, r.k, r.l};
        for (int c = 0; c < 3; ++c) {
            mn[c] = std::min(mn[c], v[c]);
            mx[c] = std::max(mx[c], v[c]);
        }
        recs.push_back(r);
    }
    const int n = static_cast<int>(recs.size());
    int rng[3];
    for (int c = 0; c < 3; ++c) rng[c] = n > 0 ? mx[c] - mn[c] + 1 : 0;
    int ia = 1, ib = 1;
    for (int c = 2; c <= 3; ++c) {
        // ia gets the axis with the smallest range and ib the largest: ranges 21, 11, 31 give 2
        // and 3. Strict comparisons keep the lower axis on a tie, so ia equals ib only when all
        // three ranges are equal.
        if (rng[c - 1] < rng[ia - 1]) ia = c;
        if (rng[c - 1] > rng[ib - 1]) ib = c;
    }
    if (ia == ib) {
        ia = 1;
        ib = 3;
    }
    newl6(n);
    int flagged = 0;
    for (const Rec& r : recs) {
        wr(1).setr(r.h);
        wr(2).setr(r.k);
        wr(3).setr(r.l);
        wr(4).setr(r.fo);
        wr(5).setr(r.sig);
        wr(6).setr(0.0);
        wr(7).setr(0.0);
        // Not used: F below three sigma; an added unobserved reflection
        // (sigma -1) carries no measurement at all.
        int flag = (static_cast<double>(r.fo) - 3.0 * r.sig < 0.0 || r.sig < 0.0f) ? 1 : 0;
        flagged += flag;
        putref(flag);
    }
    endl6();
    int amax[3];
    for (int c = 0; c < 3; ++c) amax[c] = std::max(std::abs(mn[c]), std::abs(mx[c]));
    // Otherwise an empty list would record the start values of 1000 as its limits.
    if (n == 0)
        for (int c = 0; c < 3; ++c) amax[c] = mn[c] = 0;
    updl6(3.0, flagged, amax, mn, ia, ib, rng);
    int cell = 0;
    srtl6(ia, ib, cell);
    dskfls();
    mkl18();
}

// Sorts in place by reading every record into memory before the first is written back. With ia at
// 0 or below the axes come from header words 14 and 15; unusable axes leave the list as it was.
void srtl6(int ia, int ib, int& cell) {
    lstctl.lsqnxt = 1;
    lsql6();
    if (ia <= 0) {
        ia = static_cast<int>(hw(14).r());
        ib = static_cast<int>(hw(15).r());
        if (ia == ib) {
            ia = 1;
            ib = 3;
        }
    }
    if (ia < 1 || ia > 3 || ib < 1 || ib > 3 || ia == ib) {
        cell = 0;
        return;
    }
    // The axis numbers add up to 6, so axes 2 and 3 leave 1.
    const int ic = 6 - ia - ib;
    struct Entry {
        int a, key;
        std::array<Word, 4> w;
        int flag;
    };
    std::vector<Entry> e;
    e.reserve(static_cast<size_t>(rflcur.count));
    int flag = 0;
    while (getref(flag) == 0) {
        const int v[3] = {static_cast<int>(std::lround(wr(1).r())), static_cast<int>(std::lround(wr(2).r())),
                          static_cast<int>(std::lround(wr(3).r()))};
        // Packs two indices into one sortable number: 3 and -2 give 67 * 128 + 62 = 8638, and the
        // division and remainder below recover 67 and 62. This needs the ic index within -64 to 63
        // and the ib index at -64 or above.
        Entry x{v[ia - 1], (v[ib - 1] + 64) * 128 + (v[ic - 1] + 64), {wr(4), wr(5), wr(6), wr(7)}, flag};
        e.push_back(x);
    }
    // Buckets in increasing a, entries by key; every reflection keeps its
    // flag, so that the records and the header's used count agree.
    std::stable_sort(e.begin(), e.end(), [](const Entry& p, const Entry& q) {
        return p.a != q.a ? p.a < q.a : p.key < q.key;
    });
    rflcur.rdadr = rflcur.wradr = rflcur.firstrec;
    for (const Entry& x : e) {
        int v[3];
        v[ia - 1] = x.a;
        v[ib - 1] = x.key / 128 - 64;
        v[ic - 1] = x.key % 128 - 64;
        for (int c = 0; c < 3; ++c) wr(1 + c).setr(v[c]);
        for (int j = 0; j < 4; ++j) wr(4 + j) = x.w[static_cast<size_t>(j)];
        int f = x.flag;
        putref(f);
    }
    endl6();
    cell = 0;
}

void mkl18() {
    getl1();
    // A copy, so the values left by getl1 hold whatever the later loads do to fouprm.
    const std::array<double, 6> s2c = fouprm.s2c;
    getl2();
    double lambda = 0.0;
    lambda = fetchList(3).view().get(lists::l3::kWavelength);
    lstctl.lsqnxt = 1;
    lsql6();
    double mn[9], mx[9];
    for (int c = 0; c < 9; ++c) {
        mn[c] = 10000.0;
        mx[c] = -10000.0;
    }
    int cells[3] = {0, 0, 0};
    int flag = 0;
    while (getref(flag) == 0) {
        const int h = static_cast<int>(std::lround(wr(1).r()));
        const int k = static_cast<int>(std::lround(wr(2).r()));
        const int l = static_cast<int>(std::lround(wr(3).r()));
        hklmax(h, k, l, cells);
        const double fo = wr(4).r(), fc = wr(6).r();
        const double s = sthl(s2c.data(), h, k, l);
        const double s2 = crysym.ssq;
        double row[9];
        row[0] = h;
        row[1] = k;
        row[2] = l;
        row[3] = fo;
        row[4] = s2;
        row[5] = fc;
        // The thresholds keep near-zero values out of the divisions. mkl6 stores word 6 as 0, so
        // on a new list this ratio and the next are 0.
        row[6] = fc > 0.001 ? fo / fc : 0.0;
        row[7] = fc > 0.001 && fo > 0.001 ? std::fabs(fo - fc) / fo : 0.0;
        // Two theta in degrees: lambda 1.5 with s = 1/3 gives asin(0.5) = 30, so 60. The test on
        // lambda * s keeps asin within its domain; a failed test gives 0, which still enters the
        // limits.
        row[8] = lambda > 0.2 && lambda < 2.5 && lambda * s <= 1.0 ? 2.0 * std::asin(lambda * s) * 180.0 / std::acos(-1.0)
                                                                   : 0.0;
        for (int c = 0; c < 9; ++c) {
            mn[c] = std::min(mn[c], row[c]);
            mx[c] = std::max(mx[c], row[c]);
        }
    }
    // Widens positive limits by 0.1 percent, so 10 to 100 becomes 9.99 to 100.1. The indices and
    // two theta keep their exact limits.
    for (int c : {3, 4, 5, 6, 7}) {
        mn[c] *= 0.999;
        mx[c] *= 1.001;
    }
    lstctl.strnxt = lstctl.strbas;
    const int i = lstctl.strnxt;
    lsthdr(18);
    auto w = [&](int n) -> Word& { return store(i + n - 1); };
    w(6).setr(11.0);
    w(7).setr(9.0);
    w(8).setr(4.0);
    w(9).setr(60.0);
    w(10).setr(0.0);
    w(11).setr(6.0);
    // Four words for each quantity, the minimum twice and then the maximum twice: c = 3 fills
    // words 24 to 27, and c = 8 ends at 47, just before the -1 words.
    for (int c = 0; c < 9; ++c) {
        w(12 + 4 * c).setr(mn[c]);
        w(13 + 4 * c).setr(mn[c]);
        w(14 + 4 * c).setr(mx[c]);
        w(15 + 4 * c).setr(mx[c]);
    }
    for (int n = 48; n <= 56; ++n) w(n).setr(-1.0);
    // Stored as integers among real words, so they must be read back as integers.
    for (int c = 0; c < 3; ++c) w(57 + c).seti(cells[c]);
    w(60).setr(0.0);
    lststo(18, 60);
}

}  // namespace zix
