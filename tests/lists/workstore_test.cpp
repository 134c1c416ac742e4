#include <gtest/gtest.h>

#include <cmath>

#include "lists/crystal_lists.h"
#include "lists/liststore.h"
#include "lists/peak_list.h"
#include "lists/refl_lists.h"
#include "lists/strfile.h"
#include "lists/workstore.h"
#include "sffixture.h"
#include "tests/common/blockreset.h"

using zix::platform::Word;

namespace zix::lists {
namespace {

using test::StructureFile;

class WorkStoreLists : public StructureFile {
protected:
    void SetUp() override {
        StructureFile::SetUp();
    }
};

// Reflection list 6 with observed F in word 2 and calculated F in word 4.
void storeL6(const std::vector<std::array<float, 3>>& fobs) {
    std::vector<std::array<Word, 7>> recs;
    for (const auto& f : fobs)
        recs.push_back({Word::ofInt(packReflection(static_cast<int>(f[2]), 1, 2, 3)), Word::ofReal(f[0]), Word{},
                        Word::ofReal(f[1])});
    test::storeRefl6(recs, 11111);
}

std::vector<float> fetchL4() {
    lstctl.lsqnxt = 1;
    int times = 0, count = 0;
    lstrd(4, times, 1, count);
    std::vector<float> v;
    for (int i = 6; i <= count; ++i) v.push_back(store(i).r());
    return v;
}

TEST_F(WorkStoreLists, DefaultWeightingSchemesFromTheObservedRange) {
    // Fo 2.5 .. 180 (the flagged 500 is skipped); Fc chosen so that P runs 3 .. 120.
    storeL6({{{2.5f, 3.25f, 1}}, {{180.0f, 90.0f, 1}}, {{500.0f, 1.0f, 2}}, {{60.0f, 150.0f, 1}}});
    struct Case {
        int scheme;
        std::vector<float> want;  // scheme word, count, parameters
    } cases[] = {
        {8, {8, 1, 10.0f}},
        {2, {2, 3, 5.0f, 1.0f, 2.0f / 180.0f}},
        {3, {3, 1, 1.0f}},
        {4, {4, 1, 1.0f}},
        {5, {5, 0}},
        {6, {6, 1, 1.0f}},
        {7, {7, 2, 180.0f, 2.5f}},
        {9, {9, 0}},
        {10, {10, 0}},
        {11, {11, 4, 1.0f, 5.0f, 1.0f, 2.0f / 180.0f}},
        {12, {12, 2, 6.0f, 2.0f / 120.0f}},
        {1, {1, 1, 10.0f}},
        {13, {1, 1, 10.0f}},
        {0, {1, 1, 10.0f}},
    };
    for (const Case& c : cases) {
        lstctl.lsqnxt = 1;
        ASSERT_EQ(defl4(c.scheme, 0), 0);
        std::vector<float> got = fetchL4();
        ASSERT_EQ(got.size(), 6u) << c.scheme;  // always 11 words
        for (size_t i = 0; i < c.want.size(); ++i) EXPECT_NEAR(got[i], c.want[i], 1e-6) << c.scheme << " " << i;
        for (size_t i = c.want.size(); i < 6; ++i) EXPECT_EQ(got[i], 0.0f) << c.scheme;
    }
    // keep = 1 builds the list in the work store and stores nothing.
    int times, first, last, hdrlen, length;
    dirget(4, times, first, last, hdrlen, length);
    lstctl.lsqnxt = 1;
    ASSERT_EQ(defl4(8, 1), 0);
    EXPECT_FLOAT_EQ(lsqstore(8).r(), 10.0f);
    int times2;
    dirget(4, times2, first, last, hdrlen, length);
    EXPECT_EQ(times2, times);
}

TEST_F(WorkStoreLists, GivenWeightingParameters) {
    const float values[] = {50.0f, 3.0f, 7.0f};
    ASSERT_EQ(putl4(7, 2, values), 0);
    EXPECT_EQ(fetchL4(), (std::vector<float>{7, 2, 50, 3}));
    lstctl.lsqnxt = 1;
    ASSERT_EQ(putl4(5, 3, values), 0);  // scheme 5 takes no parameters
    EXPECT_EQ(fetchL4(), (std::vector<float>{5, 0, 0, 0, 0, 0}));
    lstctl.lsqnxt = 1;
    EXPECT_EQ(putl4(7, 4, values), -1);  // four parameters were not given
    lstctl.lsqnxt = 1;
    ASSERT_EQ(putl4(12, 3, values), 0);
    auto w = dumpWords(4);
    EXPECT_EQ(w.size(), 10u);
    EXPECT_EQ(w[6], "R 12");
    EXPECT_EQ(w[7], "R 3");
    EXPECT_EQ(w[10], "R 7");
}

void peak(int i, int code, const std::string& lab) {
    auto u = static_cast<size_t>(i);
    pktab.code[u] = code;
    pktab.x[u] = 0.1f * i;
    pktab.y[u] = 0.2f;
    pktab.z[u] = 0.3f;
    pktab.height[u] = 50.0f + i;
    pktab.occ[u] = 0.5f;
    pktab.b[u] = 1.5f * i;
    pklab.lab[u] = lab;
}

TEST_F(WorkStoreLists, AtomListFromThePeakTable) {
    celcon.nsp = 2;
    celcon.sym[1] = "C ";
    celcon.sym[2] = "Cl";
    peak(1, 101, "C(1)");
    peak(2, 0, "Q1");
    peak(3, -200, "CL(12)");
    peak(4, 0, "Q2");
    peak(5, 105, "C(1234)");
    pktab.npk = 5;
    pkrun.scale = 40.0f;
    rflrun.bover = 2.75f;
    for (int i = 0; i < 9; ++i) vorient.m[static_cast<size_t>(i)] = static_cast<float>(i);
    connls.count = 2;
    connls.e[1] = {1, 2, 0};
    connls.e[2] = {-3, 2, 1};
    ASSERT_EQ(mkl5(), 0);
    EXPECT_EQ(pktab.code[3], 200);  // made non-negative in the table

    auto w = dumpWords(5);
    EXPECT_EQ(w.size(), 36u + 3 * 38 + 1 + 6);
    EXPECT_EQ(w[5], "R 1");
    EXPECT_EQ(w[11], "R 3");
    EXPECT_EQ(w[12], "R 1");
    EXPECT_EQ(w[25], "R 8");
    EXPECT_EQ(w[28], "R 40");
    EXPECT_EQ(w[29], "R 2.75");
    EXPECT_EQ(w[37], "T 'C   '");
    EXPECT_EQ(w[38], "R 1");
    EXPECT_EQ(w[37 + 38], "T 'Cl  '");
    EXPECT_EQ(w[38 + 38], "R 12");
    EXPECT_EQ(w[50 + 38], "T 'cl  '");  // label in lower case, two characters a word
    EXPECT_EQ(w[51 + 38], "T '(1  '");
    EXPECT_EQ(w[38 + 76], "R 1234");
    EXPECT_EQ(w[42 + 76], "R 7.5");     // B of entry 5
    EXPECT_EQ(w[48 + 76], "R 0.5");     // occupancy
    EXPECT_EQ(w[70 + 76], "R 55");      // height
    EXPECT_EQ(w[151], "I 2");
    EXPECT_EQ(w[155], "I -3");

    // A bond naming atom 4 of three drops the whole table.
    connls.e[2] = {4, 1, 0};
    lstctl.lsqnxt = 1;
    ASSERT_EQ(mkl5(), 0);
    w = dumpWords(5);
    EXPECT_EQ(w.size(), 36u + 3 * 38);
    EXPECT_EQ(w[12], "R 0");
    // Without a recycling scale the overall values are -1 and 3.
    pkrun.scale = 100.0f;
    lstctl.lsqnxt = 1;
    ASSERT_EQ(newl5(), 0);
    EXPECT_FLOAT_EQ(lsqstore(28).r(), -1.0f);
    EXPECT_FLOAT_EQ(lsqstore(29).r(), 3.0f);
}

// The recycling's scale S relates sqrt(K) Fo (K the scale word of the
// normalized reflections) to |Fc|, while list 6 holds Fo itself: list 5
// made from the peaks takes k = S / sqrt(K) and the Wilson B of list 7, so
// that the first refinement starts on the scale of the recycling. The
// scale word comes back with list 15 in a later job.
TEST_F(WorkStoreLists, AtomListFromThePeaksTakesTheRecyclingScale) {
    setNormalizationResult(0.0f, 1.25f, 16.0f, 0, 0);
    newl7(0, 0, 67543);
    testing::resetToStart(pktab);
    testing::resetToStart(pkrun);
    pktab.npk = 0;
    setRecyclingScale(1.2f);
    ASSERT_EQ(putl15(0, 0), 0);
    testing::resetToStart(pkrun);
    int n = 0, p = 1, bonds = 0;
    ASSERT_EQ(getl15(n, p, bonds), 0);
    EXPECT_FLOAT_EQ(pkrun.scale, 1.2f);
    rflrun.bover = 7.0f;  // the header's value counts, not a stale run word
    lstctl.lsqnxt = 1;
    ASSERT_EQ(newl5(), 0);
    EXPECT_FLOAT_EQ(lsqstore(28).r(), 0.3f);
    EXPECT_FLOAT_EQ(lsqstore(29).r(), 1.25f);
    // No scale from a recycling: 0, or the integer 1 that earlier builds
    // stored in the word (a denormal as a real), asks the refinement for a
    // scale pass first.
    for (const Word w : {Word::ofReal(0.0f), Word::ofInt(1)}) {
        setRecyclingScale(w.r());
        lstctl.lsqnxt = 1;
        ASSERT_EQ(newl5(), 0);
        EXPECT_FLOAT_EQ(lsqstore(28).r(), -1.0f);
        EXPECT_FLOAT_EQ(lsqstore(29).r(), 3.0f);
    }
}

// The one way the sections make list 5 from the peaks: the table comes
// from list 15 (with its count), the bonds of the table's entries become
// bonds of the atoms' numbers in list 5 (bonds to plain peaks dropped, the
// image sign kept) and the connectivity list keeps the table's numbering.
TEST_F(WorkStoreLists, AtomListFromTheStoredPeaksWithTheirBonds) {
    celcon.nsp = 2;
    celcon.sym[1] = "C ";
    celcon.sym[2] = "O ";
    peak(1, 101, "C(1)");
    peak(2, 0, "Q(2)");
    peak(3, 201, "O(3)");
    peak(4, 0, "Q(4)");
    peak(5, 101, "C(5)");
    const std::vector<std::array<int, 3>> table = {{1, 3, 0}, {3, 5, 0}, {1, 2, 0}, {-5, 1, 0}, {4, 5, 0}};
    connls.count = static_cast<int>(table.size());
    for (size_t k = 0; k < table.size(); ++k) connls.e[k + 1] = table[k];
    ASSERT_EQ(putl15(5, 1), 0);
    // A later job: the peak table is filled from list 15 without its count.
    pktab.npk = 0;
    connls.count = 0;
    lstctl.lsqnxt = 1;
    ASSERT_EQ(makeAtomListFromPeaks(), 0);
    EXPECT_EQ(lstctl.lsqnxt, 1);
    EXPECT_EQ(pktab.npk, 5);
    auto w = dumpWords(5);
    ASSERT_EQ(w.size(), 36u + 3 * 38 + 1 + 9);
    EXPECT_EQ(w[11], "R 3");  // atoms
    EXPECT_EQ(w[12], "R 1");  // with a bond table
    EXPECT_EQ(w[37 + 38], "T 'O   '");
    const size_t b = 36 + 3 * 38 + 1;
    EXPECT_EQ(w[b], "I 3");
    const char* want[] = {"I 1", "I 2", "I 0", "I 2", "I 3", "I 0", "I -3", "I 1", "I 0"};
    for (size_t k = 0; k < 9; ++k) EXPECT_EQ(w[b + 1 + k], want[k]) << k;
    ASSERT_EQ(connls.count, 5);
    for (size_t k = 0; k < table.size(); ++k) EXPECT_EQ(connls.e[k + 1], table[k]) << k;
}

// Peaks alone make no model: an error, and no list 5 is stored.
TEST_F(WorkStoreLists, NoAtomListFromPeaksAlone) {
    peak(1, 0, "Q(1)");
    ASSERT_EQ(putl15(1, 0), 0);
    lstctl.lsqnxt = 1;
    EXPECT_EQ(makeAtomListFromPeaks(), -1);
    EXPECT_FALSE(listPresent(5));
}

TEST_F(WorkStoreLists, AtomListLoadsLowerCasedWithItsBondTable) {
    celcon.nsp = 1;
    celcon.sym[1] = "N ";
    peak(1, 101, "N(1)");
    peak(2, 101, "N(2)");
    pktab.npk = 2;
    connls.count = 1;
    connls.e[1] = {1, 2, 1};
    ASSERT_EQ(mkl5(), 0);
    lstctl.lsqnxt = 501;
    ASSERT_EQ(lsql5(), 0);
    EXPECT_EQ(lstdsc.atrec, 537);
    EXPECT_EQ(lstdsc.natom, 2);
    EXPECT_EQ(lsqstore(537).text(), "n   ");
    EXPECT_EQ(lsqstore(537 + 13).text(), "n(  ");
    EXPECT_FLOAT_EQ(lsqstore(515).r(), 3.0f);   // bond width
    EXPECT_EQ(lsqstore(537 + 76).i(), 1);      // bond count
    EXPECT_EQ(lstctl.lsqnxt, 537 + 76 + 4);
    // Selection flags.
    lsqstore(537 + 30).setr(-0.0);
    EXPECT_EQ(issel(537), 0);
    lsqstore(537 + 30).setr(-1.0);
    EXPECT_EQ(issel(537), 1);
    lsqstore(537 + 38 + 30).setr(2.0);
    clrsel();
    EXPECT_EQ(issel(537), 0);
    EXPECT_EQ(issel(537 + 38), 0);

    // Saved copy 35 and back.
    lstctl.lsqnxt = 2000;
    ASSERT_EQ(sav35(), 0);
    lstctl.lsqnxt = 3000;
    ASSERT_EQ(lsql35(), 0);
    EXPECT_EQ(savatm.w[3], 36);
    EXPECT_EQ(savatm.w[5], 2);
    EXPECT_FLOAT_EQ(lsqstore(3001).r(), 35.0f);
    ASSERT_EQ(rst35(), 0);
    auto w = dumpWords(5);
    EXPECT_EQ(w[2], "R 5");
    EXPECT_EQ(w[3], "R 2");  // second version of list 5
    EXPECT_EQ(w[37], "T 'n   '");

    // Without a bond table the loader writes a zero count behind the atoms.
    connls.count = 0;
    lstctl.lsqnxt = 1;
    ASSERT_EQ(mkl5(), 0);
    connls.count = 5;
    lstctl.lsqnxt = 1;
    ASSERT_EQ(lsql5(), 0);
    EXPECT_EQ(connls.count, 0);
    EXPECT_EQ(lsqstore(37 + 76).i(), 0);
    EXPECT_EQ(lstctl.lsqnxt, 37 + 77);
}

TEST_F(WorkStoreLists, CellAndContentLoadersAndTheReflectionSineSquared) {
    const double cell[6] = {5.0, 10.0, 20.0, 90, 90, 90};
    putl1(cell);
    lstctl.lsqnxt = 100;
    ASSERT_EQ(lsql1(), 0);
    EXPECT_EQ(lstdsc.cell, 105);
    EXPECT_EQ(lstdsc.s2, 100 + 54 + 10);
    EXPECT_EQ(lstctl.lsqnxt, 100 + 55 + 15);
    struct Case {
        int h, k, l;
        double want;
    } cases[] = {{1, 0, 0, 0.01}, {0, 1, 0, 0.0025}, {0, 0, 2, 0.0025}, {-2, 3, -4, 0.04 + 0.0225 + 0.01}};
    for (const Case& c : cases) EXPECT_NEAR(s2refl(c.h, c.k, c.l), c.want, 1e-7);

    lstctl.strnxt = 1;
    lsthdr(3);
    store(6).setr(2);
    store(7).setr(12);
    store(8).setr(22);
    for (int i = 9; i <= 56; ++i) store(i) = Word{};
    store(13).sett("CL  ");
    store(35).sett("Ca  ");
    lststo(3, 56);
    lstctl.lsqnxt = 10;
    ASSERT_EQ(lsql3(), 0);
    EXPECT_EQ(lsqstore(22).text(), "cl  ");
    EXPECT_EQ(lsqstore(44).text(), "ca  ");
    EXPECT_EQ(lstdsc.sparr1, 66);
    EXPECT_EQ(lstdsc.sparr2, 68);
    EXPECT_EQ(lstctl.lsqnxt, 70);
}

TEST_F(WorkStoreLists, StoreLimits) {
    // A list longer than the list store cannot pass through it.
    lstctl.lsqnxt = 1;
    lsqhdr(22);
    EXPECT_EQ(lsqsto(22, 30001), -1);
    int times, first = 0, last, hdrlen, length;
    dirget(22, times, first, last, hdrlen, length);
    EXPECT_EQ(first, -1);
    EXPECT_EQ(lsqsto(0, 10), 0);  // a listing line, nothing stored
    // A loader whose list would pass the end of the work store.
    const double cell[6] = {5, 5, 5, 90, 90, 90};
    putl1(cell);
    lstctl.lsqnxt = kWorkWords - 60;
    EXPECT_EQ(lsql1(), -1);
    EXPECT_EQ(lstctl.lsqnxt, kWorkWords - 60);
    lstctl.lsqnxt = kWorkWords - 69;
    EXPECT_EQ(lsql1(), 0);
    // Missing lists end the run.
    lstctl.lsqnxt = 1;
    EXPECT_ANY_THROW(lsql5());
    EXPECT_ANY_THROW(lsql12());
}

TEST_F(WorkStoreLists, RefinementDirectiveCopiesRoundTrip) {
    lstctl.strnxt = 1;
    lsthdr(12);
    // Header words are reals, card words integers.
    for (int i = 6; i <= 13; ++i) store(i).setr(i);
    for (int i = 14; i <= 40; ++i) store(i).seti(i);
    lststo(12, 40);
    lstctl.lsqnxt = 7;
    ASSERT_EQ(lsql12(), 0);
    EXPECT_EQ(lsqctl.l12, (std::array<int, 6>{6, 7, 8, 9, 10, 11}));
    lstctl.lsqnxt = 100;
    ASSERT_EQ(sav36(), 0);
    lstctl.lsqnxt = 200;
    ASSERT_EQ(lsql36(), 0);
    EXPECT_EQ(lsqctl.l36[5], 11);
    ASSERT_EQ(rst36(), 0);
    auto w = dumpWords(12);
    EXPECT_EQ(w.size(), 40u);
    EXPECT_EQ(w[2], "R 12");
    EXPECT_EQ(w[3], "R 2");
    EXPECT_EQ(w[13], "R 13");
    EXPECT_EQ(w[40], "I 40");
}

}  // namespace
}  // namespace zix::lists
