#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <vector>

#include "control/runctl.h"

#include "lists/liststore.h"
#include "lists/refl_lists.h"
#include "lists/strfile.h"
#include "sffixture.h"
#include "tests/common/blockreset.h"

using zix::control::runctl;
using zix::platform::Word;

namespace zix::lists {
namespace {

using test::StructureFile;

class ReflLists : public StructureFile {};

TEST(ReflectionCode, PacksAndUnpacksEveryCornerOfTheIndexRange) {
    struct Case {
        int n, h, k, l, code;
    } cases[] = {
        {1, -3, 0, 5, 3104837},
        {1, 0, 0, 0, 2097152 + 64 * 16384 + 64 * 128 + 64},
        {1, -64, -64, -64, 2097152},
        {1, 63, 63, 63, 2097152 + 127 * 16384 + 127 * 128 + 127},
        {0, -64, 63, -64, 127 * 128},
        {2, 63, -64, 63, 2 * 2097152 + 127 * 16384 + 127},
        {1023, 63, 63, 63, 1023 * 2097152 + 2097151},  // largest flag that keeps the code positive
    };
    for (const Case& c : cases) {
        EXPECT_EQ(packReflection(c.n, c.h, c.k, c.l), c.code);
        int n, h, k, l;
        unpackReflection(c.code, n, h, k, l);
        EXPECT_EQ(n, c.n);
        EXPECT_EQ(h, c.h);
        EXPECT_EQ(k, c.k);
        EXPECT_EQ(l, c.l);
    }
}

TEST(PhaseRestriction, TextsOfEveryCode) {
    const char* want[] = {nullptr,     "   any   ", "         ", "  30,210 ", "  45,225 ", "  60,240 ", "         ",
                          "  90,270 ", "         ", " 120,300 ", " 135,315 ", " 150,330 ", "         ", "   0,180 "};
    for (int c = 1; c <= 13; ++c) EXPECT_STREQ(phaseRestrictionText(c), want[c]) << c;
}

std::array<Word, 6> l7rec(int h, int k, int l, float e, float f, int u1000, int v1000, int w5, float sig) {
    return {Word::ofInt(packReflection(1, h, k, l)), Word::ofReal(e), Word::ofReal(f), Word::ofInt(u1000 * 32768 + v1000),
            Word::ofInt(w5), Word::ofReal(sig)};
}

TEST_F(ReflLists, NormalizedReflectionsRoundTripWithTheirHeaderRunWords) {
    testing::resetToStart(rflrun);
    rflrun.hmax = 12;
    rflrun.kmax = 9;
    rflrun.lmax = 30;
    rflrun.bover = 3.25f;
    rflrun.scale = 1.5f;
    rflrun.nref = 250;
    rflrun.nzro = 500;
    rflrun.weakf = 7.5f;
    rflrun.sigflag = 1;
    rflrun.projection = 2;
    runctl.radiation = 2;
    rflrun.snorm = 1.25;
    rflrun.snext = -2.0;
    const std::vector<std::array<Word, 6>> recs = {
        l7rec(-3, 0, 5, 2.5f, 100.0f, 250, 1000, 32 * 180 + 13, 1.25f),
        l7rec(-64, -64, -64, 0.1f, 1.0f, 32767, 32767, 1, -1.0f),
        l7rec(63, 63, 63, 9.0f, 5000.0f, 0, 0, 32 * 359 + 7, 0.1f),
    };
    newl7(3, 2, 67543);
    int count, nref, nzro, p25, p26;
    opnl7(count, nref, nzro, p25, p26);
    for (const auto& r : recs) ASSERT_EQ(wrl7(r), 0);
    // The reserved space holds one record more than announced, then no more.
    ASSERT_EQ(wrl7(recs[0]), 0);
    EXPECT_EQ(wrl7(recs[0]), -1);
    dskfls();

    // A later run: the run words come back from the header.
    testing::resetToStart(rflrun);
    runctl.radiation = 0;
    opnl7(count, nref, nzro, p25, p26);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(nref, 250);
    EXPECT_EQ(nzro, 500);
    EXPECT_EQ(p25, 2);
    EXPECT_EQ(p26, 67543);
    EXPECT_EQ(rflrun.lmax, 30);
    EXPECT_FLOAT_EQ(rflrun.bover, 3.25f);
    EXPECT_FLOAT_EQ(rflrun.weakf, 7.5f);
    EXPECT_EQ(rflrun.sigflag, 1);
    EXPECT_EQ(rflrun.projection, 2);
    EXPECT_EQ(runctl.radiation, 2);
    EXPECT_DOUBLE_EQ(rflrun.snorm, 1.25);
    EXPECT_DOUBLE_EQ(rflrun.snext, -2.0);
    runctl.radiation = 0;
    EXPECT_EQ(lstctl.strnxt, 44);

    struct Want {
        int h, k, l;
        float u, v;
    } want[] = {{-3, 0, 5, 0.25f, 1.0f}, {-64, -64, -64, 32.767f, 32.767f}, {63, 63, 63, 0.0f, 0.0f}};
    for (int i = 0; i < 3; ++i) {
        std::array<Word, 9> r;
        ASSERT_EQ(nxtl7(r), 0);
        EXPECT_EQ(r[0].i(), want[i].h);
        EXPECT_EQ(r[1].i(), want[i].k);
        EXPECT_EQ(r[2].i(), want[i].l);
        EXPECT_EQ(r[3], recs[i][1]);
        EXPECT_EQ(r[4], recs[i][2]);
        EXPECT_NEAR(r[5].r(), want[i].u, 1e-6);
        EXPECT_NEAR(r[6].r(), want[i].v, 1e-6);
        EXPECT_EQ(r[7], recs[i][4]);
        EXPECT_EQ(r[8], recs[i][5]);
    }

    // Header updates: -1 refreshes words 27 and 28, anything else is the seed.
    rflrun.weakf = 8.0f;
    rflrun.sigflag = 0;
    updl7(-1);
    updl7(12345);
    opnl7(count, nref, nzro, p25, p26);
    EXPECT_EQ(p26, 12345);
    EXPECT_FLOAT_EQ(rflrun.weakf, 8.0f);
    EXPECT_EQ(rflrun.sigflag, 0);

    // Word by word through the dump tool, in another process.
    auto words = dumpWords(7);
    EXPECT_EQ(words[8], "R 3");
    EXPECT_EQ(words[10], "R 30");
    EXPECT_EQ(words[26], "I 12345");
    EXPECT_EQ(words[29], "I 2");
    EXPECT_EQ(words[31], "I 3104837");
    EXPECT_EQ(words[34], "I " + std::to_string(250 * 32768 + 1000));
    EXPECT_EQ(words[35], "I 5773");
    EXPECT_EQ(words[36], "R 1.25");
    EXPECT_EQ(words[37], "I 2097152");
    EXPECT_EQ(words[40], "I 1073741823");  // the largest packed u, v keeps every bit
    EXPECT_EQ(words.size(), 6u * 3 + 36);
}

// Records of flag n and indices h, k, l with F = 10 h and 0.5 in word 3.
void storeL6(const std::vector<std::array<int, 4>>& refl, int endword) {
    std::vector<std::array<Word, 7>> recs;
    for (const auto& r : refl)
        recs.push_back({Word::ofInt(packReflection(r[0], r[1], r[2], r[3])), Word::ofReal(10.0 * r[1]), Word::ofReal(0.5)});
    test::storeRefl6(recs, endword);
}

TEST_F(ReflLists, ReflectionListReadersSkipFlaggedRecordsAndStopAtEitherEndRecord) {
    for (int endword : {11111, -11111}) {
        storeL6({{1, 1, 2, 3}, {2, 4, 5, 6}, {1, -7, 8, -9}}, endword);
        int count = 0;
        opnl6(0, count);
        EXPECT_EQ(count, 3);
        EXPECT_EQ(rflrun.hmax, 5);
        std::array<Word, 12> r;
        int flag = -5;
        ASSERT_EQ(rdl6(r, flag), 0);
        EXPECT_EQ(flag, 0);
        EXPECT_EQ(r[0].i(), 1);
        EXPECT_FLOAT_EQ(r[3].r(), 10.0f);
        EXPECT_EQ(r[11].i(), 0);
        ASSERT_EQ(rdl6(r, flag), 0);
        EXPECT_EQ(flag, 1);
        ASSERT_EQ(nxtl6(r), 0);
        EXPECT_EQ(r[0].i(), -7);
        EXPECT_EQ(r[2].i(), -9);
        EXPECT_EQ(nxtl6(r), -1) << endword;
        opnl6(1, count);  // rewind
        ASSERT_EQ(nxtl6(r), 0);
        EXPECT_EQ(r[0].i(), 1);
    }
    // All records flagged: the first call already gives the end.
    storeL6({{2, 1, 1, 1}, {2, 2, 2, 2}}, 11111);
    int count = 0;
    opnl6(0, count);
    std::array<Word, 12> r;
    EXPECT_EQ(nxtl6(r), -1);
    // No end record: the reader stops at the end of the list's space.
    storeL6({{1, 1, 1, 1}}, 0);
    opnl6(0, count);
    EXPECT_EQ(nxtl6(r), 0);
    EXPECT_EQ(nxtl6(r), -1);  // the zero word (flag field 0) is skipped, then the space ends
}

TEST_F(ReflLists, RelationshipListsTakeTheirItemsAtTheCallersSpacing) {
    struct Case {
        int type, w, s;
    } cases[] = {{8, 3, 3}, {9, 2, 3}, {10, 3, 3}, {11, 3, 3}, {12, 3, 3}, {20, 3, 7},
                 {21, 3, 7}, {24, 3, 3}, {26, 1, 1}, {27, 3, 3}};
    for (const Case& c : cases) {
        const int n = 4;
        std::vector<Word> items(static_cast<size_t>(n * c.s));
        for (size_t i = 0; i < items.size(); ++i) items[i].seti(static_cast<int>(1000 * c.type + i) | (1 << 30));
        int status = 0;
        putinv(status, c.type, n, n, 17, 2, 150, items);
        ASSERT_EQ(status, 0);
        int times, first, last, hdrlen, length;
        dirget(c.type, times, first, last, hdrlen, length);
        EXPECT_EQ(hdrlen, 19);
        EXPECT_EQ(length, (n + 1) * c.w + 19) << c.type;

        std::vector<Word> back(items.size());
        int nn, c1, c2, c3, c4;
        ASSERT_EQ(getinv(0, c.type, nn, c1, c2, c3, c4, back), 0);
        EXPECT_EQ(nn, n);
        EXPECT_EQ(c1, n);
        EXPECT_EQ(c2, 17);
        EXPECT_EQ(c4, 150);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < c.s; ++j) {
                size_t p = static_cast<size_t>(i * c.s + j);
                EXPECT_EQ(back[p].bits, j < c.w ? items[p].bits : 0u) << c.type << " " << i << " " << j;
            }
    }
}

// The record and relationship lists reserve one record more than they
// write (or, without items, write their header alone). Where the words
// written end on the last word of a block, the spare record lies beyond
// every block written: the file is still long enough for the next free
// word and opens again in a later run.
TEST_F(ReflLists, ReservedSpaceNeverLeavesTheNextFreeWordPastTheFile) {
    struct Case {
        const char* what;
        int written;  // words the writer puts into its list
        std::function<void()> write;
    };
    std::vector<Word> items(100, Word::ofInt(1));
    const Case cases[] = {
        {"one-phase seminvariants", 19 + 100, [&] { int st = 0; putinv(st, 26, 100, 0, 0, 0, 0, items); }},
        {"triplets, header alone", 19, [&] { int st = -1; putinv(st, 8, 300, 0, 0, 0, 0, {}); }},
        {"normalized reflections", 30 + 20 * 6, [&] {
             newl7(20, 0, 0);
             int count, nref, nzro, p25, p26;
             opnl7(count, nref, nzro, p25, p26);
             for (int i = 0; i < 20; ++i) ASSERT_EQ(wrl7(l7rec(1, 0, i, 1.0f, 10.0f, 0, 0, 1, 1.0f)), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        closeStructureFile();
        std::filesystem::remove(path_);
        reopen();
        // A list of cell parameters in front, so that the list ends on word 2047.
        lstctl.strnxt = 1;
        lsthdr(1);
        lststo(1, 2048 - kSfFirstList - c.written);
        c.write();
        int fre = 0;
        getfre(fre);
        closeStructureFile();
        EXPECT_GE(static_cast<long long>(std::filesystem::file_size(path_) / 4), fre);
        reopen();
    }
}

TEST_F(ReflLists, PsiZeroListReservesTwentyFiveWordsForTwoItems) {
    std::vector<Word> items = {Word::ofInt(1), Word::ofInt(2), Word::ofInt(3), Word::ofInt(4), Word::ofInt(5),
                               Word::ofInt(6)};
    int status = 0;
    putinv(status, 9, 2, 2, 0, 0, 0, items);
    auto words = dumpWords(9);
    EXPECT_EQ(words.size(), 25u);
    EXPECT_EQ(words[8], "R 19");
    EXPECT_EQ(words[20], "I 1");
    EXPECT_EQ(words[21], "I 2");
    EXPECT_EQ(words[22], "I 4");
    EXPECT_EQ(words[23], "I 5");
    EXPECT_EQ(words[24], "I 0");
}

TEST_F(ReflLists, PackedRelationshipWordsKeepEveryBit) {
    // A = B = 2047, C = 30, with the first-of-group bit 30; and the smallest
    // values A = B = -2048, C = 0.
    const int big = (2047 + 2048) * 131072 + (2047 + 2048) * 32 + 31 + (1 << 30);
    const int small = 1;
    std::vector<Word> items = {Word::ofInt(big), Word::ofInt(small), Word::ofInt(-big)};
    int status = 0;
    putinv(status, 8, 1, 1, 0, 0, 0, items);
    auto words = dumpWords(8);
    EXPECT_EQ(words[20], "I 1610612735");
    EXPECT_EQ(words[21], "I 1");
    EXPECT_EQ(words[22], "I -1610612735");
}

TEST_F(ReflLists, RelationshipListLimitsAndBadTypes) {
    std::vector<Word> items(5);
    int status = 0;
    // Two items of spacing 3 need 5 words; three items do not fit.
    putinv(status, 8, 3, 0, 0, 0, 0, items);
    EXPECT_EQ(status, -1);
    int t0, f0 = 0, l0, h0, n0;
    dirget(8, t0, f0, l0, h0, n0);
    EXPECT_EQ(f0, -1);
    // With a negative status only the header is written, whatever the array.
    status = -1;
    putinv(status, 8, 300, 1, 2, 3, 4, {});
    int n, c1, c2, c3, c4;
    EXPECT_EQ(getinv(-1, 8, n, c1, c2, c3, c4, {}), 0);
    EXPECT_EQ(n, 300);
    // Reading the items into an array that is too small is refused.
    status = 0;
    putinv(status, 8, 2, 0, 0, 0, 0, items);
    std::vector<Word> small(4);
    EXPECT_EQ(getinv(0, 8, n, c1, c2, c3, c4, small), -1);
    EXPECT_ANY_THROW(putinv(status, 13, 1, 0, 0, 0, 0, items));
    EXPECT_ANY_THROW(getinv(0, 7, n, c1, c2, c3, c4, items));
}

TEST_F(ReflLists, SetsOfPhasesPackWeightAndPhase) {
    rflrun.nref = 4;
    ASSERT_EQ(newl16(4), 0);
    std::array<Word, 11> fom;
    for (int i = 0; i < 11; ++i) fom[i].setr(0.5 + i);
    struct Case {
        float weight, wantWeight;
        int phase;
        int word;
    } cases[] = {
        {1.7f, 1.0f, 90, 1000000 * 512 + 90},
        {0.0000004f, 0.0f, 511, 511},
        {0.25f, 0.25f, 0, 250000 * 512},
        {1.0f, 1.0f, 511, 1000000 * 512 + 511},
    };
    std::vector<float> w;
    std::vector<int> ph;
    for (const Case& c : cases) {
        w.push_back(c.weight);
        ph.push_back(c.phase);
    }
    ASSERT_EQ(wrset(2, fom, w, ph), 0);
    EXPECT_FLOAT_EQ(w[0], 1.0f);  // the caller's weight is limited too
    std::array<Word, 4> a1, a2;
    int nsets = 0;
    ASSERT_EQ(opnl16(a1, a2, nsets), 0);
    EXPECT_EQ(nsets, 4);
    std::array<Word, 11> fback;
    std::vector<float> wb(4);
    std::vector<int> pb(4);
    ASSERT_EQ(rdset(2, fback, wb, pb), 0);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(wb[i], cases[i].wantWeight) << i;
        EXPECT_EQ(pb[i], cases[i].phase) << i;
    }
    EXPECT_EQ(fback[10], fom[10]);
    ASSERT_EQ(rdset(1, fback, wb, pb), 0);  // an untouched set reads as zeros
    EXPECT_EQ(pb[0], 0);
    EXPECT_EQ(rdset(5, fback, wb, pb), -1);  // no fifth set
    EXPECT_EQ(rdset(0, fback, wb, pb), -1);

    // The per-set arrays (figures of merit and slots, reals); more sets
    // than stored keep the stored number.
    std::array<Word, 6> u1, u2;
    for (int i = 0; i < 6; ++i) {
        u1[i].setr(i + 1);
        u2[i].setr(-i);
    }
    ASSERT_EQ(updl16(u1, u2, 6), 0);
    ASSERT_EQ(opnl16(a1, a2, nsets), 0);
    EXPECT_EQ(nsets, 4);
    EXPECT_EQ(a1[3], u1[3]);
    EXPECT_EQ(a2[2], u2[2]);
    ASSERT_EQ(updl16(u1, u2, 2), 0);
    ASSERT_EQ(opnl16(a1, a2, nsets), 0);
    EXPECT_EQ(nsets, 2);
    // The records did not move when the count shrank.
    ASSERT_EQ(rdset(2, fback, wb, pb), 0);
    EXPECT_EQ(pb[0], 90);

    auto words = dumpWords(16);
    EXPECT_EQ(words[10], "R 23");
    EXPECT_EQ(words[11], "R 2");
    EXPECT_EQ(words[23 + 15 + 12], "I " + std::to_string(1000000 * 512 + 90));
    EXPECT_EQ(words[23 + 15 + 15], "I 512000511");
    EXPECT_EQ(words.size(), 23u + 4 * 15);
}

TEST_F(ReflLists, MixedSetsKeepTheirOwnReaderBesideList16) {
    rflrun.nref = 2;
    ASSERT_EQ(newl16(1), 0);
    ASSERT_EQ(newl17(2), 0);
    std::array<Word, 11> fom{};
    std::vector<float> w = {0.5f, 0.5f};
    std::vector<int> p16 = {16, 16}, p17 = {17, 17};
    ASSERT_EQ(wrset(1, fom, w, p16), 0);
    ASSERT_EQ(wrset2(2, fom, w, p17), 0);
    std::vector<int> back(2);
    ASSERT_EQ(rdset(1, fom, w, back), 0);
    EXPECT_EQ(back[1], 16);
    ASSERT_EQ(rdset2(2, fom, w, back), 0);
    EXPECT_EQ(back[1], 17);
    auto words = dumpWords(17);
    EXPECT_EQ(words.size(), 19u + 2 * 13);
    EXPECT_EQ(words[10], "R 19");
    EXPECT_EQ(words[19 + 13 + 12], "I " + std::to_string(500000 * 512 + 17));
}

TEST_F(ReflLists, PseudotranslationListIsOptional) {
    std::array<int, 12> v{};
    Word a = Word::ofReal(-1), b = Word::ofReal(-1);
    EXPECT_FALSE(getl19(v, a, b));
    EXPECT_FLOAT_EQ(a.r(), -1.0f);
    std::array<int, 12> put = {1, 0, 0, 2, 1, 0, 0, 0, 1, -1, 12, 24};
    putl19(put, Word::ofReal(0.42), Word::ofReal(3));
    ASSERT_TRUE(getl19(v, a, b));
    EXPECT_EQ(v, put);
    EXPECT_FLOAT_EQ(a.r(), 0.42f);
    EXPECT_FLOAT_EQ(b.r(), 3.0f);
    auto w = dumpWords(19);
    EXPECT_EQ(w.size(), 20u);
    EXPECT_EQ(w[6], "R 0.419999987");
    EXPECT_EQ(w[11], "R 2");
    EXPECT_EQ(w[19], "R 24");
    EXPECT_EQ(w[20], "R 0");
}

}  // namespace
}  // namespace zix::lists
