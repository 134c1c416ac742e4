/*
 * Runs command queues through runjob and checks where it stops, what it returns and what it writes
 * to the listing and the header block. RunjobTest::queue fills the global jobq directly, so these
 * tests do not depend on the reading of instruction files, and it zeroes the header block in which
 * the history is kept; run then calls runjob. Two further tests call dellst and sethdr directly,
 * the first on a structure file made by rdjob.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program/rdjob.h"
#include "control/runctl.h"
#include "lists/strfile.h"
#include "tests/common/testutil.h"
#include "tests/common/jobqueue.h"

using zix::control::cmdBlank;
using zix::control::cmdData;
using zix::control::cmdEnd;
using zix::control::cmdHistory;
using zix::control::cmdJob;
using zix::control::cmdNormal;
using zix::control::cmdPercent;
using zix::control::cmdQuartets;
using zix::control::cmdWindow;
using zix::control::jobq;
using zix::control::kUnitListing;
using zix::control::runctl;
using zix::control::sethdr;
using zix::lists::dirget;
using zix::lists::dirput;
using zix::lists::dskfls;
using zix::platform::closeAllUnits;
using zix::platform::opnseq;

namespace zix::program {
namespace {

using testing::JobFixture;

class RunjobTest : public JobFixture {
protected:
    // The commands carry no directives. Clearing hdrblk matters because history counts the
    // commands noted there, and entries of an earlier queue would be listed as well.
    void queue(const std::vector<int>& codes) {
        zix::testing::Job job;
        for (int c : codes) job.push_back({c, {}});
        zix::testing::setjob(job, 0);
        runctl.hdrblk.fill(0);
    }
    int run(int& endfl) {
        // 99 and 5 are values that runjob is not expected to produce, so a test can tell a result
        // that was set from one left alone.
        int status = 99;
        endfl = 5;
        runjob(endfl, status);
        return status;
    }
};

// The second history command stands behind the end and must not run, hence position 4 of 5. The
// count of 3 is made up of two quartets and the end.
TEST_F(RunjobTest, HistoryListsTheCommandsRun) {
    queue({cmdQuartets, cmdQuartets, cmdHistory, cmdEnd, cmdHistory});
    int endfl = 0;
    EXPECT_EQ(run(endfl), 0);
    EXPECT_EQ(endfl, -1);
    EXPECT_EQ(jobq.curpos, 4);  // stopped at "end"
    const std::string lst = listing();
    EXPECT_NE(lst.find(" List of commands issued in the past"), std::string::npos);
    EXPECT_NE(lst.find("\n           %quartets      \n           %quartets      \n"), std::string::npos) << lst;
    EXPECT_NE(lst.find("0" + std::string(120, '+')), std::string::npos);
    EXPECT_NE(lst.find(" ZIX97 : History of the structure"), std::string::npos);
    // "history" takes itself out of the count; "end" is counted.
    EXPECT_EQ(runctl.hdrblk[20], 3);
}

TEST_F(RunjobTest, HistoryFirstHasNoStory) {
    queue({cmdHistory});
    int endfl = 0;
    EXPECT_EQ(run(endfl), 0);
    EXPECT_EQ(endfl, 5);  // ran off the end of the job: the flag is left alone
    EXPECT_NE(listing().find("  The structure has no story"), std::string::npos);
}

// 85 commands are run before the history, 6 more than the 79 it lists.
TEST_F(RunjobTest, HistoryKeepsTheFirst79Commands) {
    std::vector<int> codes(85, cmdQuartets);
    codes.push_back(cmdHistory);
    queue(codes);
    int endfl = 0;
    EXPECT_EQ(run(endfl), 0);
    const std::string lst = listing();
    std::size_t n = 0;
    // Stepping on by one character from each hit counts every occurrence, as the word cannot
    // overlap itself.
    for (std::size_t p = lst.find("%quartets"); p != std::string::npos; p = lst.find("%quartets", p + 1)) ++n;
    EXPECT_EQ(n, 79u);
}

TEST_F(RunjobTest, WrongCodesAndFailingSections) {
    struct Case {
        std::vector<int> codes;
        int status;
        // The 1-based queue position at which runjob gave up. In the first case the job command in
        // place 2 is refused, and the third command is not reached.
        int stoppedat;
        const char* text;
    };
    // The last case is no failure: the percent command ends the job with status 0 at position 1,
    // so the data command behind it, which fails in the case above, is not run.
    const Case cases[] = {
        {{cmdQuartets, cmdJob, cmdQuartets}, -1, 2, "Wrong command code =     9 for job"},
        {{cmdWindow}, -1, 1, "Wrong command code =    25 for"},
        // Sections that this build lacks fail, and the job stops there.
        {{cmdData, cmdNormal}, -1, 1, "No cell parameters supplied"},
        {{cmdBlank}, -1, 1, "No cell parameters present"},
        {{cmdPercent, cmdData}, 0, 1, ""},
    };
    for (const auto& c : cases) {
        // Each case gets its own listing, so the text found belongs to this queue.
        closeAllUnits();
        int ios = 0;
        ASSERT_EQ(opnseq(kUnitListing, dir.file("job.out"), 80, 0, 3, 1, ios), 0);
        queue(c.codes);
        int endfl = 0;
        EXPECT_EQ(run(endfl), c.status) << c.text;
        EXPECT_EQ(jobq.curpos, c.stoppedat) << c.text;
        const std::string lst = listing();
        EXPECT_NE(lst.find(c.text), std::string::npos) << lst;
    }
}

TEST_F(RunjobTest, DeletingAbsentListsChangesNothing) {
    job("%structure d1\n%initialize\n%end\n");
    std::string line(80, ' ');
    int len = 0, initd = 0, endfl = -1, menufl = 0, status = 0;
    rdjob(line, len, initd, endfl, menufl, status);
    ASSERT_EQ(status, 0);
    // List 3 takes the 110 addresses from 1890 to 1999. It is entered in the directory without any
    // contents, which is enough for a deletion.
    dirput(3, 2, 1890, 1999, 0, 110);
    // Pending changes must reach the disk before the snapshot; otherwise a later write of them
    // would look like a change made by dellst.
    dskfls();
    const std::string before = testing::slurp(dir.file("d1.bin"));
    // Lists 1 and 39 were never stored, and 0, 40 and -3 must be passed over just the same. The
    // comparison is byte by byte over the whole file.
    for (int t : {0, 40, -3, 1, 39}) dellst(t);
    EXPECT_EQ(testing::slurp(dir.file("d1.bin")), before);
    dellst(3);
    int times = 0, first = 0, last = 0, hl = 0, ln = 0;
    dirget(3, times, first, last, hl, ln);
    EXPECT_EQ(first, -1);
    // The counterpart of the comparison above: a real deletion does alter the file, without a
    // further dskfls call.
    EXPECT_NE(testing::slurp(dir.file("d1.bin")), before);
}

// With ifmode 0 the entry is written at once. With ifmode 3 the same kind of call leaves entry 4
// at zero.
TEST_F(RunjobTest, SethdrWithoutInterfaceMode) {
    int status = 0;
    runctl.ifmode = 0;
    sethdr(5, 1, status);
    EXPECT_EQ(runctl.hdrblk[5], 1);
    EXPECT_EQ(status, 0);
    runctl.ifmode = 3;
    sethdr(4, 7, status);
    EXPECT_EQ(runctl.hdrblk[4], 0);
}

}  // namespace
}  // namespace zix::program
