// Lists: header, allocation and versions, fetch with its checks, the table
// of fetched lists and the store limits.
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>
#include <vector>

#include "lists_fixture.h"

using zix::platform::Word;

namespace zixtest {
namespace {

using zix::lists::lstctl;
using zix::lists::store;

// lsthdr works on the store alone, so no structure file is opened. It writes five words from
// strnxt on; of the types tried, 3 and 5 get 1 in the fifth word and the others -1.
TEST_F(ListsTest, HeaderWords) {
    struct Case {
        int t;
        float fifth;
    } cases[] = {{1, -1.0f}, {3, 1.0f}, {5, 1.0f}, {7, -1.0f}, {39, -1.0f}};
    for (auto c : cases) {
        lstctl.strnxt = 101;
        zix::lists::lsthdr(c.t);
        EXPECT_EQ(store(101).r(), 11111.0f);
        EXPECT_EQ(store(102).r(), static_cast<float>(c.t));
        EXPECT_EQ(store(103).r(), 1.0f);
        EXPECT_EQ(store(104).r(), 0.0f);
        EXPECT_EQ(store(105).r(), c.fifth) << c.t;
    }
}

// Integers, reals and text are kept bit for bit, also patterns that are not
// ordinary floats, across a close and reopen of the file.
TEST_F(ListsTest, ListsRoundTripBitForBitAcrossReopen) {
    ASSERT_EQ(open(false), 0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Gives the word expected at place k of a list of type t. The same function fills the list and
    // later checks it, so no copy of the words has to be kept.
    auto pattern = [nan](int t) {
        return [t, nan](int k) {
            switch (k % 5) {
                case 0: return Word::ofInt(-7 * k * t);
                case 1: return Word::ofReal(0.001 * k + t);
                case 2: return Word::ofText(k % 2 ? "C(1)" : "o  ");
                case 3: return Word{0x7FC00001u + static_cast<uint32_t>(k)};  // NaN payloads
                default: return k % 2 ? Word::ofReal(nan) : Word{0x80000000u};
            }
        };
    };
    struct Case {
        int t, n;
    } lists[] = {{38, 21}, {13, 700}, {37, 5}, {23, 1500}, {39, 513}};  // types without a layout: a laid-out list refuses NaN reals
    for (auto c : lists) storelist(c.t, c.n, pattern(c.t));
    // The in-core state is cleared here, so the words checked below have to come from the file.
    reopen();
    auto b = slurp(bin);
    for (auto c : lists) {
        SCOPED_TRACE(c.t);
        // Each list is fetched to the start of the store, over the one before, so that word k of
        // the list is store(k).
        lstctl.strnxt = 1;
        int times = 0, first = 0, last = 0;
        zix::lists::lstget(c.t, times, first, last);
        EXPECT_EQ(times, 1);
        EXPECT_EQ(first, 1);
        EXPECT_EQ(last, c.n);
        EXPECT_EQ(store(3).r(), 1.0f) << "version in header word 3";
        auto f = pattern(c.t);
        Entry e = entry(c.t);
        for (int k = 6; k <= c.n; ++k) {
            // The bits are compared, not the values, because a NaN is unequal even to itself.
            ASSERT_EQ(store(k).bits, f(k).bits) << "word " << k;
            ASSERT_EQ(rawword(b, e.first + k - 1).bits, f(k).bits) << "file word " << k;
        }
    }
}

// A list stays in place only if it is not longer than the version stored last. That is why 90
// words move after 80, although the first version had taken 100, and why 89 move after 5.
TEST_F(ListsTest, RewriteInPlaceWhenNotLongerElseAppend) {
    ASSERT_EQ(open(false), 0);
    struct Step {
        int n;
        bool moves;
    } steps[] = {{100, true}, {80, false}, {90, true}, {90, false}, {5, false}, {89, true}};
    int place = -1;
    int version = 0;
    int lastlen = 0;
    for (auto s : steps) {
        SCOPED_TRACE(s.n);
        // Read before the store, since this is the address a list that moves must get.
        const int fre = nextfree();
        storelist(8, s.n, [&](int k) { return Word::ofInt(s.n * 10000 + k); });
        Entry e = entry(8);
        // The version counts every store of the type, whether the list moved or not.
        ++version;
        EXPECT_EQ(e.times, version);
        EXPECT_EQ(e.length, s.n);
        if (s.moves) {
            EXPECT_EQ(e.first, fre);
            EXPECT_EQ(e.last, fre + s.n - 1);
            EXPECT_EQ(nextfree(), fre + s.n);
            place = e.first;
        } else {
            EXPECT_EQ(e.first, place);
            EXPECT_EQ(nextfree(), fre);
            EXPECT_LE(s.n, lastlen);
        }
        lastlen = s.n;
        auto b = slurp(bin);
        EXPECT_EQ(rawword(b, e.first + 2).r(), static_cast<float>(version)) << "header word 3 on file";
        // A list of 5 words is all header and has no filled word to check. Otherwise the last word
        // tells its length and place, for 80 words 800080.
        if (s.n > 5) {
            EXPECT_EQ(rawword(b, e.first + s.n - 1).i(), s.n * 10000 + s.n);
        }
    }
    // Versions and places survive a reopen.
    reopen();
    lstctl.strnxt = 1;
    int times = 0, first = 0, last = 0;
    zix::lists::lstget(8, times, first, last);
    EXPECT_EQ(times, version);
    EXPECT_EQ(last, 89);
    EXPECT_EQ(store(89).i(), 89 * 10000 + 89);
}

TEST_F(ListsTest, DeletedListIsAbsentAndStartsAgainAtVersionOne) {
    ASSERT_EQ(open(false), 0);
    storelist(10, 60);
    storelist(10, 60);
    Entry before = entry(10);
    ASSERT_EQ(before.times, 2);
    for (int t : {10, 10, 11, 0, 40}) zix::lists::deleteListFromDirectory(t);  // twice, absent, out of range
    // A directory entry takes six words per type, so type 10 has its type word at 1710 and its
    // version count at 1711. Deleting clears the first and leaves the second at 2.
    EXPECT_EQ(rawword(slurp(bin), 1649 + 6 * 10 + 1).i(), 0) << "written through at once";
    EXPECT_EQ(rawword(slurp(bin), 1649 + 6 * 10 + 2).i(), 2) << "only the type word changes";
    reopen();
    EXPECT_EQ(entry(10).first, -1);
    const int fre = nextfree();
    // 40 words would fit into the 60 given up, but a deleted list counts as absent, so it is
    // placed at the next free word and its versions start again at 1.
    storelist(10, 40);
    Entry after = entry(10);
    EXPECT_EQ(after.times, 1);
    EXPECT_EQ(after.first, fre) << "new space, the old space is not reused";
    EXPECT_EQ(nextfree(), fre + 40);
}

// A type without a text of its own, such as 12, 14 or 33, is reported as garbage.
TEST_F(ListsTest, MissingListMessages) {
    ASSERT_EQ(open(false), 0);
    struct Case {
        int t;
        const char* text;
    } cases[] = {
        {1, "No cell parameters stored in direct access file. (list  1)"},
        {7, "No normalized reflections stored in direct access file. (list  7)"},
        {27, "No two-phases seminvariants stored in direct access file. (list 27)"},
        {14, "Garbage stored in direct access file. (list 14)"},
        {12, "Garbage stored in direct access file. (list 12)"},
        {33, "Garbage stored in direct access file. (list 33)"},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.t);
        lstctl.strnxt = 1;
        // Only what is listed after this point is searched, so a message from an earlier case
        // cannot satisfy this one.
        auto before = listing().size();
        int times = 0, first = 0, last = 0;
        // A list not stored is the job's order, not a failure inside: the
        // run ends as a job in error.
        int exitStatus = -1;
        // The exception is caught by hand because its status matters. If nothing is thrown the
        // status stays -1 and the check below fails.
        try {
            zix::lists::lstget(c.t, times, first, last);
        } catch (const zix::control::RunStop& s) {
            exitStatus = s.status;
        }
        EXPECT_EQ(exitStatus, zix::control::exitError);
        std::string msg = boxed(listing().substr(before));
        EXPECT_NE(msg.find(c.text), std::string::npos) << msg;
    }
    // A stored list that is not what its entry says is damage.
    storelist(1, 40);
    const Entry e = entry(1);
    // Entry 7 now points to the words of list 1, whose second header word says 1. Unlike a missing
    // list, this must end with the fatal status.
    zix::lists::dirput(7, e.times, e.first, e.last, e.hdrlen, e.length);
    lstctl.strnxt = 1;
    int times = 0, first = 0, last = 0;
    try {
        zix::lists::lstget(7, times, first, last);
        ADD_FAILURE() << "list 1's words taken for list 7";
    } catch (const zix::control::RunStop& s) {
        EXPECT_EQ(s.status, zix::control::exitFatal);
    }
}

TEST_F(ListsTest, ListWithWrongTypeWordIsReportedCorrupted) {
    ASSERT_EQ(open(false), 0);
    storelist(8, 30);
    // Header word 2 on file says 9.
    Entry e = entry(8);
    Word w = Word::ofReal(9.0);
    // Word 2 of the list lies at first + 1. Writing it through the block layer leaves the
    // directory entry correct, so only the check of the header itself can notice the change.
    zix::lists::dskwrt(e.first + 1, std::span<const Word>(&w, 1), 1);
    zix::lists::dskfls();
    lstctl.strnxt = 1;
    int times = 0, first = 0, last = 0;
    EXPECT_THROW(zix::lists::lstget(8, times, first, last), zix::control::RunStop);
    std::string l = listing();
    // Two reports are expected: the plain line about the corrupted list, then the boxed message
    // that a missing list of this type would also give.
    EXPECT_NE(l.find("\n\n requested list   8 has been corrupted\n"), std::string::npos) << l;
    EXPECT_NE(boxed(l).find("No positive triplets stored in direct access file. (list  8)"), std::string::npos);

    // A type word that is no number at all is a mismatch too.
    storelist(9, 30);
    e = entry(9);
    w = Word{0x7F800000u};  // infinity
    zix::lists::dskwrt(e.first + 1, std::span<const Word>(&w, 1), 1);
    lstctl.strnxt = 1;
    // There is no flush before this fetch, so it must see the word that was just written to the
    // block layer.
    EXPECT_THROW(zix::lists::lstget(9, times, first, last), zix::control::RunStop);
    EXPECT_NE(listing().find(" requested list   9 has been corrupted"), std::string::npos);
}

// A fetched list whose real words (by its layout) are not all numbers was
// damaged on disk and ends the run; integer and text words may hold any
// bits, and so may the words a layout cannot know.
TEST_F(ListsTest, RealWordThatIsNoNumberIsGarbage) {
    ASSERT_EQ(open(false), 0);
    // The set pairs give the counts and offsets from which the layout is worked out, and the
    // remaining words after the header are filled with 0.5. The same word can change its role:
    // word 39 must be a number in the row "atoms: x", but may hold anything once word 11 gives the
    // count as -1. Where a header length is given, only that part is fetched, and the words to be
    // damaged lie inside it.
    struct Case {
        const char* what;
        int t, n, hdrlen;                       // stored length; directory header length (0: whole list)
        std::vector<std::pair<int, float>> set;  // counts and offsets of the sound list
        int real;                               // a real word: not a number there is garbage
        int other;                              // a word whose bits may be anything (0: none)
    } cases[] = {
        {"cell: a", 1, 55, 0, {}, 6, 0},
        {"symmetry: a translation; the product table", 2, 67, 0, {{7, 1}, {8, 1}, {11, 13}, {13, 25}}, 23, 67},
        {"symmetry: the text of the symbol", 2, 67, 0, {{7, 1}, {8, 1}, {11, 13}, {13, 25}}, 13, 26},
        {"content: a coefficient; the symbol", 3, 34, 0, {{6, 1}, {7, 12}, {8, 22}}, 16, 13},
        {"weighting: a parameter", 4, 11, 0, {{6, 2}, {7, 4}}, 8, 0},
        {"atoms: x; a bond", 5, 78, 0, {{9, 36}, {10, 38}, {11, 1}, {12, 1}}, 39, 77},
        {"atoms: a label", 5, 78, 0, {{9, 36}, {10, 38}, {11, 1}, {12, 1}}, 12, 50},
        {"saved atoms", 35, 78, 0, {{9, 36}, {10, 38}, {11, 1}, {12, 1}}, 42, 76},
        {"atoms of a count that is none: only the header is known", 5, 78, 0, {{9, 36}, {10, 38}, {11, -1}}, 20, 39},
        {"reflections: the last R", 6, 75, 65, {{7, 5}, {10, 65}}, 27, 0},
        {"normalized reflections: overall B; the seed", 7, 42, 30, {{7, 6}, {8, 2}, {10, 30}}, 18, 26},
        {"triplets: the item count", 8, 25, 19, {{6, 3}, {7, 3}, {8, 19}, {9, 2}}, 9, 0},
        {"one-phase seminvariants: a writer's value", 26, 21, 19, {{6, 1}, {7, 1}, {8, 19}, {9, 2}}, 10, 0},
        {"conditions: the scale card; a character", 12, 106, 0, {{6, 1}, {7, 93}, {8, 13}}, 9, 27},
        {"saved conditions", 36, 106, 0, {{6, 1}, {7, 93}, {8, 13}}, 11, 100},
        {"limits: a grid count", 14, 38, 0, {{6, 20}}, 24, 0},
        {"peaks: x; the grid", 15, 45, 0, {{6, 30}, {7, 11}, {8, 1}, {10, 1}}, 34, 16},
        {"peaks: height; a bond", 30, 45, 0, {{6, 30}, {7, 11}, {8, 1}, {10, 1}}, 37, 43},
        {"peaks: B; a label", 32, 45, 0, {{6, 30}, {7, 11}, {8, 1}, {10, 1}}, 39, 40},
        {"sets: a set's figure of merit", 16, 30, 17, {{6, 11}, {7, 1}, {8, 2}, {9, 15}, {10, 17}, {11, 1}}, 16, 0},
        {"mixed sets: a set's record", 17, 30, 17, {{6, 11}, {7, 1}, {8, 2}, {9, 15}, {10, 17}, {11, 1}}, 17, 0},
        {"ranges: a limit; the largest index", 18, 60, 0, {}, 12, 57},
        {"pseudotranslation: the first value", 19, 20, 0, {}, 6, 0},
        {"parameter map: the block count; an entry", 22, 67, 0, {{6, 16}, {12, 51}, {13, 5}}, 7, 40},
        {"no layout: the header; the rest", 38, 20, 0, {}, 4, 10},
    };
    const auto fetch = [&](int t) {
        lstctl.strnxt = 1;
        int times = 0, first = 0, last = 0;
        zix::lists::lstget(t, times, first, last);
    };
    // Word w of a list lies at first + w - 1 in the file. The directory entry is looked up on each
    // call.
    const auto put = [&](int t, int w, Word v) {
        zix::lists::dskwrt(entry(t).first + w - 1, std::span<const Word>(&v, 1), 1);
        zix::lists::dskfls();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        storelist(c.t, c.n, [&](int k) {
            for (const auto& [w, v] : c.set)
                if (w == k) return Word::ofReal(v);
            return Word::ofReal(0.5);
        });
        // storelist is given no header length, so the entry is written again with one and its
        // other values unchanged.
        if (c.hdrlen > 0) {
            const Entry e = entry(c.t);
            zix::lists::dirput(c.t, e.times, e.first, e.last, c.hdrlen, e.length);
        }
        // The undamaged list has to pass first, or a stop further down would prove nothing about
        // the damaged word. This fetch also brings in the sound word that is put back at the end.
        ASSERT_NO_THROW(fetch(c.t)) << listing();
        const Word sound = store(c.real);
        if (c.other > 0) {
            // integer -1, a quiet NaN as a real; an integer that reads as a
            // signalling NaN, fetched with the run's trap of invalid operations
            for (Word any : {Word{0xFFFFFFFFu}, Word{0x7F800001u}}) {
                put(c.t, c.other, any);
                // With the trap on, an invalid floating-point operation raises a signal instead of
                // passing quietly, so a fetch that handled the signalling NaN as a float could end
                // the test program. The trap is on only around the fetch.
                feenableexcept(FE_INVALID);
                EXPECT_NO_THROW(fetch(c.t)) << "word " << c.other;
                fedisableexcept(FE_INVALID);
            }
        }
        // A quiet NaN and minus infinity. The other word, if there is one, still holds its odd
        // bits, but the fetch above accepted them, so a stop here is due to the real word alone.
        for (Word bad : {Word{0x7FC00000u}, Word{0xFF800000u}}) {
            put(c.t, c.real, bad);
            const auto before = listing().size();
            EXPECT_THROW(fetch(c.t), zix::control::RunStop) << "word " << c.real;
            char text[64];
            std::snprintf(text, sizeof text, "Garbage stored in direct access file. (list %2d)", c.t);
            EXPECT_NE(boxed(listing().substr(before)).find(text), std::string::npos) << listing().substr(before);
        }
        put(c.t, c.real, sound);
    }
}

// The list of 50000 words cannot be built in the store, which ends at 30000. It is therefore
// allocated with lstall and written from a vector, with its first three header words set by hand.
TEST_F(ListsTest, HeaderLengthListsAreFetchedByHeaderOnly) {
    ASSERT_EQ(open(false), 0);
    // A list far larger than the store, with a 30-word header part.
    const int n = 50000;
    int times = 0, first = 0, last = 0, hdrlen = 0, length = 0;
    // The space is allocated first because the version it returns goes into header word 3 and the
    // address is needed for the write.
    zix::lists::lstall(n, 7, times, first, last, hdrlen, length);
    std::vector<Word> w(static_cast<size_t>(n));
    w[0] = Word::ofReal(11111.0);
    w[1] = Word::ofReal(7.0);
    w[2] = Word::ofReal(times);
    for (int k = 3; k < n; ++k) w[static_cast<size_t>(k)] = Word::ofInt(k + 1);
    zix::lists::dskwrt(first, w, n);
    // The header length of 30 in the entry is what makes the later fetch stop after 30 words.
    zix::lists::dirput(7, times, first, last, 30, n);
    zix::lists::dskfls();
    reopen();

    lstctl.strnxt = 1;
    int f = 0, l = 0;
    // A mark just behind the header part, which would be overwritten if the fetch read one word
    // too many.
    store(31) = Word::ofInt(-99);
    zix::lists::lstget(7, times, f, l);
    EXPECT_EQ(times, 1);
    EXPECT_EQ(f, 1);
    EXPECT_EQ(l, 30);
    EXPECT_EQ(store(30).i(), 30);
    EXPECT_EQ(store(31).i(), -99) << "nothing beyond the header part is read";
    int count = 0;
    zix::lists::lstrd(7, times, 200, count);
    // The count is negative when only the header part was read. Its 30 words start at index 200,
    // so the last is at 229.
    EXPECT_EQ(count, -30);
    EXPECT_EQ(store(229).i(), 30);
    // The records are read straight from the file.
    std::vector<Word> r(3);
    // Reads the last three words of the list; word 50000 holds its own number.
    zix::lists::dskrd(first + n - 3, r, 3);
    EXPECT_EQ(r[2].i(), n);
}

TEST_F(ListsTest, StoreOverflow) {
    ASSERT_EQ(open(false), 0);
    storelist(6, 2000);
    struct Case {
        const char* what;
        std::function<void()> call;
    } cases[] = {
        {"fetch that would end beyond the store",
         [] {
             // 2000 words from 28002 on would end at 30001, one word beyond the store.
             lstctl.strnxt = 28002;
             int a = 0, b = 0, c = 0;
             zix::lists::lstget(6, a, b, c);
         }},
        {"registration near the limit",
         [] {
             // Words 29996 to 29999 are still inside the store, but the registration must already
             // be refused.
             lstctl.strnxt = 29996;
             zix::lists::lstreg(6, 1, 29996, 29999);
         }},
        {"read at an index past the store",
         [] {
             int a = 0, n = 0;
             // Index 29000 is itself inside the store, but the 2000 words would run on to 30999.
             zix::lists::lstrd(6, a, 29000, n);
         }},
        {"read at index 0",
         [] {
             // The store is counted from 1, so index 0 is refused as well.
             int a = 0, n = 0;
             zix::lists::lstrd(6, a, 0, n);
         }},
        {"header beyond the store",
         [] {
             // The five header words would reach 30003.
             lstctl.strnxt = 29999;
             zix::lists::lsthdr(6);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto before = listing().size();
        EXPECT_THROW(c.call(), zix::control::RunStop);
        EXPECT_NE(boxed(listing().substr(before)).find("** store overflow ** (list type    6)"), std::string::npos);
    }
    // The last word of the store can be filled.
    lstctl.strnxt = 28001;
    int times = 0, first = 0, last = 0;
    zix::lists::lstget(6, times, first, last);
    EXPECT_EQ(last, 30000);
    EXPECT_EQ(store(30000).i(), 6000 + 2000);
}

TEST_F(ListsTest, FetchedListsTable) {
    zix::lists::lstclr();
    lstctl.strnxt = 1;
    zix::lists::lstreg(7, 1, 1, 30);
    zix::lists::lstreg(106, 1, 31, 500);
    // Registering type 7 again replaces its row, so the count stays at 2 and the order is kept.
    // The table also takes numbers above 39, such as 106.
    zix::lists::lstreg(7, 4, 1, 36);
    ASSERT_EQ(zix::lists::lsttab.count, 2);
    EXPECT_EQ(zix::lists::lsttab.e[0], (std::array<int, 4>{7, 4, 1, 36}));
    EXPECT_EQ(zix::lists::lsttab.e[1], (std::array<int, 4>{106, 1, 31, 500}));
    zix::lists::lstclr();
    EXPECT_EQ(zix::lists::lsttab.count, 0);
}

TEST_F(ListsTest, InvalidTypesOnStore) {
    ASSERT_EQ(open(false), 0);
    const int fre = nextfree();
    lstctl.strnxt = 1;
    zix::lists::lsthdr(0);
    // Type 0 is only noted in the listing and the call returns, whereas type 40 below ends the
    // run.
    zix::lists::lststo(0, 20);
    EXPECT_NE(listing().find("\n      0 is not a valid list type\n"), std::string::npos);
    for (int t = 1; t <= 39; ++t) EXPECT_EQ(entry(t).first, -1);
    EXPECT_EQ(nextfree(), fre);

    lstctl.strnxt = 1;
    zix::lists::lsthdr(40);
    EXPECT_THROW(zix::lists::lststo(40, 20), zix::control::RunStop);
    EXPECT_NE(boxed(listing()).find("     40 is not a valid list type"), std::string::npos);
    EXPECT_EQ(nextfree(), fre) << "no file space is taken for a type that cannot be stored";

    // A list that would run past the end of the store is refused.
    lstctl.strnxt = 29990;
    EXPECT_THROW(zix::lists::lststo(5, 20), zix::control::RunStop);
    EXPECT_EQ(entry(5).first, -1);
}

TEST_F(ListsTest, DirectoryIterationListsPresentTypesInOrder) {
    ASSERT_EQ(open(false), 0);
    // Stored out of order on purpose, as the walk must go by type. The length 10 + t differs for
    // each type, so an entry handed over under the wrong type would show.
    for (int t : {27, 1, 7, 3}) storelist(t, 10 + t);
    zix::lists::deleteListFromDirectory(3);
    std::vector<int> seen;
    zix::lists::forEachStoredList([&](const zix::lists::SfEntry& e) {
        seen.push_back(e.type);
        EXPECT_EQ(e.length, 10 + e.type);
        EXPECT_EQ(e.times, 1);
    });
    EXPECT_EQ(seen, (std::vector<int>{1, 7, 27}));
}

}  // namespace
}  // namespace zixtest
