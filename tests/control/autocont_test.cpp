// Generated commands inserted into the running job, at the level of the job
// queue: what the job holds afterwards, where the dispatcher goes on, and
// the limits and stops of the insertion.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "control/autocont.h"
#include "control/blocks.h"
#include "control/runctl.h"
#include "control/stop.h"
#include "platform/text.h"
#include "platform/units.h"
#include "tests/common/jobqueue.h"
#include "tests/common/blockreset.h"

using zix::platform::flushUnit;
using zix::platform::isUnitOpen;
using zix::platform::trimmedLength;

namespace zix::control {
namespace {

using testing::Cmd;
using testing::getjob;
using testing::Job;
using testing::setjob;

std::string trimmed(const std::string& s) {
    return s.substr(0, static_cast<std::size_t>(trimmedLength(s)));
}

class AutocontTest : public testing::QueueFixture {
protected:
    // Opens the listing through the base fixture under the prefix "auto"; the tests read it back
    // through path_.
    AutocontTest() : QueueFixture("auto") {}

    // Inserts the lines the way every caller does.
    static int insert(const std::vector<std::string>& lines, int& count) {
        // dirptr is taken before the queue is touched: it counts the directive lines used up to
        // and including the running command, and jobrst needs that place to put the saved rest
        // back behind the new lines.
        const int p = jobq.dirptr;
        int ios = 0, status = 0;
        jobsav(count, ios);
        EXPECT_EQ(ios, 0);
        for (const auto& l : lines) {
            // The two lengths are the line's own and the part of it to use; here the whole line is
            // used. A refused line ends the insertion before jobrst, so callers look at the queue
            // itself after status 0 alone.
            jobadd(count, l, static_cast<int>(l.size()), static_cast<int>(l.size()), status);
            if (status < 0) return status;
        }
        jobrst(count, p);
        return status;
    }

    // A re-run whose insertion does not fit: nothing is queued, the job is
    // as it was with its first command running, the scratch file is gone.
    static void rephaseRefused(const Job& job, const RerunWords& words) {
        setjob(job, 1);
        const int p = jobq.dirptr;
        rerunwords = words;
        // Starting from -1 shows that rephase sets the 0 itself.
        int queued = -1;
        rephase(1, queued);
        EXPECT_EQ(queued, 0);
        EXPECT_EQ(getjob(), job);
        EXPECT_EQ(jobq.curpos, 1);
        EXPECT_EQ(jobq.dirptr, p);
        EXPECT_FALSE(isUnitOpen(kUnitScratch1));
        // A refused strategy must not count as tried, or a later re-run would pass it over. The
        // list is not cleared here, so call this helper before the test has queued a strategy.
        EXPECT_TRUE(jobsave.strategies.empty());
    }

    std::string listing() {
        // Lines still held by the unit must reach the file before a second stream reads it. The
        // text is everything since the fixture opened the listing, so messages of earlier rows are
        // in it too.
        flushUnit(kUnitListing);
        std::ifstream in(path_);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
};

const Cmd kPhase{cmdPhase, {"symb 5"}};
const Cmd kFour{cmdFourier, {"set 1", "prin 1"}};
const Cmd kMenu{cmdMenu, {"shel"}};
const Cmd kEnd{cmdEnd, {}};

// A generated line whose first non-blank character is "%" opens a command; the lines after it
// become that command's directives. The commands land between the running one and the old rest, in
// the order given.
TEST_F(AutocontTest, InsertionsLandBehindTheRunningCommand) {
    struct Case {
        const char* name;
        Job job;
        int running;
        std::vector<std::string> lines;
        Job after;
        int inserted;
    };
    // The last number counts commands, not lines: the first row adds four lines but two commands,
    // "%phase" with two directives and "%four" with none. Blanks inside a directive stay, as in
    // "maxt       200", while those around it do not matter to the comparison.
    const Case cases[] = {
        {"new phase and fourier in front of the old fourier",
         {kPhase, kFour, kMenu, kEnd}, 1,
         {"%phase        ", "rand          ", "maxt       200", "%four         "},
         {kPhase, {cmdPhase, {"rand", "maxt       200"}}, {cmdFourier, {}}, kFour, kMenu, kEnd}, 2},
        {"restart from the saved rest alone",
         {kPhase, kFour, kMenu, kEnd}, 1, {}, {kPhase, kFour, kMenu, kEnd}, 0},
        {"running command just before the end",
         {{cmdData, {"cell 1 2 3"}}, {cmdNormal, {"prin 2"}}, kEnd}, 2,
         {"%phase"}, {{cmdData, {"cell 1 2 3"}}, {cmdNormal, {"prin 2"}}, {cmdPhase, {}}, kEnd}, 1},
        {"job without an end command",
         {kPhase, kFour}, 1, {"%fourier      ", "set 2"},
         {kPhase, {cmdFourier, {"set 2"}}, kFour}, 1},
        {"leading blanks and three-letter keywords",
         {kFour, kMenu, kEnd}, 1, {"  %lsq", "   cycles 3", "%hyd"},
         {kFour, {cmdLsq, {"cycles 3"}}, {cmdHydrogen, {}}, kMenu, kEnd}, 2},
        {"last command running",
         {kFour, kMenu}, 2, {"%fourier"}, {kFour, kMenu, {cmdFourier, {}}}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setjob(c.job, c.running);
        const int p = jobq.dirptr;
        // The row without lines expects 0, so the -1 shows that the insertion sets the count even
        // when nothing is added.
        int count = -1;
        EXPECT_EQ(insert(c.lines, count), 0);
        EXPECT_EQ(count, c.inserted);
        EXPECT_EQ(getjob(), c.after);
        // The dispatcher's next step runs the first inserted command.
        EXPECT_EQ(jobq.curpos, c.running);
        // The running command's lines stay counted as used, so the first inserted command finds
        // its directives from dirptr + 1 on.
        EXPECT_EQ(jobq.dirptr, p);
        // The place behind the last command must hold 0 after the queue has been moved, also when
        // no end command closes the job.
        EXPECT_EQ(jobq.code[static_cast<std::size_t>(jobq.ncmd + 1)], 0);
        EXPECT_FALSE(isUnitOpen(kUnitScratch1));
    }
}

TEST_F(AutocontTest, GeneratedLinesAreCutToTheUsedLengthAndPadded) {
    setjob({kPhase, kEnd}, 1);
    const int p = jobq.dirptr;
    int count = 0, ios = 0, status = 0;
    jobsav(count, ios);
    jobadd(count, "%lsq", 4, 4, status);
    // The line has 25 characters, of which the first 13, "weight 2 0.05", are to be used; " extra
    // words" must not reach the queue. The directive is then filled with blanks to 80.
    jobadd(count, "weight 2 0.05 extra words", 25, 13, status);
    jobrst(count, p);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(jobq.code[2], cmdLsq);
    EXPECT_EQ(jobq.dir[2], padded("weight 2 0.05", 80));
}

TEST_F(AutocontTest, RephaseChoosesTheNextStrategy) {
    struct Case {
        int symb, trials, mixed, addfour;
        std::vector<std::string> dirs;  // exact 14-character lines; empty: nothing queued
        int trialsAfter, mixedAfter;
    };
    // With no trials and mixed 0, symb 5 leads to symb 9, symb 7 and 9 lead to 200 random trials,
    // and 10 ends the search. After 200 trials comes "mixed" with trials raised to 300; from 150
    // or 300 nothing follows. With mixed 1 the same strategy is queued once more, as in symb 6
    // giving symb 6 with "minfo", and mixed goes back to 0.
    const Case cases[] = {
        {5, 0, 0, 0, {"symb         9"}, 0, 0},
        {5, 0, 0, 1, {"symb         9"}, 0, 0},
        {7, 0, 0, 1, {"rand          ", "maxt       200"}, 200, 0},
        {9, 0, 0, 0, {"rand          ", "maxt       200"}, 200, 0},
        {10, 0, 0, 1, {}, 0, 0},
        {6, 0, 1, 1, {"symb         6", "minfo 1.0     "}, 0, 0},
        {5, 200, 0, 1, {"mixed         "}, 300, 0},
        {5, 300, 0, 1, {}, 300, 0},
        {5, 150, 0, 1, {}, 150, 0},
        {5, 300, 1, 0, {"mixed         "}, 300, 0},
        {5, 150, 1, 1, {"rand          ", "maxt       150"}, 150, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "s=" << c.symb << " t=" << c.trials << " mixed=" << c.mixed
                                          << " four=" << c.addfour);
        // Strategies already queued are remembered across calls, and rows here ask for the same
        // one again, such as "symb 9" in the first two. Without the reset the later row could be
        // refused for what an earlier one did.
        testing::resetToStart(jobsave);
        rerunwords = RerunWords{c.symb, c.trials, c.mixed, 0, 0};
        setjob({kPhase, kFour, kMenu, kEnd}, 1);
        int queued = -1;
        rephase(c.addfour, queued);
        EXPECT_EQ(rerunwords.trials, c.trialsAfter);
        EXPECT_EQ(rerunwords.mixed, c.mixedAfter);
        if (c.dirs.empty()) {
            EXPECT_EQ(queued, 0);
            EXPECT_EQ(getjob(), (Job{kPhase, kFour, kMenu, kEnd}));
            continue;
        }
        EXPECT_EQ(queued, 1);
        ASSERT_EQ(jobq.code[2], cmdPhase);
        ASSERT_EQ(jobq.ndir[2], static_cast<int>(c.dirs.size()));
        for (std::size_t k = 0; k < c.dirs.size(); ++k)
            EXPECT_EQ(jobq.dir[2 + k], padded(c.dirs[k], 80));
        // Expected behind the running phase and its queued successor, which is why the comparison
        // skips two commands. With addfour 1 a Fourier without directives comes first, so the new
        // phases are used before the job's own Fourier runs.
        Job rest{kFour, kMenu, kEnd};
        if (c.addfour == 1) rest.insert(rest.begin(), Cmd{cmdFourier, {}});
        const Job job = getjob();
        EXPECT_EQ(Job(job.begin() + 2, job.end()), rest);
        EXPECT_EQ(jobq.curpos, 1);
    }
}

TEST_F(AutocontTest, RefourQueuesTheNextFourierOrLeavesItToTheMixedSets) {
    struct Case {
        const char* name;
        int radiation, numb, nsets, fourset;
        Job after;
    };
    // With numb 1 and nsets 4, set 2 still gets a Fourier of its own, but set 3 is left to the
    // mixed sets. In the last row, numb 2 and nsets 1, that happens at set 2 already.
    const Case cases[] = {
        {"next set", 0, 0, 5, 2, {kFour, {cmdFourier, {}}, kMenu, kEnd}},
        {"electron data", 2, 0, 5, 2, {kFour, {cmdFourier, {}}, kMenu, kEnd}},
        {"mixed sets, set number below the limit", 0, 1, 4, 2, {kFour, {cmdFourier, {}}, kMenu, kEnd}},
        {"mixed sets take over", 0, 1, 4, 3, {kFour, kMenu, kEnd}},
        {"mixed sets take over after one set", 0, 2, 1, 2, {kFour, kMenu, kEnd}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        runctl.radiation = c.radiation;
        rerunwords = RerunWords{5, 0, 0, c.numb, c.nsets};
        setjob({kFour, kMenu, kEnd}, 1);
        int queued = -1;
        refour(31.5, c.fourset, queued);
        // queued is 1 in both outcomes: it does not tell whether a command was inserted. Where the
        // mixed sets take over the job is unchanged and queued is still 1, so the job itself has
        // to be compared.
        EXPECT_EQ(queued, 1);
        EXPECT_EQ(getjob(), c.after);
        EXPECT_EQ(jobq.curpos, 1);
    }
}

// A plain function without arguments, as runGuarded is handed one to call. The stop leaves it
// before any jobrst, so the scratch unit has to be closed on the way out.
void unknownGenerated() {
    int count = 0, ios = 0, status = 0;
    jobsav(count, ios);
    jobadd(count, "%PHASE        ", 14, 14, status);
}

TEST_F(AutocontTest, UnknownGeneratedCommandStopsWith7777) {
    // Generated keywords must be in lower case, and two letters are too few, although "%lsq" and
    // "%hyd" pass with three. "%phsae" shares just its first two letters with "%phase", so a
    // misspelt keyword is not taken for its neighbour.
    const char* const lines[] = {"%PHASE        ", "%Fourier", "%xyz", "%ph", "%phsae"};
    for (const char* l : lines) {
        SCOPED_TRACE(l);
        setjob({kPhase, kFour, kEnd}, 1);
        int count = 0, ios = 0, status = 0;
        jobsav(count, ios);
        try {
            const std::string s(l);
            jobadd(count, s, static_cast<int>(s.size()), static_cast<int>(s.size()), status);
            // FAIL returns from the test, so one accepted spelling ends the loop at once. A
            // RunStop is the one way to the checks below.
            FAIL() << "jobadd returned";
        } catch (const RunStop& stop) {
            EXPECT_EQ(stop.status, exitStopCode);
            EXPECT_EQ(stop.text, "7777");
        }
    }
    // The same stop seen from the top of the computation, with the files closed.
    setjob({kPhase, kFour, kEnd}, 1);
    // The guard turns the stop into the exit code and closes the listing as well, so this part has
    // to stay last in the test: nothing after it can use the listing unit.
    EXPECT_EQ(runGuarded(unknownGenerated), exitStopCode);
    EXPECT_FALSE(isUnitOpen(kUnitScratch1));
    EXPECT_FALSE(isUnitOpen(kUnitListing));
}

// A job of n commands in all, the end included: n - 1 fillers and the end, then the first two are
// overwritten. n must be at least 3, or kFour would replace the end. The whole job has 3 directive
// lines, so that the limit on commands is met long before the one on directives.
Job manycommands(int n) {
    Job job;
    for (int i = 1; i < n; ++i) job.push_back(Cmd{cmdHistory, {}});
    job.push_back(kEnd);
    job[0] = kPhase;
    job[1] = kFour;
    return job;
}

TEST_F(AutocontTest, InsertionKeepsTheLimitOf200Commands) {
    struct Case {
        int commands;
        std::vector<std::string> lines;
        bool fits;
    };
    // The limit itself is allowed: 199 + 1 and 198 + 2 make 200 and fit, while 199 + 2 and 200 + 1
    // make 201 and are refused. The end command counts like the others.
    const Case cases[] = {
        {199, {"%phase"}, true},
        {199, {"%phase", "%four"}, false},
        {198, {"%phase", "%four"}, true},
        {200, {"%phase"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.commands << " commands, " << c.lines.size() << " inserted");
        const Job job = manycommands(c.commands);
        setjob(job, 1);
        int count = 0;
        const int status = insert(c.lines, count);
        if (c.fits) {
            EXPECT_EQ(status, 0);
            EXPECT_EQ(jobq.ncmd, c.commands + static_cast<int>(c.lines.size()));
            EXPECT_LE(jobq.ncmd, JobQ::maxcmd);
            const Job after = getjob();
            EXPECT_EQ(after.back(), kEnd);
            // Counted from 0, the running phase is at 0 and the inserted commands follow it, so
            // with two of them the old Fourier is at 3.
            EXPECT_EQ(after[static_cast<std::size_t>(c.lines.size()) + 1], kFour);
        } else {
            EXPECT_EQ(status, -1);
            // Reported like the job reader's message, from the running command.
            EXPECT_NE(listing().find("Phase module: More than   200 commands used."), std::string::npos);
        }
    }
    // Through the re-run: the job stays as it was and nothing is queued.
    rephaseRefused(manycommands(200), RerunWords{5, 0, 0, 0, 0});
}

TEST_F(AutocontTest, InsertionKeepsTheLimitOf100DirectiveLines) {
    // 10 lines up to the running command, 88 in the rest of the job: two
    // generated lines fit, a third would push the saved ones past 100.
    Job job{{cmdPhase, std::vector<std::string>(10, "fixe 1")}, {cmdFourier, std::vector<std::string>(88, "set 1")},
            kEnd};
    struct Case {
        int lines;
        int status;
    };
    for (const Case c : {Case{2, 0}, Case{3, -1}}) {
        SCOPED_TRACE(c.lines);
        setjob(job, 1);
        std::vector<std::string> lines{"%phase"};
        for (int i = 0; i < c.lines; ++i) lines.push_back("maxt 100");
        int count = 0;
        // The first round gives 10 + 2 + 88 = 100 lines and is taken, the second 101 and is
        // refused. "%phase" opens a command and takes no directive line.
        EXPECT_EQ(insert(lines, count), c.status);
        if (c.status == 0) {
            const Job after = getjob();
            ASSERT_EQ(after.size(), 4u);
            EXPECT_EQ(after[1].dirs.size(), 2u);
            EXPECT_EQ(after[2], job[1]);
        }
    }
    EXPECT_NE(listing().find(" more than 100 directives generated \n reduce the number of reflections to modify"),
              std::string::npos);

    // Through the re-run the job is put back whole.
    job[1].dirs.resize(89);
    rephaseRefused(job, RerunWords{5, 0, 1, 0, 0});  // "symb" and "minfo": two lines
}

// What the phase section's directive reader leaves in the re-run words
// after reading the directives of a queued phasing.
void readphasedirs(int pos, int first) {
    bool random = false;
    for (int k = 0; k < jobq.ndir[static_cast<std::size_t>(pos)]; ++k) {
        const std::string& d = jobq.dir[static_cast<std::size_t>(first + k)];
        // The number is read from behind the four-letter key: "maxt       200" gives 200 and a
        // bare "rand" gives 0. The length test keeps the offset inside the string.
        const int n = d.size() > 4 ? std::atoi(d.c_str() + 4) : 0;
        if (d.compare(0, 4, "symb") == 0) rerunwords.symb = n;
        if (d.compare(0, 4, "rand") == 0) random = true;
        if (d.compare(0, 4, "maxt") == 0) rerunwords.trials = n;
        if (d.compare(0, 4, "mixe") == 0) rerunwords.mixed = 1;
    }
    // Trials of an earlier random phasing must not outlive it: after "symb 9" they are 0 again. A
    // "mixed" phasing keeps the 300 that rephase set, which is the state the next round starts
    // from.
    if (!random && rerunwords.mixed == 0) rerunwords.trials = 0;
}

TEST_F(AutocontTest, RerunsOfAnUnsolvableStructureEnd) {
    struct Case {
        RerunWords start;
        std::vector<std::string> strategies;  // first directive of each queued phasing
    };
    // The first row runs from symb 5 to "symb 9", then to random trials with trials 200, then to
    // "mixed" with trials 300. Its reader sets mixed to 1, which asks for "mixed" again; that one
    // is already queued, so the search ends. The second row starts with mixed 1 and therefore
    // repeats symb 5 first.
    const Case cases[] = {
        {{5, 0, 0, 0, 0}, {"symb         9", "rand", "mixed"}},
        {{5, 0, 1, 0, 0}, {"symb         5", "symb         9", "rand", "mixed"}},
        {{7, 0, 0, 0, 0}, {"rand", "mixed"}},
        {{12, 0, 0, 0, 0}, {}},
        {{5, 300, 1, 0, 0}, {"mixed"}},
    };
    // Rows share one listing, so the message count grows by one a row, also for the row that
    // queues nothing.
    int told = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "s=" << c.start.symb << " t=" << c.start.trials
                                          << " mixed=" << c.start.mixed);
        // Each row stands for a new job; without this "rand" and "mixed" from the row before would
        // count as used up.
        forgetQueuedStrategies();
        rerunwords = c.start;
        setjob({kPhase, kFour, kMenu, kEnd}, 2);  // the recycling has used up its sets
        std::vector<std::string> seen;
        // The bound keeps a search that does not end from hanging the test. The longest row queues
        // four strategies, so reaching 20 shows up as a difference in seen.
        for (int round = 0; round < 20; ++round) {
            int queued = -1;
            rephase(1, queued);
            if (queued == 0) break;
            // The dispatcher runs the queued phasing, then the queued fourier,
            // whose recycling ends without a solution again.
            const int pos = ++jobq.curpos;
            ASSERT_EQ(jobq.code[static_cast<std::size_t>(pos)], cmdPhase);
            seen.push_back(trimmed(jobq.dir[static_cast<std::size_t>(jobq.dirptr + 1)]));
            readphasedirs(pos, jobq.dirptr + 1);
            // Stepping over the phasing's lines also leaves dirptr right for the queued Fourier,
            // which has none.
            jobq.dirptr += jobq.ndir[static_cast<std::size_t>(pos)];
            ASSERT_EQ(jobq.code[static_cast<std::size_t>(++jobq.curpos)], cmdFourier);
        }
        EXPECT_EQ(seen, c.strategies);
        // The job is the original one with one phase and fourier pair per
        // re-run behind the running fourier.
        Job expect{kPhase, kFour};
        for (std::size_t i = 0; i < c.strategies.size(); ++i) {
            // The phasing is taken from the job itself, since seen has already checked its first
            // directive; this comparison is about order and pairing. The second re-run, i = 1, is
            // expected at 4 with its Fourier at 5.
            expect.push_back(getjob()[2 + 2 * i]);
            expect.push_back(Cmd{cmdFourier, {}});
        }
        expect.push_back(kMenu);
        expect.push_back(kEnd);
        EXPECT_EQ(getjob(), expect);
        // The run is told once each time the strategies are used up.
        const std::string lst = listing();
        int n = 0;
        for (auto at = lst.find("every phasing strategy"); at != std::string::npos;
             at = lst.find("every phasing strategy", at + 1))
            ++n;
        EXPECT_EQ(n, ++told);
    }
}

TEST_F(AutocontTest, StrategiesAreRememberedPerJob) {
    rerunwords = RerunWords{5, 0, 0, 0, 0};
    setjob({kPhase, kFour, kEnd}, 1);
    int queued = -1;
    rephase(0, queued);
    EXPECT_EQ(queued, 1);
    // Filling the queue anew does not make the strategy available again: the memory of what was
    // queued is kept apart from the queue and is cleared by forgetQueuedStrategies.
    rerunwords.symb = 5;  // the same state again in the same job
    setjob({kPhase, kFour, kEnd}, 1);
    rephase(0, queued);
    EXPECT_EQ(queued, 0);
    forgetQueuedStrategies();  // a new job may try it again
    setjob({kPhase, kFour, kEnd}, 1);
    rephase(0, queued);
    EXPECT_EQ(queued, 1);
}

}  // namespace
}  // namespace zix::control

namespace zix::control {
namespace {

TEST_F(AutocontTest, InsertionInFrontOfTheRunningCommandIsAllOrNothing) {
    using testing::Cmd;
    using testing::Job;
    const Cmd menu{cmdMenu, {"shel", "mold"}};
    const std::vector<std::string> restart{"%fourier      ", "set        3"};
    // The running "%menu" comes again, with its lines, after the inserted
    // Fourier; the dispatcher's next step runs the Fourier.
    struct Case {
        const char* name;
        Job job;
        int running;
        Job after;
    };
    // The inserted Fourier takes the running menu's place and the menu moves one back with both
    // its lines. In the first row the menu goes from command 3 to 4.
    const Case cases[] = {
        {"menu before the end", {kPhase, kFour, menu, kEnd}, 3,
         {kPhase, kFour, {cmdFourier, {"set        3"}}, menu, kEnd}},
        {"menu as the last command", {kFour, menu}, 2, {kFour, {cmdFourier, {"set        3"}}, menu}},
        {"menu first", {menu, kEnd}, 1, {{cmdFourier, {"set        3"}}, menu, kEnd}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::setjob(c.job, c.running);
        EXPECT_TRUE(queueBeforeRunning(restart));
        EXPECT_EQ(testing::getjob(), c.after);
        // Stepping back by one makes the dispatcher's next step land on the inserted command. With
        // the menu first in the job this gives 0, the place before the first command.
        EXPECT_EQ(jobq.curpos, c.running - 1);
        EXPECT_FALSE(isUnitOpen(kUnitScratch1));
    }
    // A full job is left as it stands, and nothing goes on the listing.
    const std::string before = listing();
    for (const Job& full : {manycommands(200), Job{{cmdPhase, std::vector<std::string>(10, "fixe 1")},
                                                    {cmdMenu, std::vector<std::string>(90, "shel")}}}) {
        // In the long job the command before the end is running, number 199 of 200; in the short
        // one it is the menu, number 2. The first has no room for a command, the second already
        // holds 10 + 90 = 100 directive lines.
        testing::setjob(full, static_cast<int>(full.size()) - (full.size() > 2 ? 1 : 0));
        const int pos = jobq.curpos, ptr = jobq.dirptr;
        // Unlike jobadd, which reports a full job on the listing, this way in answers with false
        // alone, and the caller goes on with the menu as it stands.
        EXPECT_FALSE(queueBeforeRunning({"%fourier      ", "set        1", "recycle    5"}));
        EXPECT_EQ(testing::getjob(), full);
        EXPECT_EQ(jobq.curpos, pos);
        EXPECT_EQ(jobq.dirptr, ptr);
        EXPECT_FALSE(isUnitOpen(kUnitScratch1));
    }
    EXPECT_EQ(listing(), before);
}

}  // namespace
}  // namespace zix::control
