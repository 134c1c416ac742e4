/*
 * Checks how fixed-width, blank-padded instruction lines are cut into words and numbers. The steps
 * build on each other: lnorm moves a line to column one, nxword takes a word off the front and
 * leaves the rest normalised, and dirnum turns such a rest into reals and integers without
 * changing it. directiveLines combines word and number reading for the command at jobq.curpos, so
 * its test fills the shared job queue and resets it afterwards. A measured length is the position
 * of the last non-blank character, or -1 for a blank line.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/blocks.h"
#include "control/dirline.h"
#include "control/runctl.h"
#include "control/section.h"
#include "platform/text.h"

namespace zix::control {
namespace {

TEST(Lnorm, MovesTextToColumnOneAndMeasures) {
    struct Case {
        std::string in;
        std::string out;
        int n;
    };
    // Each input is 14 characters long, the width passed to lnorm. A tab becomes one blank, and
    // blanks inside the text stay and count: "abc  def" measures 8.
    const Case cases[] = {
        {"   abc  def   ", "abc  def      ", 8},
        {"              ", "              ", -1},
        {"abc\tdef       ", "abc def       ", 7},
        {"\t\t            ", "              ", -1},
        {"x             ", "x             ", 1},
    };
    for (const auto& c : cases) {
        std::string t = c.in;
        int n = 0;
        lnorm(t, 14, n);
        EXPECT_EQ(t, c.out) << c.in;
        EXPECT_EQ(n, c.n) << c.in;
    }
}

TEST(Nxword, TakesFirstWordAndNormalisesRest) {
    std::string t = "refl  name.hkl";
    t.resize(80, ' ');
    std::string w;
    int rem = 0, nw = 0;
    nxword(t, 80, rem, w, 20, nw);
    EXPECT_EQ(w, "refl                ");
    EXPECT_EQ(nw, 4);
    EXPECT_EQ(rem, 8);
    EXPECT_EQ(t.substr(0, 9), "name.hkl ");

    // This call works on what the first one left in t, so it takes name.hkl and the line ends up
    // blank.
    nxword(t, 80, rem, w, 20, nw);
    EXPECT_EQ(nw, 8);
    EXPECT_EQ(rem, -1);
    EXPECT_EQ(t, std::string(80, ' '));
    // Nothing left: an empty word.
    nxword(t, 80, rem, w, 20, nw);
    EXPECT_EQ(nw, 0);
    EXPECT_EQ(w, std::string(20, ' '));
}

TEST(Nxword, LongWordsAreSplit) {
    const std::string word45(45, 'q');
    struct Case {
        int wlen;
        int taken;
        int left;
    };
    // A word is cut at the smaller of 40 and the requested width, and its tail stays in the line
    // for the next call: of 45 characters, width 80 takes 40 and leaves 5, while width 8 takes 8
    // and leaves 37.
    for (const Case c : {Case{80, 40, 5}, Case{8, 8, 37}}) {
        std::string t = word45;
        t.resize(80, ' ');
        std::string w;
        int rem = 0, nw = 0;
        nxword(t, 80, rem, w, c.wlen, nw);
        EXPECT_EQ(nw, c.taken);
        EXPECT_EQ(static_cast<int>(w.size()), c.wlen);
        EXPECT_EQ(rem, c.left);
        EXPECT_EQ(t.substr(0, c.left), std::string(c.left, 'q'));
    }
}

TEST(Dirnum, ReadsNumbersAndReportsStatus) {
    struct Case {
        std::string text;
        int statusIn;
        int statusOut;
        std::vector<double> reals;
        std::vector<int> ints;
    };
    // A positive status on entry limits the count, so 2 reads two numbers of "1 2 3" and stays 2.
    // With 0 the status comes back as 1, or as -1 at a bad number, and the numbers before that one
    // are kept: "4 5-" yields 4. A blank line leaves the status as it was. Integers are the reals
    // cut towards zero, so -0.5 gives 0.
    const Case cases[] = {
        {"12.5 -3 0.25", 0, 1, {12.5, -3.0, 0.25}, {12, -3, 0}},
        {"1e3", 0, -1, {}, {}},
        {"+5", 0, -1, {}, {}},
        {"5-", 0, -1, {}, {}},
        {"4 5-", 0, -1, {4.0}, {4}},
        {"1.2.3", 0, 1, {1.23}, {1}},
        {"1 2 3", 2, 2, {1.0, 2.0}, {1, 2}},
        {"", 0, 0, {}, {}},
        {"", 5, 5, {}, {}},
        {"-0.5 .75 100.", 0, 1, {-0.5, 0.75, 100.0}, {0, 0, 100}},
        {"  7  ", 0, 1, {7.0}, {7}},
        // Numbers beyond the range every section converts are bad numbers.
        {"2000000000 -2000000000", 0, 1, {2.0e9, -2.0e9}, {2000000000, -2000000000}},
        {"3 2000000001", 0, -1, {3.0}, {3}},
        {std::string(79, '9'), 0, -1, {}, {}},
    };
    for (const auto& c : cases) {
        std::string t = c.text;
        t.resize(80, ' ');
        const std::string before = t;
        DirReals r{};
        DirInts iv{};
        // The start value -9 shows that dirnum sets the count even when it reads nothing.
        int count = -9, st = c.statusIn;
        dirnum(t, 80, r, iv, count, st);
        EXPECT_EQ(t, before) << "text changed: " << c.text;
        EXPECT_EQ(st, c.statusOut) << c.text;
        ASSERT_EQ(count, static_cast<int>(c.reals.size())) << c.text;
        for (int k = 0; k < count; ++k) {
            EXPECT_DOUBLE_EQ(r[k], c.reals[k]) << c.text << " #" << k;
            EXPECT_EQ(iv[k], c.ints[k]) << c.text << " #" << k;
        }
    }
}

// The number fields of the section readers that split their own lines:
// decimal numbers in range only.
TEST(DirectiveNumber, DecimalFiniteAndInRangeOnly) {
    // Unlike dirnum, directiveNumber takes a leading plus and an exponent: "+5" and "1e3" are good
    // here but bad numbers there.
    const std::pair<const char*, double> good[] = {{"1.5", 1.5}, {"-2", -2.0}, {"+5", 5.0}, {".25", 0.25},
                                                   {"1e3", 1000.0}, {"2e9", 2.0e9}, {"-0", 0.0}};
    for (const auto& [text, want] : good) {
        double v = -99.0;
        EXPECT_TRUE(directiveNumber(text, v)) << text;
        EXPECT_DOUBLE_EQ(v, want) << text;
    }
    const std::string huge(79, '9');
    // c_str() keeps all the list's elements const char*, without which the list type could not be
    // deduced.
    for (const std::string text : {"nan", "NaN", "inf", "-infinity", "1e400", "2.1e9", "-3e9", "0x10", "1.5x", "",
                                   "1,5", huge.c_str()}) {
        double v = -99.0;
        EXPECT_FALSE(directiveNumber(text, v)) << text;
        // Refused text must leave the caller's value as it was.
        EXPECT_EQ(v, -99.0) << text;
    }
}

TEST(Dirnum, ClearsRealsButNotIntegers) {
    // Both arrays start at 9 to expose the slot after the one number read: the real is zeroed, the
    // integer keeps its old value. A reader of the integers must therefore go by count.
    DirReals r;
    r.fill(9.0);
    DirInts iv;
    iv.fill(9);
    std::string t(80, ' ');
    t.replace(0, 1, "3");
    int count = 0, st = 0;
    dirnum(t, 80, r, iv, count, st);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(r[1], 0.0);
    EXPECT_EQ(iv[1], 9);
}

TEST(Case, OnlyAsciiLettersChange) {
    // The bytes c3 89 form one accented capital in UTF-8, and both must pass through unchanged.
    std::string t = "AbC%9\xc3\x89z";
    std::string u = t;
    locase(t, static_cast<int>(t.size()));
    EXPECT_EQ(t, "abc%9\xc3\x89z");
    upcase(u, static_cast<int>(u.size()));
    EXPECT_EQ(u, "ABC%9\xc3\x89Z");
    // Only the given length changes.
    std::string p = "abcd";
    upcase(p, 1);
    EXPECT_EQ(p, "Abcd");
}

// The running command's lines as the section readers take them: blank lines
// left out, the keyword split off in lower case, the numbers of the rest
// read, and a rest that is not numbers flagged; another command's lines
// are not among them.
TEST(DirectiveLines, SplitsTheRunningCommandsLines) {
    resetAllBlocks();
    const char* const lines[] = {"other 1", "  NRS1  25", "", "glim 0.75 2", "part frag.ins", "end"};
    jobq.ndir[1] = 1;
    jobq.ndir[2] = 5;
    for (int i = 0; i < 6; ++i) jobq.dir[static_cast<size_t>(i + 1)] = padded(lines[i], 80);
    jobq.curpos = 2;
    const std::vector<DirectiveLine> got = directiveLines();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].key(), "nrs1");
    EXPECT_EQ(got[0].text, padded("  NRS1  25", 80));
    EXPECT_TRUE(got[0].numbersRead());
    ASSERT_EQ(got[0].count, 1);
    EXPECT_EQ(got[0].ints[0], 25);
    ASSERT_EQ(got[1].count, 2);
    EXPECT_DOUBLE_EQ(got[1].reals[0], 0.75);
    EXPECT_EQ(got[1].ints[1], 2);
    EXPECT_EQ(got[2].key(), "part");
    EXPECT_FALSE(got[2].numbersRead());
    EXPECT_EQ(got[2].rest.substr(0, 9), "frag.ins ");
    EXPECT_EQ(got[2].rem, 8);
    EXPECT_EQ(got[3].key(), "end ");
    EXPECT_EQ(got[3].count, 0);
    EXPECT_EQ(got[3].rem, -1);
    resetAllBlocks();
}

}  // namespace
}  // namespace zix::control
