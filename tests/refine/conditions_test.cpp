// List 12: the card block of a section (how it ends, what it keeps), the
// stored words through the dump tool, the read-back, the capacity, and the
// card block read from the running command's lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/runctl.h"
#include "lists/crystal_lists.h"
#include "lists/strfile.h"
#include "lists/workstore.h"
#include "refine/conditions.h"
#include "tests/common/jobqueue.h"
#include "tests/lists/sffixture.h"

using zix::control::cmdData;
using zix::control::cmdLsq;
using zix::control::jobq;
using zix::lists::lsqctl;
using zix::lists::lsql12;
using zix::lists::lsqstore;
using zix::lists::lstctl;
using zix::lists::lstdsc;
using zix::lists::setWorkStoreNext;

namespace zix::refine {
namespace {

struct BlockCase {
    std::vector<std::string> lines;
    int first;
    BlockEnd end;
    int lastLine;
    std::vector<int> codes;  // of the cards kept, the closing card included
    int errors;
    int defaultMode = 0;
};

TEST(CardBlock, HowItEndsAndWhatItKeeps) {
    const std::vector<BlockCase> cases = {
        {{"full", "fix h b[iso]", "end", "cycl 3"}, 1, BlockEnd::End, 3, {kFull, kFix, kEnd}, 0},
        // "end" is taken on its first three letters here.
        {{"full", "endcards"}, 1, BlockEnd::End, 2, {kFull, kEnd}, 0},
        {{"full", "plus c1", "cycl 3"}, 1, BlockEnd::NotCard, 2, {kFull, kPlus, kEnd}, 0},
        {{"full", "", "cycl 3"}, 1, BlockEnd::NotCard, 1, {kFull, kEnd}, 0},
        {{"full", "plus c1"}, 1, BlockEnd::LastLine, 2, {kFull, kPlus, kEnd}, 0},
        {{"cycl 3", "bloc c1", "bloc c2 sc", "end"}, 2, BlockEnd::End, 4, {kBloc, kBloc, kEnd}, 0},
        // A card left out does not end the block.
        {{"full", "full", "fix c1 x", "end"}, 1, BlockEnd::End, 4, {kFull, kFix, kEnd}, 1},
        {{"defa"}, 1, BlockEnd::Default, 1, {}, 0, 1},
        {{"defa full"}, 1, BlockEnd::Default, 1, {}, 0, 1},
        {{"  DEFAULT diag"}, 1, BlockEnd::Default, 1, {}, 0, 2},
    };
    for (const BlockCase& c : cases) {
        const CardBlock b = readCardBlock(c.lines, c.first);
        const std::string what = c.lines[static_cast<std::size_t>(c.first - 1)] + "...";
        EXPECT_EQ(b.end, c.end) << what;
        EXPECT_EQ(b.lastLine, c.lastLine) << what;
        EXPECT_EQ(b.defaultMode, c.defaultMode) << what;
        EXPECT_EQ(static_cast<int>(b.list.errors.size()), c.errors) << what;
        std::vector<int> codes;
        for (const CardRecord& r : b.list.cards) codes.push_back(r.code());
        EXPECT_EQ(codes, c.codes) << what;
    }
    // The lines after the first are echoed, normalised.
    const CardBlock b = readCardBlock({"full", "\tfix  c1 x", "end"}, 1);
    EXPECT_EQ(b.echo, (std::vector<std::string>{"fix  c1 x", "end"}));
}

class StoredCards : public test::StructureFile {};

TEST_F(StoredCards, WordsThroughTheDumpAndBack) {
    CardList list;
    ASSERT_EQ(readCard(list, 1, "bloc c1 c2 sc", kMaxCards), CardRead::Stored);
    ASSERT_EQ(readCard(list, 2, "bloc c3 bm", kMaxCards), CardRead::Stored);
    ASSERT_EQ(readCard(list, 3, "fact c3 y -1.", kMaxCards), CardRead::Stored);
    ASSERT_TRUE(closeCards(list, "end", kMaxCards));
    lstctl.lsqnxt = 50;
    ASSERT_EQ(storeCards(list), 0);
    EXPECT_EQ(lstctl.lsqnxt, 50);

    auto w = dumpWords(12);
    ASSERT_EQ(w.size(), static_cast<std::size_t>(13 + 4 * 93));
    EXPECT_EQ(w[2], "R 12");
    EXPECT_EQ(w[6], "R 4");    // cards with the closing one
    EXPECT_EQ(w[7], "R 93");   // card length
    EXPECT_EQ(w[8], "R 13");   // offset of the first card
    EXPECT_EQ(w[9], "R 1");    // the "sc" card
    EXPECT_EQ(w[10], "R 2");   // the "bm" card
    EXPECT_EQ(w[11], "R 2");   // two "bloc" cards
    EXPECT_EQ(w[12], "R 0");
    EXPECT_EQ(w[14], "I 3");   // card 1: bloc
    EXPECT_EQ(w[15], "I 5");   // its atom list from column 5
    EXPECT_EQ(w[16], "I 11");
    EXPECT_EQ(w[27], "I 98");  // "b", its first character
    const int fact = 14 + 2 * 93;
    EXPECT_EQ(w[fact], "I 6");
    EXPECT_EQ(w[fact + 3], "I 2");      // slot of y
    EXPECT_EQ(w[fact + 4], "I -1000");  // factor x 1000
    EXPECT_EQ(w[14 + 3 * 93], "I 9");

    // The loader's control words and the cards read back.
    setWorkStoreNext(1);
    ASSERT_EQ(lsql12(), 0);
    EXPECT_EQ(lsqctl.l12, (std::array<int, 6>{4, 93, 13, 1, 2, 2}));
    const CardList back = loadedCards();
    ASSERT_EQ(back.cards.size(), list.cards.size());
    for (std::size_t k = 0; k < list.cards.size(); ++k) EXPECT_EQ(back.cards[k].words, list.cards[k].words) << k;
    EXPECT_EQ(back.scCard, 1);
    EXPECT_EQ(back.bmCard, 2);
    EXPECT_EQ(back.matrixKind, 2.0);
    EXPECT_EQ(back.aType, kBloc);
    // A count beyond the list's length, or a damaged card length.
    lsqstore(lstdsc.l12first + 5).setr(9.0);
    EXPECT_EQ(loadedCards().cards.size(), 4u);
    lsqstore(lstdsc.l12first + 6).setr(50.0);
    EXPECT_TRUE(loadedCards().cards.empty());
}

TEST_F(StoredCards, TheMostCardsTheListHolds) {
    std::vector<std::string> images = {"full"};
    for (int k = 0; k < kMaxCards + 5; ++k) images.push_back("fix c" + std::to_string(k) + " x");
    images.push_back("end");
    const CardList list = readCardImages(images, kMaxCards);
    EXPECT_EQ(static_cast<int>(list.cards.size()), kMaxCards);
    ASSERT_EQ(list.errors.size(), 7u);  // the cards with no room, the first one before the closing card
    // The card number (322) overflows the message's two digits.
    EXPECT_EQ(list.errors[0], "  card **  error: too many cards");
    EXPECT_EQ(list.cards.back().code(), kEnd);
    // The fullest list still passes through the list store.
    lstctl.lsqnxt = 1;
    ASSERT_EQ(storeCards(list), 0);
    ASSERT_EQ(lsql12(), 0);
    EXPECT_EQ(lsqctl.l12[0], kMaxCards);
}

TEST_F(StoredCards, BlockOfTheRunningSection) {
    using testing::Cmd;
    testing::setjob({{cmdData, {"cell 5 6 7"}}, {cmdLsq, {"full", "full", "fix c1 x", "cycl 3", "damp 1"}}}, 2);
    int status = 9, line = 1;
    const int leftOut = sr12(status, line, 5);
    EXPECT_EQ(leftOut, 1);  // the second "full"
    EXPECT_EQ(status, 1);   // "cycl" is read again as a directive
    EXPECT_EQ(line, 3);
    EXPECT_EQ(jobq.dirptr, 1 + 3);  // the data command's line and three of the section's
    EXPECT_EQ(cardSectionStatus(status, leftOut), -1);
    lstctl.lsqnxt = 1;
    ASSERT_EQ(lsql12(), 0);
    const CardList back = loadedCards();
    ASSERT_EQ(back.cards.size(), 3u);
    EXPECT_EQ(back.cards[1].code(), kFix);
    EXPECT_EQ(back.cards[2].text().substr(0, 4), "end ");
    // A block without faults.
    testing::setjob({{cmdLsq, {"cycl 3", "bloc c1", "end"}}}, 1);
    line = 2;
    EXPECT_EQ(sr12(status, line, 3), 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(line, 3);
    EXPECT_EQ(cardSectionStatus(status, 0), 0);
}

}  // namespace
}  // namespace zix::refine
