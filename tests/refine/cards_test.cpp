// The condition-card language: every card form, the stored record words,
// the marks of the scale and overall B, and the cards left out with their
// messages.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "refine/cards.h"

namespace zix::refine {
namespace {

// Feeds short decks of condition cards to the reader and compares the stored records, messages and
// marks with exact values. The tables drive readAll, which puts each line through readCard into
// one CardList, so earlier cards set the state in which the last is judged. A deck must open with
// a matrix card such as full, diag or bloc before others are accepted. The last test uses
// readCardImages, which also handles the end card and the capacity; elsewhere kRoom is far above
// any deck's length.
constexpr int kRoom = 100;

// Reads the cards in order as one block (card numbers from 1).
CardList readAll(const std::vector<std::string>& lines, int capacity = kRoom) {
    CardList list;
    // The CardRead result is dropped because a refusal also shows up in list.errors, which the
    // callers check.
    for (std::size_t i = 0; i < lines.size(); ++i) readCard(list, static_cast<int>(i) + 1, lines[i], capacity);
    return list;
}

struct RecordCase {
    std::vector<std::string> lines;  // the card checked is the last one
    std::map<int, int> words;         // record words 1-13 expected (others 0)
};

// Word 1 is the card code. Words 2 and 3 bound the atom field: in "plus c1 c2" five characters
// precede it and the blank after it would be column 11. Words 4-13 flag x, y, z, 11, 12, 13, 22,
// 23, 33 and occupancy, so "ii" sets 7, 10 and 12. The fact and equi cards instead hold parameter
// numbers there, y being 2 and 22 being 7; fact adds its factor in thousandths, so -1. becomes
// -1000. Without parameter names, plus and ride set words 4-12 but leave occupancy off.
TEST(ConditionCards, RecordWordsOfEveryForm) {
    const std::vector<RecordCase> cases = {
        {{"full"}, {{1, 2}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}, {10, 1}, {11, 1}, {12, 1}}},
        {{"diag", "fix h b[iso]"}, {{1, 5}, {2, 4}, {3, 6}, {7, 1}}},
        {{"full", "plus c1 c2"}, {{1, 4}, {2, 5}, {3, 11}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}, {10, 1}, {11, 1}, {12, 1}}},
        {{"full", "plus oc"}, {{1, 4}, {13, 1}}},
        {{"full", "FIX C1,C2 X'"}, {{1, 5}, {2, 4}, {3, 10}, {4, 1}, {5, 1}, {6, 1}}},
        {{"full", "bloc c1 ij"}, {{1, 3}, {2, 5}, {3, 8}, {7, 1}, {8, 1}, {9, 1}, {10, 1}, {11, 1}, {12, 1}}},
        {{"full", "bloc c1 ii occ"}, {{1, 3}, {2, 5}, {3, 8}, {7, 1}, {10, 1}, {12, 1}, {13, 1}}},
        {{"full", "equi c1 11 22"}, {{1, 7}, {2, 5}, {3, 8}, {4, 4}, {7, 7}}},
        {{"full", "equi c1 22 11"}, {{1, 7}, {2, 5}, {3, 8}, {4, 4}, {7, 7}}},
        {{"full", "equi c1 x c2 y"}, {{1, 7}, {2, 5}, {3, 8}, {4, 1}, {5, 10}, {6, 13}, {7, 2}}},
        {{"full", "equi c1 x c2 b[iso]"}, {{1, 7}, {2, 5}, {3, 8}, {4, 1}, {5, 10}, {6, 13}, {7, 13}}},
        {{"full", "equi 11 22"}, {{1, 7}, {4, 4}, {7, 7}}},
        {{"full", "fact c3 y -1."}, {{1, 6}, {2, 5}, {3, 8}, {4, 2}, {5, -1000}}},
        {{"full", "fact c3 c4 b[ 0.5"}, {{1, 6}, {2, 5}, {3, 11}, {4, 4}, {5, 500}}},
        {{"full", "fact y 2."}, {{1, 6}, {4, 2}, {5, 2000}}},
        {{"full", "ride c h"}, {{1, 8}, {2, 5}, {3, 9}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}, {10, 1}, {11, 1}, {12, 1}}},
        // The field "12" is a parameter code, not the riding distance.
        {{"full", "ride c h 12"}, {{1, 8}, {2, 5}, {3, 9}, {8, 1}}},
    };
    for (const RecordCase& c : cases) {
        CardList list = readAll(c.lines);
        // The streamed text is evaluated only on failure, when errors holds at least one entry to
        // index.
        ASSERT_TRUE(list.errors.empty()) << c.lines.back() << ": " << list.errors[0];
        ASSERT_EQ(list.cards.size(), c.lines.size()) << c.lines.back();
        const CardRecord& rec = list.cards.back();
        // Words missing from the map must be 0, so a flag set by mistake fails as well as one left
        // out.
        for (int w = 1; w <= 13; ++w) {
            auto it = c.words.find(w);
            EXPECT_EQ(rec.word(w), it == c.words.end() ? 0 : it->second) << c.lines.back() << " word " << w;
        }
        std::string lower = c.lines.back();
        // The cast matters because std::tolower is undefined for negative char values.
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        EXPECT_EQ(rec.text().substr(0, lower.size()), lower);
        EXPECT_EQ(rec.text().size(), 80u);
    }
}

struct ErrorCase {
    std::vector<std::string> lines;  // the last one is refused
    // Compared character for character, spacing and spelling included; null marks a deck that must
    // be accepted whole.
    const char* message;
};

// Unknown names are reported as a two-character field: "x" is padded with a blank and "1.3" is cut
// to "1.". The accepted "bloc c1 sc" deck is the control for the next one, where only the second
// sc is refused.
TEST(ConditionCards, RefusedCardsAreReportedAndLeftOut) {
    const std::vector<ErrorCase> cases = {
        {{"full", "full"}, "  card, 2  error: there are incompatible directives"},
        {{"full", "diag c1"}, "  card, 2  error: there are incompatible directives"},
        {{"plus c1"}, "  card  1  error: the first directive must be /a/ type"},
        {{"full", "fact"}, "  card  2  error: wrong argument"},
        {{"full", "equi"}, "  card  2  error: wrong argument"},
        {{"full", "ride"}, "  card  2  error: wrong argument"},
        {{"full", "fact c3"}, "  card  2  error: wrong argument"},
        {{"full", "equi c3"}, "  card  2  error: wrong argument"},
        {{"full", "fact c3 y"}, "  card  2  error: paramemter ?"},
        {{"full", "fact c3 y abc"}, "  card  2  error: paramemter ?"},
        {{"full", "equi c3 x"}, "  card  2 error: x  unknown parameter"},
        {{"full", "equi c3 x c4"}, "  card  2 error: c4 unknown parameter"},
        {{"full", "fix c3 x q1"}, "  card  2 error: q1 unknown parameter"},
        {{"full", "plus x qq"}, "  card  2 error: qq unknown parameter"},
        {{"full", "ride c h x 1.3"}, "  card  2 error: 1. unknown parameter"},
        {{"full", "bloc c1 sc"}, nullptr},
        {{"full", "bloc c1 sc", "bloc c2 sc"}, "  card  3 error: sc unknown parameter"},
        {{"full", "plus c1 bm"}, "  card  2 error: bm unknown parameter"},
        {{"diag c1 c2 sc"}, "  card  1 error: sc unknown parameter"},
    };
    for (const ErrorCase& c : cases) {
        CardList list = readAll(c.lines);
        if (c.message == nullptr) {
            EXPECT_TRUE(list.errors.empty()) << c.lines.back();
            continue;
        }
        // Exactly one error also proves that the cards before the last were accepted.
        ASSERT_EQ(list.errors.size(), 1u) << c.lines.back();
        EXPECT_EQ(list.errors[0], c.message);
        EXPECT_EQ(list.cards.size(), c.lines.size() - 1) << c.lines.back();
    }
}

// The matrix kind is -1 for diag; otherwise these decks give the number of blocks, full with two
// bloc cards making 3 and two bloc cards alone making 2.
TEST(ConditionCards, MatrixKindMarksAndFollowingCards) {
    CardList a = readAll({"full", "bloc c1 c2", "bloc c3 sc bm"});
    EXPECT_EQ(a.matrixKind, 3.0);
    EXPECT_EQ(a.scCard, 3);
    EXPECT_EQ(a.bmCard, 3);
    CardList b = readAll({"bloc c1", "bloc c2"});
    EXPECT_EQ(b.matrixKind, 2.0);
    EXPECT_EQ(readAll({"diag"}).matrixKind, -1.0);
    // A refused first card leaves no matrix kind: every card after it is
    // refused too, and reading goes on.
    CardList c = readAll({"diag c1 c2 sc", "plus c3", "fix h b[iso]"});
    EXPECT_TRUE(c.cards.empty());
    EXPECT_EQ(c.errors.size(), 3u);
    // A refused card does not move the numbering of the marks.
    CardList d = readAll({"full", "plus x qq", "bloc c1 sc"});
    // The bloc card is third in the input but second among the stored cards, and the mark holds
    // the stored position.
    EXPECT_EQ(d.scCard, 2);
}

// Longer words are not cut down to a keyword: "fixed" is not fix and "endless" is not end, yet
// "fullmatrix" is taken as full. The end card is found despite blanks and capitals, and a readCard
// call after it still stores, so stopping is up to the caller.
TEST(ConditionCards, KeywordsAndLinesThatAreNoCards) {
    CardList list;
    EXPECT_EQ(readCard(list, 1, "", kRoom), CardRead::NotCard);
    EXPECT_EQ(readCard(list, 1, "fixed c1", kRoom), CardRead::NotCard);
    EXPECT_EQ(readCard(list, 1, "cycles 3", kRoom), CardRead::NotCard);
    EXPECT_EQ(readCard(list, 1, "endless", kRoom), CardRead::NotCard);
    EXPECT_EQ(readCard(list, 1, " END ", kRoom), CardRead::End);
    EXPECT_EQ(readCard(list, 1, "fullmatrix", kRoom), CardRead::Stored);
    EXPECT_TRUE(list.errors.empty());
}

TEST(ConditionCards, ImagesCloseWithTheirEndCardAndCapacityIsChecked) {
    CardList list = readCardImages({"diag", "fix h b[iso]", "end", "full"}, kRoom);
    // The end card is stored as a record of its own, and the "full" after it adds none.
    ASSERT_EQ(list.cards.size(), 3u);
    EXPECT_EQ(list.cards[2].code(), kEnd);
    EXPECT_EQ(list.cards[2].word(2), 0);
    EXPECT_EQ(list.cards[2].text().substr(0, 4), "end ");
    // Room for two records: the first card and the closing card.
    CardList small = readCardImages({"full", "plus c1", "plus c2", "end"}, 2);
    ASSERT_EQ(small.cards.size(), 2u);
    EXPECT_EQ(small.cards[1].code(), kEnd);
    ASSERT_EQ(small.errors.size(), 2u);
    EXPECT_EQ(small.errors[0], "  card  2  error: too many cards");
}

}  // namespace
}  // namespace zix::refine
