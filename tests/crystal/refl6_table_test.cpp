// List 6 beyond its building: the refinement reflection table and its
// write-back, the F/sigma histogram, and the compact form of another
// program's list.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "crystal/refl6.h"
#include "lists/crystal_lists.h"
#include "lists/layout/list_header.h"
#include "lists/layout/content.h"
#include "lists/layout/ranges.h"
#include "lists/layout/reflections.h"
#include "lists/liststore.h"
#include "lists/refl_lists.h"
#include "lists/strfile.h"
#include "lists/workstore.h"
#include "tests/crystal/siteref.h"
#include "tests/lists/sffixture.h"

using zix::crystal::endl6;
using zix::crystal::fsghis;
using zix::crystal::fsghst;
using zix::crystal::FSigmaHistogram;
using zix::crystal::getref;
using zix::crystal::kReflectionTableEnd;
using zix::crystal::lsql6;
using zix::crystal::mkl106;
using zix::crystal::mkl18;
using zix::crystal::newl6;
using zix::crystal::nxtref;
using zix::crystal::putref;
using zix::crystal::putrtb;
using zix::crystal::reflectionTable;
using zix::crystal::rflcur;
using zix::lists::dskrd;
using zix::lists::emptyWorkStore;
using zix::lists::FetchedList;
using zix::lists::fetchList;
using zix::lists::packReflection;
using zix::lists::kWorkWords;
using zix::lists::lsqstore;
using zix::lists::lstctl;
using zix::lists::lsthdr;
using zix::lists::lststo;
using zix::lists::lsttab;
using zix::lists::putl1;
using zix::lists::putl2;
using zix::lists::setWorkStoreNext;
using zix::lists::store;
using zix::platform::Word;

namespace zix::test {
namespace {

namespace l6 = lists::l6;

// One reflection in plain numbers. The seven values from h to phase follow the order of words 1 to
// 7 of a list 6 record; the flag travels apart from them, as the argument of putref and getref,
// with 0 for a used record and 1 for a flagged one.
struct Rec {
    int h, k, l;
    double fo, sigma, fc, phase;
    int flag;
};

// A standard list 6 of these records, written through the list's writers.
void writeList(const std::vector<Rec>& recs) {
    emptyWorkStore();
    // The number of records is announced before the first one is written; an empty vector gives a
    // list without reflections.
    newl6(static_cast<int>(recs.size()));
    for (const Rec& r : recs) {
        // putref works on the record that rflcur.rec points at, so the words are filled before the
        // call and the view is taken anew on each turn.
        const lists::WordView w = lsqstore.view(rflcur.rec);
        const double v[7] = {double(r.h), double(r.k), double(r.l), r.fo, r.sigma, r.fc, r.phase};
        for (int j = 0; j < 7; ++j) w.word(j + 1).setr(v[j]);
        int flag = r.flag;
        putref(flag);
    }
    endl6();
}

// Reads the stored list 6 from its start until getref returns nonzero, flagged records included.
// It empties the work store first, so work store addresses a test took earlier, such as that of
// the reflection table, no longer hold afterwards.
std::vector<Rec> readList() {
    emptyWorkStore();
    lsql6();
    std::vector<Rec> out;
    int flag = 0;
    while (getref(flag) == 0) {
        const lists::WordView w = lsqstore.view(rflcur.rec);
        out.push_back({int(w.word(1).r()), int(w.word(2).r()), int(w.word(3).r()), w.word(4).r(), w.word(5).r(),
                       w.word(6).r(), w.word(7).r(), flag});
    }
    return out;
}

class ReflectionList : public StructureFile {};

TEST_F(ReflectionList, TableHoldsTheUsedRecordsAndWritesThemBack) {
    const std::vector<Rec> recs = {{1, 0, 0, 10, 1, 0, 0, 0}, {0, 1, 0, 2, 1, 0, 0, 1}, {0, 0, 1, 8, 1, 0, 0, 0},
                                   {1, 1, 0, 1, 1, 0, 0, 1}, {-2, 1, 3, 6, 0.5, 0, 0, 0}, {2, 2, 2, 1, 1, 0, 0, 1}};
    writeList(recs);
    emptyWorkStore();
    lsql6();
    const int before = lstctl.lsqnxt;
    int cell = -1;
    mkl106(cell);
    ASSERT_EQ(cell, 1);
    EXPECT_EQ(reflectionTable(), before);
    // Space is taken for the six records of the list and one end record, 7 x 7 = 49 words,
    // although just three records are used.
    EXPECT_EQ(lstctl.lsqnxt, before + 7 * 7);
    const int used[3] = {0, 2, 4};
    for (int i = 0; i < 3; ++i) {
        const Rec& r = recs[static_cast<size_t>(used[i])];
        EXPECT_EQ(lsqstore(before + 7 * i).r(), r.h);
        EXPECT_EQ(lsqstore(before + 7 * i + 2).r(), r.l);
        EXPECT_EQ(lsqstore(before + 7 * i + 3).r(), static_cast<float>(r.fo));
    }
    // The end mark stands right behind the third used record, at word 3 x 7 = 21, and not at the
    // end of the space taken.
    EXPECT_EQ(lsqstore(before + 21).r(), kReflectionTableEnd);
    bool registered = false;
    for (int i = 0; i < lsttab.count; ++i) registered = registered || lsttab.e[static_cast<size_t>(i)][0] == 106;
    EXPECT_TRUE(registered);

    // Fc and phase of the pass into the table, then back into the list.
    for (int i = 0; i < 3; ++i) {
        // Store addresses count from 0 within a record and view words from 1, so offsets 5 and 6
        // are words 6 and 7, Fc and phase.
        lsqstore(before + 7 * i + 5).setr(100.0 + i);
        lsqstore(before + 7 * i + 6).setr(180.0);
    }
    putrtb();
    const std::vector<Rec> back = readList();
    ASSERT_EQ(back.size(), recs.size());
    for (size_t i = 0; i < recs.size(); ++i) {
        EXPECT_EQ(back[i].flag, recs[i].flag);
        EXPECT_EQ(back[i].h, recs[i].h);
        EXPECT_EQ(back[i].fo, static_cast<float>(recs[i].fo));
    }
    // Table rows go back to the unflagged records in list order: rows 0, 1 and 2 belong to records
    // 0, 2 and 4, which gives 100, 101 and 102.
    EXPECT_EQ(back[0].fc, 100.0f);
    EXPECT_EQ(back[2].fc, 101.0f);
    EXPECT_EQ(back[4].fc, 102.0f);
    EXPECT_EQ(back[4].phase, 180.0f);
    EXPECT_EQ(back[1].fc, 0.0f);  // flagged: untouched
    EXPECT_EQ(back[5].h, 2);      // the flagged record behind the last used one stays
}

TEST_F(ReflectionList, TableThatDoesNotFitIsNotBuilt) {
    writeList({{1, 0, 0, 10, 1, 0, 0, 0}, {0, 1, 0, 9, 1, 0, 0, 0}});
    emptyWorkStore();
    lsql6();
    // Two records and an end record would need 3 x 7 = 21 words, more than the ten left here.
    setWorkStoreNext(kWorkWords - 10);
    int cell = -1;
    mkl106(cell);
    // A refused table is reported by cell 0 and must leave the next free word where it was; the
    // start value -1 shows that mkl106 did set the cell.
    EXPECT_EQ(cell, 0);
    EXPECT_EQ(lstctl.lsqnxt, kWorkWords - 10);
}

TEST_F(ReflectionList, FSigmaHistogram) {
    // 4.5 sigma counts in 1..5, sigma below 0.001 in all ten, a negative Fo
    // in none, 30 sigma in all ten; flagged records count too.
    writeList({{1, 0, 0, 4.5, 1, 0, 0, 0}, {0, 1, 0, 3, 0, 0, 0, 1}, {0, 0, 1, -2, 1, 0, 0, 0}, {1, 1, 0, 30, 1, 0, 0, 0}});
    emptyWorkStore();
    lsql6();
    fsghst();
    // The records at 30 sigma and with sigma 0 give 2 in all ten places; the one at 4.5 sigma adds
    // 1 to the first five.
    const std::array<int, 10> want = {3, 3, 3, 3, 3, 2, 2, 2, 2, 2};
    EXPECT_EQ(fsghis.n, want);
    // The histogram reads through the list, so it has to put the reading position back to the
    // first record for the next pass.
    EXPECT_EQ(rflcur.rdadr, rflcur.firstrec);
}

TEST_F(ReflectionList, CompactFormIsReadAndWrittenInItsOwnForm) {
    // Header of 20 words: form mark 0.0, record length 6, the scales behind
    // word 12 (word 10), the three-word group behind word 16 (word 11).
    const int hl = 20, rl = 6;
    // The first word is 128 times 1 (used) or 2 (flagged) plus h + 64; the second is 128 times k +
    // 64, plus l + 64. So 2 * 128 + 62 is a flagged h = -2, and 67 * 128 + 63 is k = 3, l = -1.
    // The scales divide the integers that follow: 123 / 10 = 12.3 and 45 / 100 = 0.45.
    const int first = storeCompactRefl6({{1 * 128 + 65, 64 * 128 + 66, 123, 45, 0, 0},    // 1 0 2 used: Fo 12.3, sigma 0.45
                                         {2 * 128 + 62, 67 * 128 + 63, 20, 100, 0, 0}},  // -2 3 -1 flagged: Fo 2, sigma 1
                                        {10.0f, 100.0f, 10.0f, 1.0f}, 1);

    std::vector<Rec> got = readList();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].h, 1);
    EXPECT_EQ(got[0].k, 0);
    EXPECT_EQ(got[0].l, 2);
    EXPECT_FLOAT_EQ(got[0].fo, 12.3f);
    EXPECT_FLOAT_EQ(got[0].sigma, 0.45f);
    EXPECT_EQ(got[0].flag, 0);
    EXPECT_EQ(got[1].h, -2);
    EXPECT_EQ(got[1].k, 3);
    EXPECT_EQ(got[1].l, -1);
    EXPECT_EQ(got[1].flag, 1);

    // Fc and phase of a pass written back: compact integers, end mark 11111.
    emptyWorkStore();
    lsql6();
    int flag = 0;
    ASSERT_EQ(nxtref(flag), 0);
    lsqstore(rflcur.rec + 5).setr(11.04);
    lsqstore(rflcur.rec + 6).setr(271.0);
    // Just the first record is put back before endl6, so the new list ends after it and the second
    // record is gone.
    putref(flag);
    endl6();
    std::vector<Word> back(static_cast<size_t>(hl + rl * 3));
    dskrd(first, back, static_cast<int>(back.size()));
    const lists::WordView b(back);
    EXPECT_EQ(b.get(lists::IntWord{hl + 1}), 1 * 128 + 65);
    EXPECT_EQ(b.get(lists::IntWord{hl + 5}), 110);  // 11.04 x 10
    EXPECT_EQ(b.get(lists::IntWord{hl + 6}), 271);
    // The end mark takes the place of the second record's first word, at 20 + 1 + 6 = 27.
    EXPECT_EQ(b.get(lists::IntWord{hl + 1 + rl}), 11111);
    EXPECT_EQ(b.get(lists::head::kForm), 0.0f);
    got = readList();
    ASSERT_EQ(got.size(), 1u);
    // The compact form keeps one decimal of Fc: 11.04 was stored as 110 and returns as 11.0.
    EXPECT_FLOAT_EQ(got[0].fc, 11.0f);
}


TEST_F(ReflectionList, ListWithoutEndRecordEndsAtItsLastWord) {
    // Three records and, in place of the end record, a fourth whose code is
    // no end mark: the reader stops at the list's last word.
    std::array<Word, 7> r{};
    r[0] = Word::ofInt(packReflection(1, 1, 2, 3));
    storeRefl6({r, r, r}, 0);
    emptyWorkStore();
    lsql6();
    // The count stops at 100, so a reader that misses the end fails the comparison instead of
    // looping forever.
    int flag = 0, n = 0;
    while (getref(flag) == 0 && n < 100) ++n;
    EXPECT_EQ(n, 4);
}


TEST_F(ReflectionList, RangesOfAListWithoutRecordsAreEmpty) {
    namespace l18 = lists::l18;
    namespace l3 = lists::l3;
    const double cell[6] = {10, 11, 12, 90, 90, 90};
    ASSERT_EQ(testref::loadSiteGroup("p 1", cell), 0);
    putl1(cell);
    putl2();
    // The header of list 3 is built from word 1 of the store, the place that store.view(1)
    // addresses below.
    lstctl.strnxt = 1;
    lsthdr(3);
    store.view(1).clear(6, l3::kHeaderLength);
    // Records would begin directly behind the header; none are added, so list 3 has no atoms
    // either.
    store.view(1).set(l3::kRecordOffset, l3::kHeaderLength);
    store.view(1).set(l3::kRecordLength, l3::sp::kLength);
    lststo(3, l3::kHeaderLength);
    writeList({});
    mkl18();
    const FetchedList got = fetchList(18);
    for (int c = 1; c <= l18::kColumns; ++c) {
        const lists::WordView col = got.view().at(l18::columnWord(c));
        // With no reflection to set them, both limits must read 0 and not the start values of a
        // search for extremes.
        EXPECT_EQ(col.get(l18::col::kObservedMin), 0.0f) << c;
        EXPECT_EQ(col.get(l18::col::kObservedMax), 0.0f) << c;
    }
}

}  // namespace
}  // namespace zix::test
