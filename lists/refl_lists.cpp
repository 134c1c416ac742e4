/*
 * Moves reflections, phase sets and relationship items between the list file and the caller,
 * keeping for the large lists little more than a header in the store. An open routine fetches the
 * header and fills the list's reader in rflrd with file addresses; the read and write routines
 * work from that reader, so opening, or creating for lists 16 and 17, comes first. Each header
 * fetch or list creation starts again at the store's base index and replaces what lay there. The
 * run words in rflrun travel into the list 7 header through newl7 and come back through opnl7.
 */
#include "lists/refl_lists.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "control/blocks.h"
#include "control/runctl.h"
#include "control/section.h"

#include "lists/layout/list_header.h"
#include "lists/layout/normalized.h"
#include "lists/layout/phase_sets.h"
#include "lists/layout/pseudo.h"
#include "lists/layout/reflections.h"
#include "lists/layout/relations.h"
#include "lists/liststore.h"
#include "lists/strfile.h"
#include "lists/symmetry.h"
#include "lists/tlmsg.h"

using zix::control::BlockOwner;
using zix::control::fatal;
using zix::control::registerBlock;
using zix::control::reportError;
using zix::control::runctl;
using zix::control::setRadiation;
using zix::platform::Word;
using zix::platform::writeFormatted;

namespace zix::lists {

// opnl7 replaces every one of these words and opnl6 replaces hmax, kmax and lmax. Values meant for
// a new list 7 must therefore be set after the last such open and before newl7.
ReflRun rflrun;
// Each reader keeps its own file position, but the record slots all lie in the same store and can
// overlap, so a record has to be copied out of its slot before another list is used.
ReflReaders rflrd;

// Starting state of the list-7 run words and the record readers.
[[maybe_unused]] const bool kRunResetRegistered = registerBlock<rflrun>(BlockOwner::lists);
[[maybe_unused]] const bool kReadersResetRegistered = registerBlock<rflrd>(BlockOwner::lists);


// Only these six words are reset. The index extent, nref, the normalisation factors, the weak-F
// threshold and the sigma flag keep what a setter or opnl7 last put there.
void startReflectionRun(int weakestKept) {
    rflrun.nzro = weakestKept;
    rflrun.bover = 0.0f;
    rflrun.scale = -99.9f;
    rflrun.partial = 0.0f;
    rflrun.runflag = 0.0f;
    rflrun.known = 0.0f;
}

void setNormalisationFactor(double snorm) { rflrun.snorm = snorm; }

void setNormalisationFactor(double snorm, double snext) {
    rflrun.snorm = snorm;
    rflrun.snext = snext;
}

void setReflectionsToPhase(int nref, float known) {
    rflrun.nref = nref;
    rflrun.known = known;
}

void setReflectionExtent(int hmax, int kmax, int lmax, int projection) {
    rflrun.hmax = hmax;
    rflrun.kmax = kmax;
    rflrun.lmax = lmax;
    rflrun.projection = projection;
}

void setSigmaFlag(int sigflag) { rflrun.sigflag = sigflag; }

void setWeakThreshold(float weakf) { rflrun.weakf = weakf; }

void setNormalizationResult(float partial, float bover, float scale, int nref, int nzro) {
    rflrun.partial = partial;
    rflrun.bover = bover;
    rflrun.scale = scale;
    rflrun.nref = nref;
    rflrun.nzro = nzro;
    rflrun.runflag = 0.0f;
}


namespace {

// Powers of 128 (128, 128 squared, 128 cubed): each index takes one base-128 digit and the flag
// field stands above the three.
constexpr int kRadix1 = 128;
constexpr int kRadix2 = 16384;
constexpr int kRadix3 = 2097152;

// The list fetched at the store's base index.
lists::WordView header() { return store.view(lstctl.strbas); }

// Fetches the header part of list t into the store at index 1 (a missing
// list ends the run there) and returns its directory entry.
void fetchHeader(int t, int& times, int& first, int& last, int& hdrlen, int& length) {
    // lstget must place the list at the base index, because header() looks for it there.
    lstctl.strnxt = lstctl.strbas;
    int f = 0, l = 0;
    // The range that lstget hands back is dropped; callers need the file addresses, which dirget
    // supplies.
    lstget(t, times, f, l);
    dirget(t, times, first, last, hdrlen, length);
}

// The format must take exactly two ints, in the order a, b. Text beyond the buffer is cut off by
// snprintf.
std::string fmtRange(const char* what, int a, int b) {
    char buf[160];
    std::snprintf(buf, sizeof buf, what, a, b);
    return buf;
}

}  // namespace

// Example: n=1, h=2, k=-3, l=5 gives 2097152 + 66*16384 + 61*128 + 69 = 3186373. Nothing is
// range-checked: an index outside -64..63 would carry into the neighbouring digit and come back as
// a different reflection.
int packReflection(int n, int h, int k, int l) {
    return n * kRadix3 + (h + 64) * kRadix2 + (k + 64) * kRadix1 + (l + 64);
}

// Peels the digits off from the top. For 3186373, n is 1 with 1089221 left; that holds 66 times
// 16384, so h is 2; the remaining 7877 is 61*128 + 69, so k is -3 and l is 5. The code must not be
// negative, since integer division truncates toward zero.
void unpackReflection(int code, int& n, int& h, int& k, int& l) {
    n = code / kRadix3;
    int r = code - kRadix3 * n;
    h = r / kRadix2 - 64;
    int r2 = r % kRadix2;
    k = r2 / kRadix1 - 64;
    l = r2 % kRadix1 - 64;
}

// For the listed pairs the angle is (c-1)*15 degrees together with the one 180 degrees away: code
// 4 gives 45,225 and code 13 gives 180, written 0,180. Every text, the blank default included, is
// nine characters wide so that table columns stay aligned.
const char* phaseRestrictionText(int c) {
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
    // A rewind moves only the read position and relies on the reader from an earlier full open. It
    // fetches nothing and leaves count as the caller had it.
    if (rewind != 0) {
        r.next = r.first + r.hdrlen;
        return;
    }
    int times = 0, length = 0;
    fetchHeader(6, times, r.first, r.last, r.hdrlen, length);
    const lists::WordView h = header();
    r.reclen = h.count(l6::kRecordLength);
    r.count = h.count(l6::kCount);
    count = r.count;
    rflrun.hmax = h.count(l6::kMaxIndex[0]);
    rflrun.kmax = h.count(l6::kMaxIndex[1]);
    rflrun.lmax = h.count(l6::kMaxIndex[2]);
    r.next = r.first + r.hdrlen;
    // Store index of the first word after the header, counting the header from index 1.
    r.slot = r.hdrlen + 1;
    int work = h.count(l6::kWorkWords);
    // Both lengths come from the file, so they are checked before anything is read into the slot.
    // With a 30-word header, 10-word records and 100 work words, the slot is 31 and 141 must not
    // exceed strlim.
    if (r.reclen < 1 || work < 0 || r.slot + r.reclen + work > lstctl.strlim) {
        fatal(fmtRange("reflection list 6 has a bad record length (%d) or work area (%d)", r.reclen, work));
    }
    // Moves the next free index past the slot and the work area, so that later use of the store
    // from strnxt leaves them alone.
    lstctl.strnxt = r.slot + r.reclen + work;
}

// Returns 0 with a record, or -1 at the end record, at the end of the reserved space or on a
// non-finite value; the return value does not tell these apart. Needs an earlier opnl6, since a
// reader with record length 0 gives -1 at once.
int rdl6(std::span<Word> record, int& flag) {
    RecReader& r = rflrd.l6;
    // A list without its end record must not be read past its space.
    if (r.reclen < 1 || r.next + r.reclen - 1 > r.last) return -1;
    dskrd(r.next, store.from(r.slot), r.reclen);
    r.next += r.reclen;
    const lists::WordView rec = store.view(r.slot);
    int code = rec.get(l6::rec::kCode);
    // This test has to precede the unpacking, because 11111 would decode as a reflection with n=0.
    // It cannot be mistaken for a normal record, whose code with n=1 is at least 2097152.
    if (code == kEndRecord || code == -kEndRecord) return -1;
    int n = 0, h = 0, k = 0, l = 0;
    unpackReflection(code, n, h, k, l);
    // The flag is 0 for a normal record (n=1), which is the value nxtl6 waits for.
    flag = n - 1;
    const lists::WordView out(record.first(l6::read::kLength));
    // Clearing first gives zeros for the values that a shorter record does not contain.
    out.clear(1, l6::read::kLength);
    out.set(l6::read::kIndex[0], h);
    out.set(l6::read::kIndex[1], k);
    out.set(l6::read::kIndex[2], l);
    // Stops at the first value lying beyond the stored record length, so words in the slot outside
    // this record are not picked up.
    for (int j = 0; j < l6::rec::kValues.count && l6::rec::kValues[j].word <= r.reclen; ++j) {
        if (!std::isfinite(rec.get(l6::rec::kValues[j]))) {
            listGarbage(6);
            return -1;
        }
        out.word(l6::read::kValues[j].word) = rec.word(l6::rec::kValues[j].word);
    }
    return 0;
}

// Skipped records still pass through the caller's array, so after -1 it may hold the last skipped
// one.
int nxtl6(std::span<Word> record) {
    int flag = 0;
    while (rdl6(record, flag) == 0) {
        if (flag == 0) return 0;
    }
    return -1;
}

// ---------------------------------------------------------------- list 7

const std::vector<int>& listsBuiltOnReflections() {
    // The invariants and seminvariants name reflections by their serial in
    // list 7, and the sets of phases hold one phase per serial.
    static const std::vector<int> types{8, 9, 10, 11, 20, 21, 24, 26, 27, 16, 17};
    return types;
}

// Reserves the space and writes the header, but does not set up the reader: opnl7 has to follow
// before wrl7 can store records.
void newl7(int n, int p25, int p26) {
    // Checked before anything is deleted, so a refused call leaves the old list 7 and the lists
    // built on it in place.
    if (n < 0) {
        reportError("normalized reflections: " + std::to_string(n) + " records cannot be stored");
        return;
    }
    // A new list 7 renumbers the reflections: what was built on the old one
    // no longer belongs to the data. The listing names what went, since a
    // later command that needs it only sees it missing.
    bool noneYet = true;
    for (int t : listsBuiltOnReflections()) {
        int times = 0, f = -1, l = 0, hl = 0, len = 0;
        dirget(t, times, f, l, hl, len);
        // f starts at -1 and a list with no positive file address counts as absent, so it is
        // neither deleted nor printed.
        if (f <= 0) continue;
        deleteListFromDirectory(t);
        if (noneYet) writeFormatted(runctl.lstunit, "(/,' Removed with the previous reflections:')", {});
        noneYet = false;
        const std::string name = missingListName(t);
        // When missingListName has no name for the type, the text is chosen here: one for list 16
        // and another for the rest.
        writeFormatted(runctl.lstunit, "(5X,A)", {name.empty() ? std::string(t == 16 ? "sets of phases" : "mixed sets of phases") : name});
    }
    if (!noneYet)
        writeFormatted(runctl.lstunit, "(' Run the invariants, seminvariants and phasing again on the new ones.')", {});
    lstctl.strnxt = lstctl.strbas;
    lsthdr(7);
    const lists::WordView h = header();
    h.clear(lists::head::kLength + 1, l7::kHeaderLength);
    h.set(l7::kWorkWords, l7::kWorkLength);
    h.set(l7::kRecordLength, l7::rec::kLength);
    h.set(l7::kCount, n);
    h.set(l7::kHeaderLengthWord, l7::kHeaderLength);
    h.set(l7::kMaxIndex[0], rflrun.hmax);
    h.set(l7::kMaxIndex[1], rflrun.kmax);
    h.set(l7::kMaxIndex[2], rflrun.lmax);
    h.set(l7::kPartial, rflrun.partial);
    h.set(l7::kKnown, rflrun.known);
    h.set(l7::kOverallB, rflrun.bover);
    h.set(l7::kScale, rflrun.scale);
    h.set(l7::kNref, rflrun.nref);
    h.set(l7::kNzro, rflrun.nzro);
    h.set(l7::kNormFactor, rflrun.snorm);
    h.set(l7::kNormNext, rflrun.snext);
    h.set(l7::kRunFlag, rflrun.runflag);
    h.set(l7::kPseudoFlag, p25);
    h.set(l7::kSeedWord, p26);
    h.set(l7::kWeakF, rflrun.weakf);
    h.set(l7::kSigmaFlag, rflrun.sigflag);
    h.set(l7::kRadiation, runctl.radiation);
    h.set(l7::kProjection, rflrun.projection);
    int times = 0, first = 0, last = 0, hdrlen = 0, length = 0;
    // The space is reserved before the header goes out, because times, which belongs in the
    // header, is only known from lstall.
    lstall(l7::reservedLength(n), 7, times, first, last, hdrlen, length);
    h.set(lists::head::kTimes, times);
    dskwrt(first, h.words(), l7::kHeaderLength);
    // The directory gets the header length as well as the full length; this is what lets a later
    // fetch stop after the header.
    dirput(7, times, first, last, l7::kHeaderLength, length);
    dskfls();
}

// Besides filling the arguments, this overwrites all of rflrun and the run's radiation, and sets
// reading and writing back to the first record.
void opnl7(int& count, int& nref, int& nzro, int& p25, int& p26) {
    RecReader& r = rflrd.l7;
    int times = 0, length = 0;
    fetchHeader(7, times, r.first, r.last, r.hdrlen, length);
    const lists::WordView h = header();
    count = h.count(l7::kCount);
    nref = h.count(l7::kNref);
    nzro = h.count(l7::kNzro);
    p25 = h.count(l7::kPseudoFlag);
    p26 = h.get(l7::kSeedWord);
    rflrun.hmax = h.count(l7::kMaxIndex[0]);
    rflrun.kmax = h.count(l7::kMaxIndex[1]);
    rflrun.lmax = h.count(l7::kMaxIndex[2]);
    rflrun.partial = h.get(l7::kPartial);
    rflrun.known = h.get(l7::kKnown);
    rflrun.bover = h.get(l7::kOverallB);
    rflrun.scale = h.get(l7::kScale);
    rflrun.nref = nref;
    rflrun.nzro = nzro;
    rflrun.snorm = h.get(l7::kNormFactor);
    rflrun.snext = h.get(l7::kNormNext);
    rflrun.runflag = h.get(l7::kRunFlag);
    rflrun.weakf = h.get(l7::kWeakF);
    rflrun.sigflag = h.get(l7::kSigmaFlag);
    setRadiation(h.get(l7::kRadiation));
    rflrun.projection = h.get(l7::kProjection);
    r.count = count;
    r.reclen = l7::rec::kLength;
    r.hdrlen = l7::kHeaderLength;
    r.next = r.first + l7::kHeaderLength;
    // Reading and writing have separate positions, both starting at record 1, so a wrl7 after
    // reopening replaces records from the beginning.
    r.wradr = r.first + l7::kHeaderLength;
    r.slot = l7::kHeaderLength + 1;
    lstctl.strnxt = lstctl.strbas + l7::kHeaderLength + l7::rec::kLength + l7::kWorkLength;
}

// Writes the next record in sequence and does not flush. The record must supply l7::rec::kLength
// words.
int wrl7(std::span<const Word> record) {
    RecReader& r = rflrd.l7;
    if (r.wradr + l7::rec::kLength - 1 > r.last) {
        // The record number comes from the write address: with six-word records and two already
        // written, the offset is 12 and 12/6 + 1 = 3.
        reportError(fmtRange("normalized reflections: no room for record %d of list 7 (%d reserved)",
                        (r.wradr - r.first - l7::kHeaderLength) / l7::rec::kLength + 1, r.count));
        return -1;
    }
    for (int j = 0; j < l7::rec::kLength; ++j) store(r.slot + j) = record[static_cast<size_t>(j)];
    dskwrt(r.wradr, store.from(r.slot), l7::rec::kLength);
    r.wradr += l7::rec::kLength;
    return 0;
}

// The code word is not tested for an end mark, unlike in rdl6, and the flag field n is not passed
// on. Loops should be bounded by the count from opnl7.
int nxtl7(std::span<Word> record) {
    RecReader& r = rflrd.l7;
    if (r.next + l7::rec::kLength - 1 > r.last) return -1;
    dskrd(r.next, store.from(r.slot), l7::rec::kLength);
    r.next += l7::rec::kLength;
    const lists::WordView rec = store.view(r.slot);
    // The three real values are tested before any output word is set, so a rejected record leaves
    // the caller's array unchanged.
    for (const auto& real : {l7::rec::kE, l7::rec::kF, l7::rec::kSigma})
        if (!std::isfinite(rec.get(real))) {
            listGarbage(7);
            return -1;
        }
    const lists::WordView out(record.first(l7::read::kLength));
    int n = 0, h = 0, k = 0, l = 0;
    unpackReflection(rec.get(l7::rec::kCode), n, h, k, l);
    out.set(l7::read::kIndex[0], h);
    out.set(l7::read::kIndex[1], k);
    out.set(l7::read::kIndex[2], l);
    out.word(l7::read::kE.word) = rec.word(l7::rec::kE.word);
    out.word(l7::read::kF.word) = rec.word(l7::rec::kF.word);
    // U and V share one integer as thousandths, with U in the upper part: 123*kUVRadix + 456 gives
    // 0.123 and 0.456.
    int uv = rec.get(l7::rec::kUV);
    out.set(l7::read::kU, (uv / l7::rec::kUVRadix) * 0.001);
    out.set(l7::read::kV, (uv % l7::rec::kUVRadix) * 0.001);
    out.word(l7::read::kPhase.word) = rec.word(l7::rec::kPhase.word);
    out.word(l7::read::kSigma.word) = rec.word(l7::rec::kSigma.word);
    return 0;
}

// Fetches the stored header, changes one or two words and writes all of it back, so the other
// words keep their filed values even if rflrun has moved on.
void updl7(int v) {
    int times = 0, first = 0, last = 0, hdrlen = 0, length = 0;
    fetchHeader(7, times, first, last, hdrlen, length);
    const lists::WordView h = header();
    // -1 selects the refresh from rflrun and so cannot itself be stored as the seed word.
    if (v == -1) {
        h.set(l7::kWeakF, rflrun.weakf);
        h.set(l7::kSigmaFlag, rflrun.sigflag);
    } else {
        h.set(l7::kSeedWord, v);
    }
    dskwrt(first, h.words(), l7::kHeaderLength);
    dskfls();
}

// ---------------------------------------------------------------- list 19

void putl19(std::span<const int> values, Word a, Word b) {
    lstctl.strnxt = lstctl.strbas;
    lsthdr(19);
    const lists::WordView list = header();
    list.word(l19::kFirstValue.word) = a;
    list.word(l19::kSecondValue.word) = b;
    // values must hold at least kConditions.count integers; its size is not checked.
    for (int j = 0; j < l19::kConditions.count; ++j) list.set(l19::kConditions[j], values[static_cast<size_t>(j)]);
    list.set(l19::kSpare, 0.0);
    lststo(19, l19::kLength);
}

bool getl19(std::span<int> values, Word& a, Word& b) {
    // Tested first because fetching a missing list would end the run, while an absent list 19 is
    // an ordinary answer here.
    if (!listPresent(19)) return false;
    int times = 0, first = 0, last = 0, hdrlen = 0, length = 0;
    fetchHeader(19, times, first, last, hdrlen, length);
    const lists::WordView list = header();
    a = list.word(l19::kFirstValue.word);
    b = list.word(l19::kSecondValue.word);
    for (int j = 0; j < l19::kConditions.count; ++j) values[static_cast<size_t>(j)] = list.count(l19::kConditions[j]);
    return true;
}

// ---------------------------------------------------------------- relationship lists

bool relationshipItemSize(int t, int& w, int& s) { return inv::itemShape(t, w, s); }

// status is input and output: negative on entry means header only, and it is set to -1 when the
// items do not fit. Otherwise it is left alone, so a header-only call returns with its own
// negative value. An unknown list type is fatal.
void putinv(int& status, int t, int n, int c1, int c2, int c3, int c4, std::span<const Word> items) {
    int w = 0, s = 0;
    if (!relationshipItemSize(t, w, s)) fatal(invalidListTypeText(t));
    bool withItems = status >= 0;
    // The last item needs only its w words, not a full spacing: for w=3, s=7 and n=10 the array
    // must hold 9*7 + 3 = 66 words. The 64-bit arithmetic keeps a large n from overflowing.
    if (n < 0 || (withItems && n > 0 && static_cast<long long>(n - 1) * s + w > static_cast<long long>(items.size()))) {
        reportError(fmtRange("relationship list %d: %d items do not fit the given array", t, n));
        status = -1;
        return;
    }
    lstctl.strnxt = lstctl.strbas;
    lsthdr(t);
    const lists::WordView h = header();
    h.clear(lists::head::kLength + 1, inv::kHeaderLength);
    h.set(inv::kItemWords, w);
    h.set(inv::kSpacing, s);
    h.set(inv::kHeaderLengthWord, inv::kHeaderLength);
    h.set(inv::kItemCount, n);
    const int c[4] = {c1, c2, c3, c4};
    for (int k = 0; k < inv::kWriterValues.count; ++k) h.set(inv::kWriterValues[k], c[k]);
    int times = 0, first = 0, last = 0, hdrlen = 0, length = 0;
    lstall(inv::reservedLength(w, n), t, times, first, last, hdrlen, length);
    h.set(lists::head::kTimes, times);
    dskwrt(first, h.words(), inv::kHeaderLength);
    if (withItems) {
        // The gaps of the caller's array are not filed. With w=3 and s=7, array words 0-2, 7-9 and
        // 14-16 become consecutive three-word items after the header.
        for (int i = 0; i < n; ++i)
            dskwrt(lists::storeIndex(first, inv::itemWord(w, i + 1)),
                   items.subspan(static_cast<size_t>(i) * s, static_cast<size_t>(w)), w);
    }
    dirput(t, times, first, last, inv::kHeaderLength, length);
    dskfls();
}

// The count and the four writer values are set even when the items are then refused with -1.
int getinv(int flag, int t, int& n, int& c1, int& c2, int& c3, int& c4, std::span<Word> items) {
    int w = 0, s = 0;
    if (!relationshipItemSize(t, w, s)) fatal(invalidListTypeText(t));
    int times = 0, first = 0, last = 0, hdrlen = 0, length = 0;
    fetchHeader(t, times, first, last, hdrlen, length);
    const lists::WordView h = header();
    n = h.count(inv::kItemCount);
    c1 = h.count(inv::kWriterValues[0]);
    c2 = h.count(inv::kWriterValues[1]);
    c3 = h.count(inv::kWriterValues[2]);
    c4 = h.count(inv::kWriterValues[3]);
    // A header-only call ends before the size check, so items may be empty. This lets a caller
    // learn n first and size the array from it.
    if (flag < 0) return 0;
    // The list length must cover n+1 items, one more than is read. With w=3, n=10 and a 19-word
    // header that is 33 + 19 = 52 words.
    if (n < 0 || static_cast<long long>(n + 1) * w + inv::kHeaderLength > static_cast<long long>(length) ||
        (n > 0 && static_cast<long long>(n - 1) * s + w > static_cast<long long>(items.size()))) {
        reportError(fmtRange("relationship list %d: %d items do not fit the given array", t, n));
        return -1;
    }
    // Spreads the packed items out again at spacing s; the words between items in the caller's
    // array are left untouched.
    for (int i = 0; i < n; ++i)
        dskrd(lists::storeIndex(first, inv::itemWord(w, i + 1)), items.subspan(static_cast<size_t>(i) * s, static_cast<size_t>(w)), w);
    return 0;
}

// ---------------------------------------------------------------- lists 16 and 17

namespace {

// The number of reflections per set is taken from rflrun.nref, so that word must be current,
// through opnl7 or a setter, before the list is created.
int newPhaseSets(int t, RecReader& r, int nsets) {
    int m = rflrun.nref;
    // The fixed words are followed by two arrays of one word per set, hence 2*nsets. The header
    // and one record must fit the store together, as the sets are moved one at a time.
    long long hl = 2LL * nsets + sets::kFixedHeader;
    if (nsets < 0 || m < 0 || hl + sets::rec::length(m) > lstctl.strlim) {
        reportError(fmtRange("sets of phases: %d sets of %d reflections do not fit the list store", nsets, m));
        return -1;
    }
    lstctl.strnxt = lstctl.strbas;
    lsthdr(t);
    const lists::WordView h = header();
    h.clear(lists::head::kLength + 1, static_cast<int>(hl));
    h.set(sets::kFomWords, sets::rec::kFom.count);
    h.set(sets::kWordsPerReflection, 1.0);
    h.set(sets::kReflections, m);
    h.set(sets::kArrayOffset, sets::kFixedHeader);
    h.set(sets::kHeaderLengthWord, static_cast<double>(hl));
    h.set(sets::kSetCount, nsets);
    long long total = hl + static_cast<long long>(nsets) * sets::rec::length(m);
    // Keeps the total within int, which the cast and the address arithmetic below depend on. It
    // comes before lstall, so a refused list reserves no space.
    if (total > 2000000000LL) {
        reportError(fmtRange("sets of phases: %d sets of %d reflections are too many", nsets, m));
        return -1;
    }
    int times = 0, first = 0, last = 0, hdrlen = 0, length = 0;
    lstall(static_cast<int>(total), t, times, first, last, hdrlen, length);
    h.set(lists::head::kTimes, times);
    dskwrt(first, h.words(), static_cast<int>(hl));
    std::vector<Word> zeros(static_cast<size_t>(sets::rec::length(m)));
    // Fills each set's record now, since sets may later be written in any order and a set may be
    // read before its turn.
    for (int k = 0; k < nsets; ++k)
        dskwrt(first + static_cast<int>(hl) + k * sets::rec::length(m), zeros, sets::rec::length(m));
    dirput(t, times, first, last, static_cast<int>(hl), length);
    dskfls();
    // The new list is open for writing at once.
    r = RecReader{};
    r.first = first;
    r.last = last;
    r.hdrlen = static_cast<int>(hl);
    r.m = m;
    r.reclen = sets::rec::length(m);
    r.count = nsets;
    r.nalloc = nsets;
    r.slot = r.hdrlen + 1;
    r.next = first + r.hdrlen;
    return 0;
}

// nsets and the two arrays are set only after both the header and the array sizes have passed
// their checks.
int openPhaseSets(int t, RecReader& r, std::span<Word> a1, std::span<Word> a2, int& nsets) {
    int times = 0, length = 0;
    fetchHeader(t, times, r.first, r.last, r.hdrlen, length);
    const lists::WordView h = header();
    r.m = h.count(sets::kReflections);
    r.count = h.count(sets::kSetCount);
    // Taken from the header length, not the set count: updatePhaseSets can lower the count while
    // the layout stays. For a list made for 50 sets and cut to 20, the second array still starts
    // after 50 words, not 20.
    r.nalloc = sets::setsOfHeader(r.hdrlen);
    r.reclen = sets::rec::length(r.m);
    r.slot = r.hdrlen + 1;
    if (r.m < 0 || r.count < 0 || r.count > r.nalloc || r.slot + r.reclen > lstctl.strlim) {
        reportError(fmtRange("sets of phases (list %d) have a damaged header (%d sets)", t, r.count));
        r.count = 0;
        return -1;
    }
    if (static_cast<size_t>(r.count) > a1.size() || static_cast<size_t>(r.count) > a2.size()) {
        reportError(fmtRange("sets of phases (list %d): %d sets do not fit the given arrays", t, r.count));
        return -1;
    }
    nsets = r.count;
    for (int k = 0; k < r.count; ++k) {
        a1[static_cast<size_t>(k)] = h.word(sets::firstArrayWord(k + 1));
        a2[static_cast<size_t>(k)] = h.word(sets::secondArrayWord(r.nalloc, k + 1));
    }
    r.next = r.first + r.hdrlen;
    lstctl.strnxt = r.slot + r.reclen;
    return 0;
}

bool setInRange(int t, const RecReader& r, int k, size_t nw, size_t np) {
    // k is held against the sets laid out, not the current count, so a set above a lowered count
    // can still be reached. A reader that was never opened has nalloc 0 and is refused here too.
    if (k < 1 || k > r.nalloc || r.reclen < sets::rec::kFom.count) {
        reportError(fmtRange("sets of phases (list %d): set %d is not in the list", t, k));
        return false;
    }
    // Only the weights and phases are measured; the array of figures of merit must bring
    // kFom.count words by itself.
    if (nw < static_cast<size_t>(r.m) || np < static_cast<size_t>(r.m)) {
        reportError(fmtRange("sets of phases (list %d): %d reflections do not fit the given arrays", t, r.m));
        return false;
    }
    return true;
}

int readPhaseSet(int t, RecReader& r, int k, std::span<Word> fom, std::span<float> weights, std::span<int> phases) {
    if (!setInRange(t, r, k, weights.size(), phases.size())) return -1;
    // Sets have equal length, so set k is addressed directly: for k=3 two records are skipped
    // after the header. Reading order is free.
    dskrd(r.first + r.hdrlen + (k - 1) * r.reclen, store.from(r.slot), r.reclen);
    const lists::WordView rec = store.view(r.slot);
    for (int j = 0; j < sets::rec::kFom.count; ++j) fom[static_cast<size_t>(j)] = rec.word(sets::rec::kFom[j].word);
    for (int j = 0; j < r.m; ++j) {
        int w = rec.get(sets::rec::phase(j + 1));
        // Each word holds weight step * kPhaseRadix + phase. Division yields the step, the
        // remainder is the phase, and the weight returns as a multiple of 1/kWeightScale.
        int q = w / sets::rec::kPhaseRadix;
        phases[static_cast<size_t>(j)] = w - sets::rec::kPhaseRadix * q;
        weights[static_cast<size_t>(j)] = static_cast<float>(q * (1.0 / sets::rec::kWeightScale));
    }
    return 0;
}

// The exact reverse of readPhaseSet, using the same slot. Phases must lie from 0 to below
// kPhaseRadix and weights must not be negative, or one part would spill into the other.
int writePhaseSet(int t, RecReader& r, int k, std::span<const Word> fom, std::span<float> weights,
             std::span<const int> phases) {
    if (!setInRange(t, r, k, weights.size(), phases.size())) return -1;
    const lists::WordView rec = store.view(r.slot);
    for (int j = 0; j < sets::rec::kFom.count; ++j) rec.word(sets::rec::kFom[j].word) = fom[static_cast<size_t>(j)];
    for (int j = 0; j < r.m; ++j) {
        float& w = weights[static_cast<size_t>(j)];
        // w refers to the caller's array, so the cap at 1 is visible to the caller afterwards.
        if (w > 1.0f) w = 1.0f;
        // Rounding to the nearest step means that a weight read back can differ from the one given
        // by up to half of 1/kWeightScale.
        long q = std::lround(static_cast<double>(w) * sets::rec::kWeightScale);
        rec.set(sets::rec::phase(j + 1), static_cast<int>(q * sets::rec::kPhaseRadix + phases[static_cast<size_t>(j)]));
    }
    dskwrt(r.first + r.hdrlen + (k - 1) * r.reclen, store.from(r.slot), r.reclen);
    dskfls();
    return 0;
}

// Works from a freshly fetched header instead of the reader, so the list need not have been opened
// before.
int updatePhaseSets(int t, RecReader& r, std::span<const Word> a1, std::span<const Word> a2, int nsets) {
    int times = 0, first = 0, last = 0, hdrlen = 0, length = 0;
    fetchHeader(t, times, first, last, hdrlen, length);
    const lists::WordView h = header();
    int stored = h.count(sets::kSetCount);
    int nalloc = sets::setsOfHeader(hdrlen);
    // The count can shrink but not grow: with 50 stored, 20 gives 20; with 20 stored, 30 also
    // gives 20.
    int n = std::min(nsets, stored);
    if (n < 0 || n > nalloc || static_cast<size_t>(n) > a1.size() || static_cast<size_t>(n) > a2.size()) {
        reportError(fmtRange("sets of phases (list %d): %d sets do not fit the list or the given arrays", t, n));
        return -1;
    }
    if (n < stored) h.set(sets::kSetCount, n);
    for (int k = 0; k < n; ++k) {
        h.word(sets::firstArrayWord(k + 1)) = a1[static_cast<size_t>(k)];
        h.word(sets::secondArrayWord(nalloc, k + 1)) = a2[static_cast<size_t>(k)];
    }
    dskwrt(first, h.words(), hdrlen);
    dskfls();
    // The reader is adjusted only if it stands on this same copy of the list, recognised by its
    // file address.
    if (r.first == first) r.count = n;
    return 0;
}

}  // namespace

// The routines for lists 16 and 17 differ only in list type and reader, so a change in the shared
// functions above affects both lists.
int newl16(int nsets) { return newPhaseSets(16, rflrd.l16, nsets); }
int opnl16(std::span<Word> a1, std::span<Word> a2, int& nsets) { return openPhaseSets(16, rflrd.l16, a1, a2, nsets); }
int rdset(int k, std::span<Word> fom, std::span<float> weights, std::span<int> phases) {
    return readPhaseSet(16, rflrd.l16, k, fom, weights, phases);
}
int wrset(int k, std::span<const Word> fom, std::span<float> weights, std::span<const int> phases) {
    return writePhaseSet(16, rflrd.l16, k, fom, weights, phases);
}
int updl16(std::span<const Word> a1, std::span<const Word> a2, int nsets) {
    return updatePhaseSets(16, rflrd.l16, a1, a2, nsets);
}
int newl17(int nsets) { return newPhaseSets(17, rflrd.l17, nsets); }
int opnl17(std::span<Word> a1, std::span<Word> a2, int& nsets) { return openPhaseSets(17, rflrd.l17, a1, a2, nsets); }
int rdset2(int k, std::span<Word> fom, std::span<float> weights, std::span<int> phases) {
    return readPhaseSet(17, rflrd.l17, k, fom, weights, phases);
}
int wrset2(int k, std::span<const Word> fom, std::span<float> weights, std::span<const int> phases) {
    return writePhaseSet(17, rflrd.l17, k, fom, weights, phases);
}
int updl17(std::span<const Word> a1, std::span<const Word> a2, int nsets) {
    return updatePhaseSets(17, rflrd.l17, a1, a2, nsets);
}

}  // namespace zix::lists
