/*
 * Stores the peak table as list 15, reads it back and compares both the restored tables and the
 * raw words of the dump. Tests fill the shared blocks, call putl15, usually reset the blocks, then
 * call getl15, so what comes back must have passed through the list. The same cycle covers the
 * copies made by sav15 and sav32. The label tests at the end work on the blocks alone, with no
 * list written.
 */
#include <gtest/gtest.h>

#include "control/runctl.h"
#include "control/blocks.h"
#include "lists/crystal_lists.h"
#include "lists/liststore.h"
#include "lists/peak_list.h"
#include "lists/strfile.h"
#include "sffixture.h"
#include "tests/common/blockreset.h"

using zix::control::resetAllBlocks;
using zix::control::runctl;

namespace zix::lists {
namespace {

using test::StructureFile;

class PeakList : public StructureFile {
protected:
    void SetUp() override {
        StructureFile::SetUp();
    }
};

// Fills entry i in memory only; the list changes when putl15 runs. Height and b depend on i (entry
// 3 gets height 300, entry 7 gets b 9), so a record read into the wrong entry shows up.
void setPeak(int i, int code, float x, const std::string& lab) {
    auto u = static_cast<size_t>(i);
    pktab.code[u] = code;
    pktab.x[u] = x;
    pktab.y[u] = x + 0.1f;
    pktab.z[u] = x + 0.2f;
    pktab.height[u] = 100.0f * i;
    pktab.occ[u] = 1.0f;
    pktab.b[u] = 2.0f + i;
    pklab.lab[u] = lab;
}

// A code is split into hundreds and remainder: 1299 is stored as 12 and 99. Negative codes store
// remainder 0, and a nonzero species with remainder 0 reads back negative, so 300 and -301 both
// return as -300.
TEST_F(PeakList, SpeciesCodesRoundTripAsTheListStoresThem) {
    struct Case {
        int code, w1, w3, back;
    } cases[] = {
        {301, 3, 1, 301}, {-300, 3, 0, -300}, {300, 3, 0, -300}, {0, 0, 0, 0},
        {-301, 3, 0, -300}, {1299, 12, 99, 1299}, {-100, 1, 0, -100},
    };
    int n = 0;
    for (const Case& c : cases) {
        ++n;
        setPeak(n, c.code, 0.01f * n, "C(" + std::to_string(n) + ")");
    }
    ASSERT_EQ(putl15(n, 0), 0);
    auto words = dumpWords(15);
    EXPECT_EQ(words.size(), 30000u);
    for (int i = 0; i < n; ++i) {
        // Records of 11 words follow 30 header words, so peak 1 starts at word 31 and peak 2 at
        // word 42.
        int r = 31 + 11 * i;
        EXPECT_EQ(words[r], "I " + std::to_string(cases[i].w1)) << i;
        EXPECT_EQ(words[r + 1], "I " + std::to_string(i + 1));
        EXPECT_EQ(words[r + 2], "I " + std::to_string(cases[i].w3)) << i;
    }
    // The eight-character label fills the last two words of the record, four characters each,
    // padded with blanks.
    EXPECT_EQ(words[31 + 9], "T 'C(1)'");
    EXPECT_EQ(words[31 + 10], "T '    '");
    EXPECT_EQ(words[31 + 3], "R 0.00999999978");

    testing::resetToStart(pktab);
    int nn = 0, p = 1, bonds = -1;
    ASSERT_EQ(getl15(nn, p, bonds), 0);
    EXPECT_EQ(nn, n);
    EXPECT_EQ(bonds, 0);
    for (int i = 0; i < n; ++i) EXPECT_EQ(pktab.code[i + 1], cases[i].back) << cases[i].code;
    EXPECT_FLOAT_EQ(pktab.height[3], 300.0f);
    EXPECT_FLOAT_EQ(pktab.b[7], 9.0f);
    EXPECT_EQ(pklab.lab[2], "C(2)    ");
}

TEST_F(PeakList, HeaderRunWordsViewMatrixAndBondTableComeBack) {
    setPeak(1, 601, 0.5f, "Fe(1)");
    setPeak(2, 0, 0.6f, "Q2");
    // Entry 0 holds no peak, yet its b value must survive the round trip too.
    pktab.b[0] = 4.5f;
    pkrun.setch = 1001;
    pkrun.recyc = {7, -8};
    pkrun.scale = 1.25f;
    pkrun.grid = {48, 60, 72};
    runctl.lastr = 0.2375;
    for (int i = 0; i < 9; ++i) vorient.m[static_cast<size_t>(i)] = 0.1f * i;
    connls.count = 2;
    connls.e[1] = {1, 2, 0};
    connls.e[2] = {2, -1, 1};
    ASSERT_EQ(putl15(2, 1), 0);

    testing::resetToStart(pktab);
    testing::resetToStart(pkrun);
    connls.count = 0;
    testing::resetToStart(vorient);
    runctl.lastr = 0;
    int n = 0, p = 1, bonds = 0;
    ASSERT_EQ(getl15(n, p, bonds), 0);
    EXPECT_EQ(bonds, 1);
    EXPECT_EQ(pkrun.setch, 1001);
    EXPECT_EQ(pkrun.recyc, (std::array<int, 2>{7, -8}));
    EXPECT_FLOAT_EQ(pkrun.scale, 1.25f);  // the recycling's scale S
    EXPECT_EQ(pkrun.grid, (std::array<int, 3>{48, 60, 72}));
    EXPECT_FLOAT_EQ(static_cast<float>(runctl.lastr), 0.2375f);
    EXPECT_FLOAT_EQ(pktab.b[0], 4.5f);
    EXPECT_FLOAT_EQ(vorient.m[8], 0.8f);
    ASSERT_EQ(connls.count, 2);
    EXPECT_EQ(connls.e[2], (std::array<int, 3>{2, -1, 1}));

    auto words = dumpWords(15);
    EXPECT_EQ(words[9], "R 1001");
    EXPECT_EQ(words[13], "I -8");
    EXPECT_EQ(words[15], "R 1.25");
    EXPECT_EQ(words[18], "I 72");
    // Two records from word 31 end at word 52, so the count is word 53 and the bonds take words 54
    // to 56 and 57 to 59.
    EXPECT_EQ(words[53], "I 2");   // bond count behind the two records
    EXPECT_EQ(words[57], "I 2");
    EXPECT_EQ(words[58], "I -1");
    EXPECT_EQ(words[60], "R 0");
}

// A start outside 1 to 500 becomes 1. Start 498 is the last that fits three records, filling
// entries 498 to 500.
TEST_F(PeakList, StartPositionAndCapacity) {
    for (int i = 1; i <= 3; ++i) setPeak(i, 100 * i + 1, 0.1f * i, "X");
    ASSERT_EQ(putl15(3, 0), 0);
    struct Case {
        int p, wantP;
    } cases[] = {{0, 1}, {501, 1}, {-4, 1}, {498, 498}};
    for (const Case& c : cases) {
        testing::resetToStart(pktab);
        int n = 0, p = c.p, bonds = 0;
        ASSERT_EQ(getl15(n, p, bonds), 0) << c.p;
        EXPECT_EQ(p, c.wantP);
        EXPECT_EQ(pktab.code[static_cast<size_t>(c.wantP + 2)], 301);
    }
    // Three records from entry 499 would pass entry 500.
    testing::resetToStart(pktab);
    int n = -1, p = 499, bonds = 0;
    EXPECT_EQ(getl15(n, p, bonds), -1);
    EXPECT_EQ(n, -1);
    EXPECT_EQ(pktab.code[499], 0);
    // More than 500 peaks are refused and nothing is stored.
    EXPECT_EQ(putl15(501, 0), -1);
    // The write count is still 1, which shows that the refused call left the stored list alone.
    int times, first, last, hdrlen, length;
    dirget(15, times, first, last, hdrlen, length);
    EXPECT_EQ(times, 1);
    // A bond table that cannot fit beside 500 peaks is refused.
    connls.count = Connectivity::kMaxBonds;
    EXPECT_EQ(putl15(500, 1), -1);
    EXPECT_EQ(putl15(500, 0), 0);
}

TEST_F(PeakList, MissingListsEndTheRun) {
    int n, p = 1, set, bonds;
    EXPECT_ANY_THROW(getl15(n, p, bonds));
    EXPECT_ANY_THROW(getl30(n, p, set, bonds));
    EXPECT_ANY_THROW(rst32());
}

// Reading zero records succeeds and does not clear the table, so entry 1 keeps its old code.
TEST_F(PeakList, EmptyListChangesNoEntry) {
    setPeak(1, 101, 0.3f, "A");
    ASSERT_EQ(putl15(0, 0), 0);
    int n = -1, p = 1, bonds = 0;
    ASSERT_EQ(getl15(n, p, bonds), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(pktab.code[1], 101);
}

TEST_F(PeakList, SavedCopiesDifferOnlyInTypeAndVersion) {
    setPeak(1, 205, 0.25f, "O(5)");
    pkrun.setch = 3;
    ASSERT_EQ(putl15(1, 0), 0);
    auto before = dumpWords(15);
    sav15();
    auto saved = dumpWords(30);
    setPeak(1, 0, 0.9f, "Q1");
    ASSERT_EQ(putl15(1, 0), 0);

    // List 30 is read into pksav and pksavl, not pktab, and still holds code 205 after list 15 was
    // overwritten.
    testing::resetToStart(pksav);
    int n = 0, p = 0, set = 0, bonds = -1;
    ASSERT_EQ(getl30(n, p, set, bonds), 0);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(p, 1);
    EXPECT_EQ(set, 3);
    EXPECT_EQ(bonds, 0);
    EXPECT_EQ(pksav.code[1], 205);
    EXPECT_EQ(pksavl.lab[1], "O(5)    ");

    rst15();
    auto after = dumpWords(15);
    ASSERT_EQ(after.size(), before.size());
    for (const auto& [w, v] : before) {
        // Word 3 counts the writes of list 15: two putl15 calls and the restore make 3, so it must
        // differ.
        if (w == 3) continue;
        EXPECT_EQ(after[w], v) << w;
    }
    EXPECT_EQ(before[3], "R 1");
    EXPECT_EQ(after[3], "R 3");
    EXPECT_EQ(saved[2], "R 30");

    sav32();
    setPeak(1, 0, 0.0f, "");
    rst32();
    testing::resetToStart(pktab);
    ASSERT_EQ(getl15(n, p, bonds), 0);
    EXPECT_EQ(pktab.code[1], 205);
}

}  // namespace
}  // namespace zix::lists

namespace zix::lists {
namespace {

// Species 0 or one above nsp gives Q, and the symbol's first letter is capitalised. At number 1000
// a two-letter symbol gives way to X, while a one-letter symbol stays.
TEST(PeakLabels, LabelsFromSpeciesAndPosition) {
    resetAllBlocks();
    celcon.nsp = 3;
    celcon.sym[1] = "c ";
    celcon.sym[2] = "Cl";
    celcon.sym[3] = "o";
    struct Case {
        int n, k;
        const char* label;
    } cases[] = {
        {12, 1, "C(12)   "}, {5, 0, "Q(5)    "},    {1, 2, "Cl(1)   "}, {999, 2, "Cl(999) "},
        {1000, 2, "X(1000) "}, {1000, 1, "C(1000) "}, {7, 3, "O(7)    "}, {3, 9, "Q(3)    "},
    };
    for (const Case& c : cases) EXPECT_EQ(mklabel(c.n, c.k), c.label) << c.n << " " << c.k;

    // The species comes from the code's hundreds without its sign, and the number from the entry's
    // position: -100 in entry 3 gives C(3). Entry 4 lies outside the range and keeps its label.
    pktab.code[1] = 201;
    pktab.code[2] = 0;
    pktab.code[3] = -100;
    pktab.code[4] = 150;
    pklab.lab[4] = "keep    ";
    lblpeak(1, 3);
    EXPECT_EQ(pklab.lab[1], "Cl(1)   ");
    EXPECT_EQ(pklab.lab[2], "Q(2)    ");
    EXPECT_EQ(pklab.lab[3], "C(3)    ");
    EXPECT_EQ(pklab.lab[4], "keep    ");
}

}  // namespace
}  // namespace zix::lists
