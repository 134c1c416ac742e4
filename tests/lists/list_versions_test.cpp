/*
 * Takes two list types through a fixed series of stores, rewrites and a cancel, and compares the
 * directory entry and the next free word with the dump after each step. Every step works on the
 * file its predecessors left, so the expected addresses hold only in this order. The item words
 * are numbered from 1, which lets a dumped word show its place in the list.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "lists/liststore.h"
#include "lists/refl_lists.h"
#include "lists/strfile.h"
#include "sffixture.h"

using zix::platform::Word;

namespace zix::lists {
namespace {

using test::StructureFile;

class ListVersions : public StructureFile {};

std::vector<Word> items(int n) {
    std::vector<Word> v(static_cast<size_t>(3 * n));
    for (size_t i = 0; i < v.size(); ++i) v[i].seti(static_cast<int>(i) + 1);
    return v;
}

// The assertion leaves only this helper, so after a failed store the test still goes on to its
// directory checks.
void putTriplets(int n) {
    int status = 0;
    putinv(status, 8, n, n, 0, 0, 0, items(n));
    ASSERT_EQ(status, 0);
}

// Stores, shrinks, grows, cancels and stores again, and reads the directory
// back through the dump tool after each step.
TEST_F(ListVersions, InPlaceRewriteAppendAndCancel) {
    struct Step {
        const char* what;
        void (*act)();
        int type;
        std::array<int, 6> entry;  // type word, times, first, last, header length, length
        int nextFree;
    };
    // The length compared is the one last stored, not the space once taken. The one-item list has
    // 25 words but keeps 1910 to 1937, so the next 28 words would fit there, yet they go to 1938
    // through 1965.
    const Step steps[] = {
        {"list 19 first", [] { putl19(std::array<int, 12>{}, Word{}, Word{}); }, 19, {19, 1, 1890, 1909, 0, 20}, 1910},
        {"triplets, 2 items", [] { putTriplets(2); }, 8, {8, 1, 1910, 1937, 19, 28}, 1938},
        {"triplets, 1 item: in place", [] { putTriplets(1); }, 8, {8, 2, 1910, 1937, 19, 25}, 1938},
        {"triplets, 2 items: longer than stored, appended", [] { putTriplets(2); }, 8, {8, 3, 1938, 1965, 19, 28},
         1966},
        {"list 19 again: in place", [] { putl19(std::array<int, 12>{}, Word{}, Word{}); }, 19,
         {19, 2, 1890, 1909, 0, 20}, 1966},
        {"list 19 cancelled", [] { deleteListFromDirectory(19); }, 19, {0, 2, 1890, 1909, 0, 20}, 1966},
        {"list 19 after the cancel: version 1 at the end", [] { putl19(std::array<int, 12>{}, Word{}, Word{}); },
         19, {19, 1, 1966, 1985, 0, 20}, 1986},
    };
    for (const Step& s : steps) {
        s.act();
        auto dir = dumpDirectory();
        ASSERT_TRUE(dir.count(s.type)) << s.what;
        EXPECT_EQ(dir[s.type], s.entry) << s.what;
        EXPECT_EQ(dumpHeaderWord(1), s.nextFree) << s.what;
    }
    // The stored version is also word 3 of the list.
    auto w = dumpWords(8);
    EXPECT_EQ(w[3], "R 3");
    EXPECT_EQ(w[9], "R 2");
    EXPECT_EQ(w[20], "I 1");
}

TEST_F(ListVersions, DumpOfAMissingListFails) {
    auto lines = dump("7");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "zixdump: list 7 is not stored");
    lines = dump("40");
    EXPECT_EQ(lines[0], "zixdump: list type 40 is outside 1..39");
}

}  // namespace
}  // namespace zix::lists
