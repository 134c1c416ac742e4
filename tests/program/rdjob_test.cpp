/*
 * Feeds small instruction texts to rdjob and checks the command queue it builds in the global
 * jobq, along with the returned flags, the listing text and the structure file on disk.
 * RdjobTest::read hands over the text, calls rdjob and gathers its by-reference results, after
 * which queued copies the codes out for comparison. The queue, the file names and the open units
 * are shared state that outlives a call, so tests reading several jobs close the structure file or
 * all units in between. The keyword lookup is tested by itself, without a fixture.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "program/rdjob.h"
#include "control/runctl.h"
#include "lists/strfile.h"
#include "tests/common/testutil.h"

using zix::control::consts;
using zix::control::fnames;
using zix::control::jobq;
using zix::control::kUnitInput;
using zix::control::kUnitListing;
using zix::control::fileNameField;
using zix::control::padded;
using zix::control::runctl;
using zix::control::sintab;
using zix::lists::dirget;
using zix::lists::dirput;
using zix::lists::dskfls;
using zix::lists::dskwrt;
using zix::lists::putfre;
using zix::lists::closeStructureFile;
using zix::platform::closeAllUnits;
using zix::platform::isUnitOpen;
using zix::platform::opnseq;
using zix::platform::trimmedFileName;
using zix::platform::Word;

namespace zix::program {
namespace {

using testing::JobFixture;

// The queue counts from 1, so slot 0 is skipped and ncmd is itself the last valid index.
std::vector<int> queued() {
    std::vector<int> v;
    for (int i = 1; i <= jobq.ncmd; ++i) v.push_back(jobq.code[i]);
    return v;
}

// endfl starts at -1, a value none of these tests expects back, so a 0 or 1 found later must have
// been set by rdjob.
struct ReadResult {
    int status = 0;
    int endfl = -1;
    int menufl = 0;
    int initd = 0;
};

class RdjobTest : public JobFixture {
protected:
    // The text has to be in place before rdjob runs. Failures come back in status and are not
    // checked here, because several tests expect them.
    ReadResult read(const std::string& text) {
        job(text);
        ReadResult r;
        std::string line(80, ' ');
        int len = 0;
        rdjob(line, len, r.initd, r.endfl, r.menufl, r.status);
        return r;
    }
};

// Shows that four letters after the mark decide and that blanks count among them: "%one" is found
// as 13, while "%ones" differs in its fourth letter and gives 0. "%dat" is one letter short of
// "%data" and gives 0 too. Case is ignored, as is whatever follows the fourth letter.
TEST(Cmdcode, KeywordsByTheirFirstFourLetters) {
    struct Case {
        const char* line;
        int code;
    };
    const Case cases[] = {
        {"%Data", 23},        {"%DATA more words", 23}, {"%dat", 0},       {"%one", 13},
        {"%ones", 0},         {"%", 0},                {"%umro", 6},      {"%structure t1", 22},
        {"%initialize", 12},  {"%hist", 14},            {"%quartets", 17}, {"%zubo", 18},
        {"%xyzw", 0},         {"%continue", 8},         {"%phase", 4},     {"%weig", 32},
    };
    for (const auto& c : cases) EXPECT_EQ(commandCode(padded(c.line, 80)), c.code) << c.line;
}

// "%structure", "%initialize" and "%job" act during reading and leave no code in the queue, so
// "%data" is command 1. "%normal" stands after "%end" and is never queued.
TEST_F(RdjobTest, QueuesCommandsAndDirectives) {
    const auto r = read(std::string(
        "%structure t1\n"
        "%initialize\n"
        "%job Test\n"
        "%data\n") +
        "   cell  1 2   3 ! a comment may go on beyond column 80, which ends the directive lines\n"
        "> skipped line\n"
        "\n"
        "\trefl   foll" + std::string(90, ' ') + "\n"
        "%history\n"
        "%end\n"
        "%normal\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.endfl, 0);
    EXPECT_EQ(r.initd, 1);
    EXPECT_EQ(queued(), (std::vector<int>{23, 14, 7}));
    // The slot after the last command must read 0.
    EXPECT_EQ(jobq.code[4], 0);
    // Of the four lines under "%data", the one starting with ">" and the blank one are not stored,
    // which leaves 2 directives. Blanks beyond column 80, as after "refl foll", are harmless; text
    // there would be an error.
    EXPECT_EQ(jobq.ndir[1], 2);
    EXPECT_EQ(jobq.dirptr, 2);
    // Directive lines are normalised on reading and compacted by the listing.
    EXPECT_EQ(jobq.dir[1], padded("cell 1 2 3", 80));
    EXPECT_EQ(jobq.dir[2], padded("refl foll", 80));
    EXPECT_EQ(runctl.reflunit, kUnitInput);
    EXPECT_EQ(trimmedFileName(fnames.bin), dir.file("t1.bin"));
    EXPECT_EQ(trimmedFileName(fnames.name), "t1");
    // "Test" is centred: it starts in column 38.
    EXPECT_EQ(runctl.title.find("Test"), 37u);
    EXPECT_EQ(runctl.title.size(), 80u);
    EXPECT_EQ(std::filesystem::file_size(dir.file("t1.bin")), 8192u);
    const std::string lst = listing();
    const auto head = testing::lines(lst);
    ASSERT_GE(head.size(), 2u);
    EXPECT_EQ(head[0], " " + std::string(78, '*'));
    EXPECT_EQ(head[1], " " + runctl.title);
    EXPECT_NE(lst.find("           %data           cell 1 2 3\n                           refl foll\n"), std::string::npos) << lst;
    EXPECT_NE(lst.find("           %history        default"), std::string::npos) << lst;
    EXPECT_NE(lst.find("Direct access structure file has been initialized"), std::string::npos);
}

// The path has 58 characters, and with "refl " and the five numbers the line comes to 73, still
// inside the 80 columns. The assertion keeps the path above 40 characters, so that shortening it
// cannot quietly empty the test.
TEST_F(RdjobTest, LongReflectionPathIsListedWhole) {
    const std::string path = "/a/rather/long/folder/of/measured/data/sets/crystal_07.hkl";
    ASSERT_GT(path.size(), 40u);
    const auto r = read("%structure t1\n%data\nrefl " + path + " 0 1 0 1 0\n%end\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(listing().find("    reflection input file            " + path + "\n"), std::string::npos) << listing();
}

// "%continue" fills the queue from the step after the last command up to 7, the end. After "%data"
// it adds 1, 3, 4, 5, 6, 7; after "%phase", which is 4, it adds 5, 6, 7. With nothing before it,
// it starts at 3. The "%lsq" behind it must not be queued, since reading stops there.
TEST_F(RdjobTest, ContinueExpandsTheStandardSequence) {
    struct Case {
        std::string before;
        std::vector<int> codes;
    };
    const Case cases[] = {
        {"", {3, 4, 5, 6, 7}},
        {"%data\n", {23, 1, 3, 4, 5, 6, 7}},
        {"%normal\n", {1, 3, 4, 5, 6, 7}},
        {"%invariants\n", {3, 4, 5, 6, 7}},
        {"%phase\n", {4, 5, 6, 7}},
        {"%fourier\n", {5, 6, 7}},
        {"%menu\n", {6, 7}},
        {"%lsq\n", {27}},
        {"%seminv\n", {2, 3, 4, 5, 6, 7}},
    };
    for (const auto& c : cases) {
        const auto r = read(c.before + "%continue\n%lsq\n");
        EXPECT_EQ(r.status, 0) << c.before;
        EXPECT_EQ(queued(), c.codes) << c.before;
        // menufl is expected to be set when the sequence was expanded. After "%lsq" nothing is
        // added, the queue keeps its single code 27 and the flag stays 0.
        EXPECT_EQ(r.menufl, c.codes.size() > 1 ? 1 : 0) << c.before;
        closeStructureFile();
    }
}

// "%patterson" closes the job by itself: an end code 7 is queued behind it and the next two
// commands are dropped. "%%" also stops the reading but queues no end, and endfl tells the two
// apart, 0 against 1.
TEST_F(RdjobTest, EndLinesAndPatterson) {
    auto r = read("%patterson\n%fourier\n%data\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(queued(), (std::vector<int>{16, 7}));
    EXPECT_EQ(r.endfl, 0);
    closeStructureFile();
    r = read("%data\n%%\n%normal\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(queued(), (std::vector<int>{23}));
    EXPECT_EQ(r.endfl, 1);
}

TEST_F(RdjobTest, FailuresEndTheReading) {
    struct Case {
        std::string job;
        std::string message;
        // Tells whether the listing should also hold the "ERROR <<<" banner; the plain messages
        // are written without it.
        bool boxed;  // through the message reporter
    };
    // Each text goes one past its limit: 201 commands against 200, and 101 directives against 100.
    std::string many;
    for (int i = 0; i < 201; ++i) many += "%quartets\n";
    std::string lines100 = "%data\n";
    for (int i = 0; i < 101; ++i) lines100 += "x\n";
    // In the first column case the visible text takes 18 columns and 70 blanks follow, so "o 8"
    // starts in column 89. In the second, 79 blanks and a tab fill the line up to column 80, which
    // puts "x" just outside.
    const Case cases[] = {
        {"%data\n", " no   %end or %continue   command specified", false},
        {"%dat\n%end\n", "Error in command %dat", true},
        {many + "%end\n", "More than   200 commands", true},
        {"cell 1 2 3\n%end\n", "No command specified for", true},
        {lines100 + "%end\n", "more than 100 directives", true},
        {"%return\n%end\n", "%RETURN command out of", true},
        {"%structure\n%end\n", " No structure name specified ", false},
        // A line holding only the command mark names no command.
        {"%data\n%\n%end\n", "Error in command %", true},
        // What lies beyond column 80 would be dropped without a word.
        {"%data\ncont c 60 h 60 n 4" + std::string(70, ' ') + "o 8\n%end\n",
         "instruction file goes on beyond column 80: o 8", true},
        {"%data\n" + std::string(79, ' ') + "\tx ! a comment\n%end\n", "goes on beyond column 80: x", true},
    };
    for (const auto& c : cases) {
        // A fresh listing for each case keeps the message of an earlier one from satisfying the
        // search. The units must be closed first, as the listing is still open from the fixture or
        // the last round.
        closeAllUnits();
        int ios = 0;
        ASSERT_EQ(opnseq(kUnitListing, dir.file("job.out"), 80, 0, 3, 1, ios), 0);
        const auto r = read(c.job);
        EXPECT_EQ(r.status, -2) << c.message;
        const std::string lst = listing();
        EXPECT_NE(lst.find(c.message), std::string::npos) << c.message << "\n" << lst;
        EXPECT_EQ(lst.find("ERROR <<<") != std::string::npos, c.boxed) << c.message;
        EXPECT_FALSE(isUnitOpen(kUnitInput)) << c.message;
    }
}

// The codes 23, 1, 7 show the way through both files: "%data" from the first, "%normal" from the
// second, then "%end" from the first again. The line "prin 2" is counted for command 2, although
// it came from the other file.
TEST_F(RdjobTest, UseAndReturnReadAnotherFile) {
    dir.write("more.zix", "%normal\nprin 2\n%return\n%phase\n");
    // By its full name, and by a name relative to the instruction file's
    // folder (not to the current directory, which is elsewhere).
    for (const std::string& name : {dir.file("more.zix"), std::string("more.zix")}) {
        closeAllUnits();
        int ios = 0;
        ASSERT_EQ(opnseq(kUnitListing, dir.file("job.out"), 80, 0, 3, 1, ios), 0);
        const auto r = read("%data\n%use " + name + "\n%end\n");
        // "return" goes back to the instruction file; the rest of more.zix is not read.
        EXPECT_EQ(r.status, 0) << name << "\n" << listing();
        EXPECT_EQ(queued(), (std::vector<int>{23, 1, 7})) << name;
        EXPECT_EQ(jobq.ndir[2], 1) << name;
    }
}

// The failure is held back until the end: later commands are still queued and listed, so one run
// shows as much as possible, but the status is -2 all the same.
TEST_F(RdjobTest, MissingUseFileReadsOnButFails) {
    const auto r = read("%use nothere.zix\n%data\ncell 1\n%end\n");
    EXPECT_EQ(r.status, -2);
    EXPECT_EQ(queued(), (std::vector<int>{23, 7}));
    const std::string lst = listing();
    EXPECT_NE(lst.find("Open error, code =    2 file"), std::string::npos) << lst;
    EXPECT_NE(lst.find("Used commands & directives"), std::string::npos);
    EXPECT_EQ(lst.find("Files used in zix"), std::string::npos);
}

TEST_F(RdjobTest, CancelDeletesListsOnce) {
    // A list of type 1 stored by hand, then cancelled twice.
    auto r = read("%structure c1\n%initialize\n%end\n");
    ASSERT_EQ(r.status, 0) << listing();
    std::array<Word, 10> words{};
    words[0] = Word::ofReal(11111.0);
    words[1] = Word::ofReal(1.0);
    words[2] = Word::ofReal(1.0);
    words[4] = Word::ofReal(-1.0);
    // Ten words from address 1890 fill 1890 to 1899, which is the range entered in the directory,
    // and the next free address becomes 1900. The three calls have to agree on these numbers.
    dskwrt(1890, words, 10);
    dirput(1, 1, 1890, 1899, 0, 10);
    putfre(1900);
    dskfls();
    // Closing makes the second job open the file anew, so the list is found on disk and not in
    // leftover memory. That job has no "%initialize", which would start the file afresh.
    closeStructureFile();
    // "1.0" must be taken as list 1, which is gone by then. Cancelling it again, or naming 0 or
    // 40, must not fail the job.
    r = read("%structure c1\n%cancel 1\n%cancel 1.0\n%cancel 0\n%cancel 40\n%end\n");
    ASSERT_EQ(r.status, 0) << listing();
    int times = 0, first = 0, last = 0, hl = 0, len = 0;
    dirget(1, times, first, last, hl, len);
    EXPECT_EQ(first, -1);
}

TEST_F(RdjobTest, SetsConstantsAndSineTable) {
    read("%end\n");
    EXPECT_DOUBLE_EQ(consts.pi, 3.14159265358979323846);
    EXPECT_DOUBLE_EQ(consts.deg * consts.rad, 1.0);
    EXPECT_FLOAT_EQ(sintab[0], 0.0f);
    EXPECT_FLOAT_EQ(sintab[90], 1.0f);
    EXPECT_FLOAT_EQ(sintab[30], 0.5f);
    // The index is in whole degrees. The table reaches 449, which is 359 + 90, so the cosine of
    // any whole angle below 360 can be looked up as the sine 90 degrees further on.
    EXPECT_FLOAT_EQ(sintab[449], static_cast<float>(std::sin(449.0 * consts.rad)));
}

// Structure "s" gets the file s.bin, the very name already given to the listing, so rdjob has to
// refuse the job.
TEST_F(RdjobTest, ListingMayNotBeTheStructureFile) {
    fnames.lst = fileNameField(dir.file("s.bin"));
    const auto r = read("%structure s\n%end\n");
    EXPECT_EQ(r.status, -2);
}

}  // namespace
}  // namespace zix::program
