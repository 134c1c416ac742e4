// Lists 6 and 18: see refl6.h.
#include "crystal/refl6.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "control/blocks.h"
#include "control/runctl.h"
#include "crystal/spacegroup.h"
#include "lists/crystal_lists.h"
#include "lists/layout/content.h"
#include "lists/layout/list_header.h"
#include "lists/layout/normalized.h"
#include "lists/layout/ranges.h"
#include "lists/layout/reflections.h"
#include "lists/liststore.h"
#include "lists/refl_lists.h"
#include "lists/strfile.h"
#include "lists/symmetry.h"
#include "lists/workstore.h"
#include "platform/format.h"

using zix::control::BlockOwner;
using zix::control::registerBlockReset;
using zix::lists::dirget;
using zix::lists::dirput;
using zix::lists::dskfls;
using zix::lists::dskrd;
using zix::lists::dskwrt;
using zix::lists::emptyWorkStore;
using zix::lists::fetchList;
using zix::lists::fouprm;
using zix::lists::getl1;
using zix::lists::getl2;
using zix::lists::packReflection;
using zix::lists::unpackReflection;
using zix::lists::kEndRecord;
using zix::lists::kWorkWords;
using zix::lists::lsqstore;
using zix::lists::lstall;
using zix::lists::lstctl;
using zix::lists::lsthdr;
using zix::lists::lstreg;
using zix::lists::lststo;
using zix::lists::nxtl7;
using zix::lists::opnl7;
using zix::lists::releaseStore;
using zix::lists::rflrun;
using zix::lists::setWorkStoreNext;
using zix::lists::spaceGroup;
using zix::lists::store;
using zix::platform::Word;

namespace zix::crystal {

namespace l6 = lists::l6;
namespace l18 = lists::l18;

// Shared by the whole reader and writer: lsql6 or newl6 must set it before getref or putref runs.
// The read and write addresses advance separately, so a loop of getref and putref can rewrite the
// list in place, the write address never passing the read address.
ReflCursor rflcur;
FSigmaHistogram fsghis;

namespace {
// Set by mkl106 once the table fits, and used by putrtb to find the values to write back. 0 means
// no table, and putrtb then writes the records as it read them.
int tableStart = 0;  // work-store index of the refinement reflection table
}  // namespace

// Starting state of the list-6 cursor, the histogram and the table.
[[maybe_unused]] const bool kResetRegistered = registerBlockReset(BlockOwner::crystal, [] {
    rflcur = ReflCursor{};
    fsghis = FSigmaHistogram{};
    tableStart = 0;
});

namespace {

constexpr int kHdr = l6::kHeaderLength;

// The header, the file-record buffer and the work record in the work store.
lists::WordView hw() { return lsqstore.view(rflcur.hdr); }
lists::WordView buf() { return lsqstore.view(rflcur.buf); }
lists::WordView wr() { return lsqstore.view(rflcur.rec); }

// Index j (0 h, 1 k, 2 l) of the work record.
int workIndex(int j) { return static_cast<int>(std::lround(wr().get(l6::work::kIndex[j]))); }

// The file address comes from the directory, so list 6 must already be entered there. The length
// comes from the cursor, with the standard length when the cursor has none.
void writeHeader() {
    int times = 0, first = 0, last = 0, hdrlen = 0, length = 0;
    dirget(6, times, first, last, hdrlen, length);
    dskwrt(first, lsqstore.from(rflcur.hdr), rflcur.hdrlen > 0 ? rflcur.hdrlen : kHdr);
}

// Words of the file-record buffer: room for either form.
constexpr int kBufferWords = 8;

// The work-store areas of the reader behind a header of hdrWords words: the
// file-record buffer, the work record and the four reciprocal scales of the
// compact form.
void layout(int at, int hdrWords) {
    // Both lsql6 and newl6 lay the areas out at the next-free index. The buffer starts behind the
    // longer of the given and the standard header, so a standard header read later by updl6 cannot
    // run into it. Moving the next-free index past the scales makes a table built by mkl106 start
    // behind these areas.
    rflcur.hdr = at;
    rflcur.buf = at + std::max(hdrWords, kHdr);
    rflcur.rec = rflcur.buf + kBufferWords;
    rflcur.scales = rflcur.rec + l6::work::kLength;
    setWorkStoreNext(rflcur.scales + 4);
}

// Compact form: the scale s_i (i from 1) and its reciprocal.
float compactScale(int i) { return hw().get(lists::RealWord{rflcur.scaleWord + i}); }
float reciprocalScale(int i) { return lsqstore(rflcur.scales + i - 1).r(); }

// The compact form's record: n*128 + (h+64), (k+64)*128 + (l+64), then the
// four values as integers times their scales.
void decodeCompact(int& n, int& h, int& k, int& l) {
    // Example: n 1 and h -3 are stored as 128 + 61 = 189, which gives back 189 / 128 = 1 and 189 %
    // 128 - 64 = -3. With k 2 and l -5 the second word is 66 * 128 + 59 = 8507.
    const int w1 = buf().get(lists::IntWord{1}), w2 = buf().get(lists::IntWord{2});
    n = w1 / 128;
    h = w1 % 128 - 64;
    k = w2 / 128 - 64;
    l = w2 % 128 - 64;
    for (int j = 0; j < 4; ++j)
        wr().set(l6::work::kValues[j], buf().get(lists::IntWord{3 + j}) * static_cast<double>(reciprocalScale(j + 1)));
}

void encodeCompact(int n) {
    const lists::WordView b = buf();
    b.set(lists::IntWord{1}, n * 128 + workIndex(0) + 64);
    b.set(lists::IntWord{2}, (workIndex(1) + 64) * 128 + workIndex(2) + 64);
    for (int j = 0; j < 4; ++j)
        b.set(lists::IntWord{3 + j},
              static_cast<int>(std::lround(static_cast<double>(wr().get(l6::work::kValues[j])) * compactScale(j + 1))));
}

// The two forms close with different marks; getref accepts either one.
int endWord() { return rflcur.compact() ? kEndRecord : l6::kEndWord; }

}  // namespace

void rewindReflections() { rflcur.rdadr = rflcur.wradr = rflcur.firstrec; }

void lsql6() {
    int times = 0, first = 0, last = 0, hdrlen = 0, length = 0;
    dirget(6, times, first, last, hdrlen, length);
    const int n = hdrlen > 0 ? hdrlen : kHdr;
    // Done before the test for a missing list, so that the views have a place in the work store
    // even when there is nothing to read.
    layout(lstctl.lsqnxt, n);
    if (first <= 0) {
        // No list: the reader stands at an end.
        rflcur.count = 0;
        // A read address of 0 makes getref return -1 at once, so loops over a missing list simply
        // do not run.
        rflcur.firstrec = rflcur.rdadr = rflcur.wradr = rflcur.lastadr = 0;
        return;
    }
    dskrd(first, lsqstore.from(rflcur.hdr), n);
    rflcur.lastadr = last;
    const lists::WordView h = hw();
    rflcur.form = h.get(lists::head::kForm);
    rflcur.hdrlen = h.count(l6::kHeaderLengthWord);
    // In the compact form the header-length word locates the scales instead, so the length from
    // the directory is used. The same length serves when the word holds nothing positive.
    if (rflcur.hdrlen <= 0 || rflcur.compact()) rflcur.hdrlen = n;
    rflcur.filelen = h.count(l6::kRecordLength);
    rflcur.worklen = h.count(l6::kWorkWords);
    rflcur.count = h.count(l6::kCount);
    rflcur.used = h.count(l6::kUsed);
    if (rflcur.compact()) {
        // Words 10 and 11 locate the scales and the three-word group.
        rflcur.scaleWord = h.count(l6::kHeaderLengthWord);
        rflcur.group = h.count(l6::kMaxIndex[0]);
        // The reciprocals are worked out once here, so decoding a record needs just
        // multiplications. A zero scale gets the reciprocal 0, which avoids a division by zero and
        // makes its values read as 0.
        for (int i = 1; i <= 4; ++i) {
            const float si = compactScale(i);
            lsqstore(rflcur.scales + i - 1).setr(si != 0.0f ? 1.0f / si : 0.0f);
        }
    }
    // Records follow the header directly, so a wrong header length would shift each record read
    // afterwards.
    rflcur.firstrec = first + rflcur.hdrlen;
    rewindReflections();
    rflcur.written = 0;
}

int getref(int& flag) {
    // A list without its end record ends at its last word.
    if (rflcur.rdadr <= 0 || (rflcur.lastadr > 0 && rflcur.rdadr + rflcur.filelen - 1 > rflcur.lastadr)) return -1;
    // The work record lies directly behind the buffer in the work store; the limit keeps a longer
    // file record from running over it.
    dskrd(rflcur.rdadr, lsqstore.from(rflcur.buf), std::min(rflcur.filelen, kBufferWords));
    const int code = buf().get(l6::rec::kCode);
    // The read address is not advanced at the mark, so a further call meets it again and returns
    // -1 again. The caller's flag is left as it was.
    if (code == l6::kEndWord || code == kEndRecord) return -1;
    rflcur.rdadr += rflcur.filelen;
    int n = 0, h = 0, k = 0, l = 0;
    const lists::WordView w = wr();
    if (rflcur.compact()) {
        decodeCompact(n, h, k, l);
        // A stored n of 1 gives flag 0, a used reflection; n of 2 gives flag 1. putref adds the 1
        // back.
        flag = n - 1;
        w.set(l6::work::kIndex[0], h);
        w.set(l6::work::kIndex[1], k);
        w.set(l6::work::kIndex[2], l);
        return 0;
    }
    unpackReflection(code, n, h, k, l);
    flag = n - 1;
    w.set(l6::work::kIndex[0], h);
    w.set(l6::work::kIndex[1], k);
    w.set(l6::work::kIndex[2], l);
    // The values are copied as whole words, without the scaling of the compact form, so an
    // unchanged record is written back with the same values.
    for (int j = 0; j < l6::rec::kValues.count; ++j) w.word(l6::work::kValues[j].word) = buf().word(l6::rec::kValues[j].word);
    return 0;
}

int nxtref(int& flag) {
    while (getref(flag) == 0) {
        if (flag == 0) return 0;
        // Moves the write address over a skipped record, which therefore stays in the file
        // untouched. With flags 0, 1, 0 and a putref after each used record, the writes fall on
        // records one and three. Flagged records at the end are passed too, which keeps the count
        // in endl6 right.
        rflcur.wradr += rflcur.filelen;
    }
    return -1;
}

void putref(int& flag) {
    // The caller's variable is changed and holds n on return. Callers that still need the flag
    // must use it before the call or pass a copy, as srtl6 does.
    flag += 1;
    const lists::WordView b = buf();
    if (rflcur.compact()) {
        encodeCompact(flag);
    } else {
        // The indices and n share one word here, so the work record must hold its h, k and l
        // before the call.
        b.set(l6::rec::kCode, packReflection(flag, workIndex(0), workIndex(1), workIndex(2)));
        for (int j = 0; j < l6::rec::kValues.count; ++j)
            b.word(l6::rec::kValues[j].word) = wr().word(l6::work::kValues[j].word);
    }
    dskwrt(rflcur.wradr, lsqstore.from(rflcur.buf), std::min(rflcur.filelen, kBufferWords));
    rflcur.wradr += rflcur.filelen;
    ++rflcur.written;
}

void endl6() {
    // Just the code word is set; the remaining words of the end record keep what the buffer last
    // held.
    buf().set(l6::rec::kCode, endWord());
    dskwrt(rflcur.wradr, lsqstore.from(rflcur.buf), std::min(rflcur.filelen, kBufferWords));
    // The count follows from how far the write address has come: first record at 1000, length 5
    // and write address 1015 give 3. A pass must therefore have written or skipped each record
    // before it ends here; after a mere getref loop the list would be cut to nothing.
    rflcur.count = (rflcur.wradr - rflcur.firstrec) / rflcur.filelen;
    hw().set(l6::kCount, rflcur.count);
    writeHeader();
    dskfls();
}

void updl6(double cutoff, int flagged, const int maxhkl[3], const int minhkl[3], int ia, int ib, const int rng[3]) {
    int times = 0, first = 0, last = 0, hdrlen = 0, length = 0;
    dirget(6, times, first, last, hdrlen, length);
    // The stored header is read again first, so that words not set below keep their values, such
    // as the count written by endl6.
    dskrd(first, lsqstore.from(rflcur.hdr), kHdr);
    const lists::WordView h = hw();
    h.set(l6::kCutoff, cutoff);
    h.set(l6::kFlagged, flagged);
    // Derived from the cursor's count, so endl6 or lsql6 must have settled that first. With 500
    // records and 40 flagged, 460 are used.
    h.set(l6::kUsed, rflcur.count - flagged);
    // With ia 0 or less the index ranges and sort indices in the header stay as they are.
    if (ia > 0) {
        for (int i = 0; i < 3; ++i) {
            h.set(l6::kMaxIndex[i], maxhkl[i]);
            h.set(l6::kRange[i], rng[i]);
            h.set(l6::kMinIndex[i], minhkl[i]);
        }
        h.set(l6::kNarrowIndex, ia);
        h.set(l6::kWideIndex, ib);
    }
    writeHeader();
    dskfls();
}

void newl6(int count) {
    layout(lstctl.lsqnxt, kHdr);
    const lists::WordView h = hw();
    // Cleared first, so that the words not set below do not carry leftovers of the work store into
    // the file.
    h.clear(1, kHdr);
    h.set(lists::head::kMarker, 11111.0);
    h.set(lists::head::kType, 6.0);
    h.set(lists::head::kSpare, 0.0);
    h.set(lists::head::kForm, -1.0);
    h.set(l6::kWorkWords, l6::work::kLength);
    h.set(l6::kRecordLength, l6::rec::kLength);
    h.set(l6::kCount, count);
    // For the time being each record counts as used; updl6 corrects this once the flagged ones are
    // known.
    h.set(l6::kUsed, count);
    h.set(l6::kHeaderLengthWord, kHdr);
    int times = 0, first = 0, last = 0, hdrlen = 0, length = 0;
    // The file place has to be known before the header can be written, and the space is reserved
    // from the count, so the caller must know the number of records beforehand. The directory
    // entry made afterwards is where writeHeader later finds the address.
    lstall(l6::reservedLength(count), 6, times, first, last, hdrlen, length);
    h.set(lists::head::kTimes, times);
    dskwrt(first, lsqstore.from(rflcur.hdr), kHdr);
    dirput(6, times, first, last, kHdr, length);
    rflcur.lastadr = last;
    rflcur.filelen = l6::rec::kLength;
    rflcur.worklen = l6::work::kLength;
    rflcur.hdrlen = kHdr;
    rflcur.form = -1.0f;
    rflcur.count = count;
    rflcur.firstrec = first + kHdr;
    rewindReflections();
    rflcur.written = 0;
}

void mkl106(int& cell) {
    const int first = lstctl.lsqnxt;
    // The full record count is taken as the upper bound for the used ones, so lsql6 must have run.
    // With start 1000, 200 records and 7 words each, the end mark falls at 2400 at the latest, and
    // that index must lie below kWorkWords. The test comes before anything is claimed.
    if (first + rflcur.count * l6::work::kLength >= kWorkWords) {
        cell = 0;
        return;
    }
    // One record more than the count, as room for the end mark.
    setWorkStoreNext(first + (rflcur.count + 1) * l6::work::kLength);
    lstreg(kReflectionTableType, 1, first, lstctl.lsqnxt - 1);
    rewindReflections();
    int at = first, flag = 0;
    // Nothing is written to the file here, but nxtref moves the write address over flagged
    // records, so a writing pass must rewind first.
    while (nxtref(flag) == 0) {
        for (int j = 0; j < l6::work::kLength; ++j) lsqstore(at + j) = lsqstore(rflcur.rec + j);
        at += l6::work::kLength;
    }
    // The mark stands where the next record would have its h, so a used reflection with h 128
    // would be taken for the end.
    lsqstore(at).setr(kReflectionTableEnd);
    tableStart = first;
    cell = 1;
}

int reflectionTable() { return tableStart; }

lists::WordView reflectionHeader() {
    int times = 0, first = 0, last = 0, hdrlen = 0, length = 0;
    dirget(6, times, first, last, hdrlen, length);
    // Without a list in the directory nothing is read, and the view shows whatever the work store
    // holds there.
    if (first > 0) dskrd(first, lsqstore.from(rflcur.hdr), rflcur.hdrlen > 0 ? rflcur.hdrlen : kHdr);
    return hw();
}

void writeReflectionHeader() {
    writeHeader();
    dskfls();
}

void putrtb() {
    rewindReflections();
    int flag = 0;
    int at = tableStart;
    // Table and list are matched by position alone, not by h, k and l. Between mkl106 and this
    // call the list must therefore keep its order and its flags, or values would land on other
    // reflections.
    while (nxtref(flag) == 0) {
        // Past the table's end the list's own records are written back as
        // read, so that the records behind the last used one stay.
        if (at > 0 && lsqstore(at).r() != kReflectionTableEnd) {
            // The table record replaces what getref has just read, indices included, while the
            // flag still comes from the file.
            for (int j = 0; j < l6::work::kLength; ++j) lsqstore(rflcur.rec + j) = lsqstore(at + j);
            at += l6::work::kLength;
        }
        putref(flag);
    }
    // The write address now stands behind the last record, flagged ones included, so the end
    // record and the count come out where they were.
    endl6();
}

void fsghst() {
    fsghis = FSigmaHistogram{};
    rewindReflections();
    int flag = 0;
    while (getref(flag) == 0) {
        const double fo = wr().get(l6::work::kFo), sig = wr().get(l6::work::kSigma);
        // The counters are cumulative: Fo 35 with sigma 10 gives 4.5, cut to m 4, and raises the
        // first four, for 0, 1, 2 and 3 sigma. A sigma below 0.001, negative ones included, counts
        // in all ten. A negative Fo with a usable sigma counts in none. The limit of 10 is applied
        // before the conversion, so a huge ratio cannot overflow the int.
        int m = 10;
        if (sig >= 0.001) m = static_cast<int>(std::min(std::trunc(fo / sig + 1.0), 10.0));
        for (int c = 0; c < m; ++c) ++fsghis.n[static_cast<size_t>(c)];
    }
    rewindReflections();
}

void hklmax(int h, int k, int l, int cells[3]) {
    const int hv[3] = {h, k, l};
    // Without operators one pass is made with the identity, so the plain indices still count.
    const int nops = std::max(spaceGroup().nsym, 1);
    for (int j = 0; j < nops; ++j)
        for (int c = 0; c < 3; ++c) {
            int v = 0;
            // The indices multiply the rotation from the left. For (2, 5, 1) and the rows (0, -1,
            // 0), (1, 0, 0), (0, 0, 1) this gives (5, -2, 1), so together with the identity the
            // cells become 5, 5, 1. Cells are never lowered; the caller sets them to 0 before the
            // first reflection.
            for (int r = 0; r < 3; ++r) v += hv[r] * (spaceGroup().nsym > 0 ? spaceGroup().rot[j][r][c] : (r == c));
            cells[c] = std::max(cells[c], std::abs(v));
        }
}

void mkl6() {
    emptyWorkStore();
    int count = 0, nref = 0, nzro = 0, p25 = 0, p26 = 0;
    opnl7(count, nref, nzro, p25, p26);
    struct Rec {
        int h, k, l;
        float fo, sig;
    };
    // Collected in memory first, because newl6 needs the final number of records and list 7 may
    // end before its stated count.
    std::vector<Rec> recs;
    recs.reserve(static_cast<size_t>(std::max(count, 0)));
    int mn[3] = {1000, 1000, 1000}, mx[3] = {-1000, -1000, -1000};
    std::array<Word, lists::l7::read::kLength> r7{};
    const lists::WordView got(r7);
    namespace out = lists::l7::read;
    for (int i = 0; i < count; ++i) {
        if (nxtl7(r7) != 0) break;
        Rec r{got.get(out::kIndex[0]), got.get(out::kIndex[1]), got.get(out::kIndex[2]), got.get(out::kF),
              rflrun.sigflag != 0 ? got.get(out::kSigma) : 0.0f};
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
    // Ranges 9, 21 and 6 give ia 3 and ib 2. Ties keep the earlier index, so ia and ib coincide
    // just when the three ranges are equal, and then 1 and 3 are taken.
    int ia = 1, ib = 1;
    for (int c = 2; c <= 3; ++c) {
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
        const lists::WordView w = wr();
        w.set(l6::work::kIndex[0], r.h);
        w.set(l6::work::kIndex[1], r.k);
        w.set(l6::work::kIndex[2], r.l);
        w.set(l6::work::kFo, r.fo);
        w.set(l6::work::kSigma, r.sig);
        w.set(l6::work::kFc, 0.0);
        w.set(l6::work::kPhase, 0.0);
        // Not used: F below three sigma; an added unobserved reflection
        // (sigma -1) carries no measurement at all.
        int flag = (static_cast<double>(r.fo) - 3.0 * r.sig < 0.0 || r.sig < 0.0f) ? 1 : 0;
        // Added before putref, which raises flag by 1.
        flagged += flag;
        putref(flag);
    }
    endl6();
    int amax[3];
    for (int c = 0; c < 3; ++c) amax[c] = std::max(std::abs(mn[c]), std::abs(mx[c]));
    if (n == 0)
        for (int c = 0; c < 3; ++c) amax[c] = mn[c] = 0;
    // Comes after endl6, whose count it needs, and before the sort, which opens the list anew from
    // the file. srtl6 keeps the flags, so the counts stay valid. An empty list passes zero bounds
    // instead of the starting 1000 and -1000.
    updl6(3.0, flagged, amax, mn, ia, ib, rng);
    int cell = 0;
    srtl6(ia, ib, cell);
    dskfls();
    // Last, because it takes its ranges from the finished list 6.
    mkl18();
}

void srtl6(int ia, int ib, int& cell) {
    emptyWorkStore();
    lsql6();
    if (ia <= 0) {
        ia = hw().count(l6::kNarrowIndex);
        ib = hw().count(l6::kWideIndex);
        if (ia == ib) {
            ia = 1;
            ib = 3;
        }
    }
    if (ia < 1 || ia > 3 || ib < 1 || ib > 3 || ia == ib) {
        cell = 0;
        return;
    }
    // The three indices sum to 6, so ia 3 and ib 1 leave 2.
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
        const int v[3] = {workIndex(0), workIndex(1), workIndex(2)};
        // The second and third index are packed into one number whose order is that of the pair: 2
        // and -5 give 66 * 128 + 59 = 8507. This needs both within -64 to 63; the first index is
        // kept apart and has no such limit.
        Entry x{v[ia - 1], (v[ib - 1] + 64) * 128 + (v[ic - 1] + 64), {}, flag};
        for (int j = 0; j < l6::work::kValues.count; ++j) x.w[static_cast<size_t>(j)] = wr().word(l6::work::kValues[j].word);
        e.push_back(x);
    }
    // Buckets in increasing a, entries by key; every reflection keeps its
    // flag, so that the records and the header's used count agree.
    std::stable_sort(e.begin(), e.end(), [](const Entry& p, const Entry& q) {
        // Reflections with the same three indices compare as equal, so the stable sort leaves them
        // in file order.
        return p.a != q.a ? p.a < q.a : p.key < q.key;
    });
    // The whole list is in memory by now, so the old records may be overwritten from the first one
    // on.
    rewindReflections();
    for (const Entry& x : e) {
        int v[3];
        v[ia - 1] = x.a;
        v[ib - 1] = x.key / 128 - 64;
        v[ic - 1] = x.key % 128 - 64;
        for (int c = 0; c < 3; ++c) wr().set(l6::work::kIndex[c], v[c]);
        for (int j = 0; j < l6::work::kValues.count; ++j) wr().word(l6::work::kValues[j].word) = x.w[static_cast<size_t>(j)];
        int f = x.flag;
        putref(f);
    }
    endl6();
    cell = 0;
}

void mkl18() {
    getl1();
    // Taken as a copy, so that the list calls that follow cannot change it.
    const std::array<double, 6> s2c = fouprm.s2c;
    getl2();
    double lambda = 0.0;
    // Read by value before the work store is emptied for list 6.
    lambda = fetchList(3).view().get(lists::l3::kWavelength);
    emptyWorkStore();
    lsql6();
    double mn[9], mx[9];
    for (int c = 0; c < 9; ++c) {
        mn[c] = 10000.0;
        mx[c] = -10000.0;
    }
    int cells[3] = {0, 0, 0};
    int flag = 0;
    while (getref(flag) == 0) {
        const int h = workIndex(0), k = workIndex(1), l = workIndex(2);
        hklmax(h, k, l, cells);
        const double fo = wr().get(l6::work::kFo), fc = wr().get(l6::work::kFc);
        const double s2 = sthlSquared(s2c.data(), h, k, l);
        const double s = std::sqrt(s2);
        double row[9];
        row[0] = h;
        row[1] = k;
        row[2] = l;
        row[3] = fo;
        row[4] = s2;
        row[5] = fc;
        // The ratios need a usable Fc. In a list fresh from mkl6 Fc is 0, so both ratio columns
        // are 0 until structure factors have been stored.
        row[6] = fc > 0.001 ? fo / fc : 0.0;
        row[7] = fc > 0.001 && fo > 0.001 ? std::fabs(fo - fc) / fo : 0.0;
        // The scattering angle 2 theta in degrees, from s = sin(theta) / lambda: lambda 1.0 and s
        // 0.5 give 60. Outside the wavelength limits, or where lambda * s exceeds 1 and the arc
        // sine has no value, the column gets 0.
        row[8] = lambda > 0.2 && lambda < 2.5 && lambda * s <= 1.0 ? 2.0 * std::asin(lambda * s) * 180.0 / std::acos(-1.0)
                                                                   : 0.0;
        for (int c = 0; c < 9; ++c) {
            mn[c] = std::min(mn[c], row[c]);
            mx[c] = std::max(mx[c], row[c]);
        }
    }
    // Widens these ranges by a thousandth, so that a largest Fo of 200 gives the limit 200.2; the
    // indices and the angle keep their exact limits. On an empty list the bounds stay crossed,
    // about 9990 over -10010, and the test below still finds them.
    for (int c : {3, 4, 5, 6, 7}) {
        mn[c] *= 0.999;
        mx[c] *= 1.001;
    }
    // A list without records has empty ranges: every column 0 to 0, not
    // the starting 10000 to -10000.
    for (int c = 0; c < 9; ++c)
        if (mn[c] > mx[c]) mn[c] = mx[c] = 0.0;
    releaseStore();
    // The start of list 18 is noted before lsthdr is called, since the words set below are
    // addressed from it.
    const int i = lstctl.strnxt;
    lsthdr(18);
    const lists::WordView w = store.view(i);
    w.set(l18::kColumnOffset, l18::kFirstColumn - 1);
    w.set(l18::kColumnCount, l18::kColumns);
    w.set(l18::kColumnLength, l18::col::kLength);
    w.set(l18::kLengthWord, l18::kLength);
    w.set(l18::kSpare, 0.0);
    w.set(l18::kSixWord, 6.0);
    for (int c = 0; c < l18::kColumns; ++c) {
        // Columns are numbered from 1 in the layout and from 0 in the arrays. The used limits
        // start equal to the observed ones.
        const lists::WordView col = w.at(l18::columnWord(c + 1));
        col.set(l18::col::kObservedMin, mn[c]);
        col.set(l18::col::kUsedMin, mn[c]);
        col.set(l18::col::kObservedMax, mx[c]);
        col.set(l18::col::kUsedMax, mx[c]);
    }
    for (int n = 0; n < l18::kColumnMarks.count; ++n) w.set(l18::kColumnMarks[n], -1.0);
    for (int c = 0; c < 3; ++c) w.set(l18::kMaxIndex[c], cells[c]);
    w.set(l18::kLast, 0.0);
    lststo(18, l18::kLength);
}

}  // namespace zix::crystal
