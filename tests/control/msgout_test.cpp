/*
 * Checks msgout through the listing file it writes: a box of stars holding a title line, then a
 * heading and message wrapped and centred over one or more lines. The fixture opens the listing
 * before each test; a test sets jobq.curpos where the heading depends on it, calls msgout, and
 * reads the box back with boxed and inner. Two message codes leave this path: one keeps the
 * listing empty, the other ends the run by throwing RunStop.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/msgout.h"
#include "control/runctl.h"
#include "control/stop.h"
#include "platform/text.h"
#include "tests/common/testutil.h"

using zix::platform::closeAllUnits;
using zix::platform::opnseq;
using zix::platform::trimmedLength;

namespace zix::control {
namespace {

using testing::JobFixture;

class MsgoutTest : public JobFixture {};

// The boxed lines between the two star rows.
std::vector<std::string> boxed(const std::string& lst) {
    // Only the first box is returned, without its star rows, so a listing that holds several
    // messages shows just the earliest. A row counts as a border only if it matches exactly.
    std::vector<std::string> out;
    const auto all = testing::lines(lst);
    const std::string stars = "  *" + std::string(50, '*') + "*";
    bool in = false;
    for (const auto& l : all) {
        if (l == stars) {
            if (in) break;
            in = true;
            continue;
        }
        if (in) out.push_back(l);
    }
    return out;
}

// Centred text inside the box: "  *" + 50 columns + "*".
std::string inner(const std::string& line) { return line.substr(3, 50); }

TEST_F(MsgoutTest, TitleAndHeadingByKindAndCommand) {
    struct Case {
        int kind;
        int curpos;
        const char* title;
        const char* head;
    };
    const Case cases[] = {
        {1, 0, ">>>>>>> ERROR <<<<<<<", "Main program module: Oops"},
        {9, 0, "INFO....", "Main program module: Oops"},
        {3, 1, ">>>>>> WARNING <<<<<<", "Data module: Oops"},
        {1, 2, ">>>>>>> ERROR <<<<<<<", "Normal module: Oops"},
    };
    jobq.ncmd = 2;
    jobq.code[1] = cmdData;
    jobq.code[2] = cmdNormal;
    for (const auto& c : cases) {
        // The listing is closed and opened anew for each case, because boxed would otherwise keep
        // returning the box of the first one.
        closeAllUnits();
        int ios = 0;
        ASSERT_EQ(opnseq(kUnitListing, dir.file("job.out"), 80, 0, 3, 1, ios), 0);
        jobq.curpos = c.curpos;
        // The message brings its own leading blank, which separates it from the colon of the
        // heading and is part of the length 5.
        msgout(0, " Oops", 5, c.kind);
        const auto box = boxed(listing());
        ASSERT_EQ(box.size(), 2u);
        EXPECT_NE(box[0].find(c.title), std::string::npos) << box[0];
        EXPECT_NE(box[1].find(c.head), std::string::npos) << box[1];
        // Centred: start column (50 - n) div 2 + 1 within the box.
        const std::string in = inner(box[1]);
        const std::string h = c.head;
        // find counts from zero, so the 1 is not added. "Data module: Oops" has 17 characters: 33
        // / 2 gives 16 blanks on the left and the odd one goes to the right.
        EXPECT_EQ(in.find(h), static_cast<std::size_t>((50 - static_cast<int>(h.size())) / 2));
    }
}

TEST_F(MsgoutTest, LongMessagesWrapAtBlanks) {
    // Nothing of a long message is lost while it fits the box piece by piece.
    std::string text;
    for (int i = 1; i <= 120; ++i) text += (i % 10 == 0 && i < 120) ? ' ' : 'x';
    jobq.curpos = 0;
    msgout(0, text, static_cast<int>(text.size()), 1);
    const auto box = boxed(listing());
    ASSERT_GE(box.size(), 3u);
    std::vector<std::string> pieces;
    for (std::size_t k = 1; k < box.size(); ++k) {
        std::string in = inner(box[k]);
        // Only padding is lost here, since a piece is cut before a blank and so ends in a letter.
        in.resize(static_cast<std::size_t>(trimmedLength(in)));
        pieces.push_back(in);
    }
    // Every piece fits the box and the pieces after the first begin with the
    // blank at which they were cut.
    std::string joined;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        const std::size_t lead = pieces[k].find_first_not_of(' ');
        // The first piece has only centring blanks in front. Later ones get back the blank they
        // were cut at, so lead is at least 1; without that blank, lead - 1 could wrap round and
        // substr would throw.
        std::string p = k == 0 ? pieces[k].substr(lead) : pieces[k].substr(lead - 1);
        EXPECT_LE(p.size(), 50u);
        if (k > 0) { EXPECT_EQ(p[0], ' '); }
        joined += p;
    }
    EXPECT_EQ(joined, "Main program module:" + text);
}

TEST_F(MsgoutTest, WrapMatchesTheLineLengths) {
    // A message of exactly 120 characters (heading included) with blanks at
    // positions 10, 20, ..., 110 is boxed as 49, 40 and 31 characters.
    std::string head = "Main program module:";
    std::string text;
    std::string full = head;
    while (full.size() < 120) {
        // Positions count from the start of the heading, because the heading and message are
        // wrapped as one text.
        const std::size_t pos = full.size() + 1;
        full += (pos % 10 == 0 && pos < 120) ? ' ' : 'y';
    }
    text = full.substr(head.size());
    msgout(0, text, static_cast<int>(text.size()), 1);
    const auto box = boxed(listing());
    ASSERT_EQ(box.size(), 4u);
    std::vector<int> lens;
    for (std::size_t k = 1; k < box.size(); ++k) {
        const std::string in = inner(box[k]);
        const int last = trimmedLength(in);
        const int first = static_cast<int>(in.find_first_not_of(' '));
        // Pieces after the first start with a blank: the centring placed it
        // one column before the first letter.
        lens.push_back(last - first + (k > 1 ? 1 : 0));
    }
    // Each cut falls at the last blank within the next 50 characters. Position 50 ends the first
    // piece at 49; from 50 the reach is 99, so the cut is at 90 and the piece has 40; positions 90
    // to 120 make the last 31.
    EXPECT_EQ(lens, (std::vector<int>{49, 40, 31}));
}

TEST_F(MsgoutTest, UnbreakableTextEndsTheBox) {
    // A name of 60 characters has no blank at which it could be cut to 50, so the box holds the
    // title and one line, ending after "File".
    const std::string name(60, 'n');
    const std::string text = " File " + name + " is missing";
    msgout(0, text, static_cast<int>(text.size()), 1);
    const auto box = boxed(listing());
    ASSERT_EQ(box.size(), 2u);
    EXPECT_NE(box[1].find("Main program module: File"), std::string::npos);
}

TEST_F(MsgoutTest, ScreenOnlyWritesNothing) {
    msgout(kMsgScreenOnly, " quiet", 6, 1);
    EXPECT_EQ(listing(), "");
}

TEST_F(MsgoutTest, FatalEndsTheRun) {
    try {
        msgout(kMsgFatal, " Programming error in subroutine xyz", 36, 1);
        FAIL() << "msgout 1111 returned";
    } catch (const RunStop& s) {
        EXPECT_EQ(s.status, exitFatal);
    }
    const auto all = testing::lines(listing());
    ASSERT_GE(all.size(), 3u);
    // The columns between " At" and column 14 are left unchecked; the closing line is compared
    // only around them.
    const std::string& last = all.back();
    EXPECT_EQ(last.substr(0, 3), " At");
    EXPECT_EQ(last.substr(13), " ZIX97 ends in error");
    EXPECT_EQ(all[all.size() - 2], "");
    EXPECT_EQ(all[all.size() - 3], "");
    EXPECT_EQ(all[all.size() - 4].substr(0, 3), "  *");
}

}  // namespace
}  // namespace zix::control
