// The text viewer and line editor on the off-screen window, driven by
// scripted keys and clicks: paging, editing, Accept, Print and Cancel, and
// the files it reads and writes.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "control/runctl.h"
#include "control/seams.h"
#include "platform/display.h"
#include "platform/format.h"
#include "platform/text.h"
#include "screen/browser.h"
#include "screen/dlglevel.h"
#include "screen_fixture.h"
#include "tests/common/jobqueue.h"
#include "tests/common/listing.h"

using zix::control::cmdData;
using zix::control::cmdEnd;
using zix::control::cmdLsq;
using zix::control::cmdMenu;
using zix::control::fnames;
using zix::control::installRefinementServices;
using zix::control::RefinementServices;
using zix::control::jobq;
using zix::control::padded;
using zix::control::runctl;

namespace zix::screen {
namespace {

using platform::formatText;
using platform::trimmed;
using zix::testing::Cmd;
using zix::testing::getjob;
using zix::testing::Job;
using zix::testing::setjob;

constexpr int kCtrlY = 25;
constexpr int kEnter = 13;
constexpr int kBackspace = 8;

// The source tables are static and hold the address of testSource, which has no access to the
// fixture, so a test passes its lines and the failure flag through these two variables. SetUp
// resets both.
std::vector<std::string> g_sourceLines;
bool g_sourceFails = false;
bool testSource(std::vector<std::string>& lines) {
    lines = g_sourceLines;
    return !g_sourceFails;
}
// Succeeds without touching the list; it fills the table slots that a test does not exercise.
bool noSourceLines(std::vector<std::string>&) { return true; }

// A refinement check that refuses every line holding "bad".
int refuseBad(const std::vector<std::string>& lines, std::string& why) {
    // The result is the 1-based number of the first refused line, or 0 when all pass: {"cycl 3",
    // "bad 1"} gives 2, which the message then shows as "Line     2".
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find("bad") != std::string::npos) {
            why = "unknown directive";
            return static_cast<int>(i) + 1;
        }
    return 0;
}

// Scripts a whole browser session. A test writes the input file or sets the source lines, queues
// keys and clicks through window(), and only then calls run(), during which the browser works
// through the queue. What it left is read back from the input file, the listing, brwwords or the
// job.
class Browser : public ScreenTest {
protected:
    void SetUp() override {
        // The base part comes first because the paths below are built on its folder and listing
        // name.
        ScreenTest::SetUp();
        g_sourceLines.clear();
        g_sourceFails = false;
        // Services and source lines are process-wide, so leftovers from an earlier test would
        // change what Accept does here.
        installRefinementServices(nullptr);
        input_ = (dir_ / "job.inp").string();
        // The names are stored as fields of 80 characters filled with blanks, hence padded().
        fnames.inp = padded(input_, 80);
        fnames.lst = padded(listing_, 80);
    }
    void TearDown() override {
        installRefinementServices(nullptr);
        ScreenTest::TearDown();
    }
    void writeInput(const std::vector<std::string>& lines) {
        // Opening the stream empties the old file, so an empty list leaves a file of zero bytes.
        std::ofstream out(input_);
        for (const auto& l : lines) out << l << "\n";
    }
    std::vector<std::string> inputLines() {
        std::ifstream in(input_);
        std::vector<std::string> got;
        // Only the newline is dropped; trailing blanks stay, and tests that do not care about them
        // trim the lines themselves.
        for (std::string l; std::getline(in, l);) got.push_back(l);
        return got;
    }
    // Keys of the script: a character, or a special key code above 1000.
    void keys(const std::vector<int>& codes) {
        for (int c : codes) {
            // Enter (13) and Ctrl-Y (25) therefore go in as characters, while 1011, the Delete key
            // of the cases below, goes in as a key press.
            if (c > 1000)
                window().keyDown(c);
            else
                window().key(c);
        }
    }
    // The window opens at the first run, so that the file routines called
    // without one report on the listing alone.
    platform::ScriptDisplay& window() {
        if (!script_) openWindow();
        return *script_;
    }
    // What the boxed messages of the listing say, as one line of words.
    std::string messages() { return zix::testing::boxed(listing()); }
    bool told(const std::string& text) { return messages().find(text) != std::string::npos; }
    // Runs one session and returns the browser's result: 1 after Accept, Print or the listing
    // view's single button, 2 after Cancel or when the source fails. The expectations here apply
    // to each session, so single tests need not repeat them.
    int run(int mode, int edit) {
        // Opens the window for a test that queued no events at all.
        window();
        brwwords.mode = mode;
        brwwords.edit = edit;
        brwwords.caller = 1;
        int result = 0;
        browser(result);
        // An event still queued means that the browser ended before the script did.
        EXPECT_TRUE(script_->scriptDone());
        EXPECT_EQ(dlglev.level, 1) << "the browser's level is closed";
        EXPECT_EQ(runctl.dlgmode, 0) << "text entry ends with the browser";
        return result;
    }
    static std::vector<std::string> shown() {
        std::vector<std::string> got;
        // The number of lines in use is count, and trimmed() takes off the blanks that fill each
        // line but keeps leading ones.
        for (int i = 0; i < brwwords.count; ++i) got.push_back(trimmed(brwwords.lines[static_cast<size_t>(i)]));
        return got;
    }
    std::string input_;
};

using platform::kKeyDown;
using platform::kKeyEnd;
using platform::kKeyHome;
using platform::kKeyLeft;
using platform::kKeyPageDown;
using platform::kKeyPageUp;
using platform::kKeyRight;
using platform::kKeyUp;

TEST_F(Browser, EditKeysChangeSplitJoinAndDeleteLines) {
    struct Case {
        const char* what;
        std::vector<int> keys;
        std::vector<std::string> expected;
    };
    // The cursor starts before the first character of line one. In the Delete case two steps right
    // give "al|pha"; Delete takes the p, Backspace the l, leaving "aha". With two Ctrl-Y on the
    // last line, gamma goes and beta becomes current, then beta goes and Z lands in front of
    // alpha.
    const std::vector<Case> cases = {
        {"typing at the start", {'X', 'Y'}, {"XYalpha", "beta", "gamma"}},
        {"typing after End on the second line", {kKeyDown, kKeyEnd, '!'}, {"alpha", "beta!", "gamma"}},
        {"Enter at the end adds an empty line after it", {kKeyEnd, kEnter}, {"alpha", "", "beta", "gamma"}},
        {"Enter in the middle splits the line", {kKeyRight, kKeyRight, kEnter}, {"al", "pha", "beta", "gamma"}},
        {"Backspace at the start of the first line does nothing", {kBackspace}, {"alpha", "beta", "gamma"}},
        {"Backspace at the start of a line joins it to the previous", {kKeyDown, kKeyHome, kBackspace, '+'},
         {"alpha+beta", "gamma"}},
        {"Ctrl-Y deletes the current line", {kKeyDown, kCtrlY}, {"alpha", "gamma"}},
        {"Ctrl-Y on the last line makes the previous current", {kKeyDown, kKeyDown, kCtrlY, kCtrlY, 'Z'},
         {"Zalpha"}},
        {"Delete and Backspace in the line", {kKeyRight, kKeyRight, 1011, kBackspace}, {"aha", "beta", "gamma"}},
        {"Up at the first line stays there", {kKeyUp, 'U'}, {"Ualpha", "beta", "gamma"}},
        {"Down at the last line stays there", {kKeyDown, kKeyDown, kKeyDown, 'D'}, {"alpha", "beta", "Dgamma"}},
    };
    for (const Case& c : cases) {
        // Accept of the previous case has overwritten the file, so each case needs the three lines
        // anew.
        writeInput({"alpha", "beta", "gamma"});
        keys(c.keys);
        window().clickControl("Accept");
        EXPECT_EQ(run(kBrowseInputFile, 1), 1) << c.what;
        EXPECT_EQ(inputLines().size(), c.expected.size()) << c.what;
        std::vector<std::string> got;
        // An empty line is written as a single blank, so it must be trimmed before it can equal
        // "".
        for (const auto& l : inputLines()) got.push_back(trimmed(l));
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

TEST_F(Browser, ClickInTheTextPicksTheLineAndTheCursorColumn) {
    writeInput({"alpha", "beta", "gamma"});
    // The window must be open before the font and border sizes below are used.
    window();
    // The text area of the browser's level starts inside its border and title bar.
    const int b = dlglev.border[2], T = dlglev.titleh[2];
    const int left = 10 + b + 6, top = 10 + b + T + 8;
    // The height of a text row, needed to aim at the middle of a row; it has to follow the
    // browser's own spacing or the clicks hit other lines.
    const int lineh = static_cast<int>(1.4 * fontmet.charh) + 1;
    // One pixel past the width of "be" puts the cursor between "be" and "ta".
    const int x = left + textWidth("be") + 1;
    // One and a half rows below the top is the middle of the second row, "beta".
    window().click(x, top + lineh + lineh / 2);
    keys({'X'});
    // Below the last line a click changes nothing.
    window().click(left + 2, top + 4 * lineh + lineh / 2);
    // The ignored click leaves the cursor behind the X, so Y follows it and gives "beXYta".
    keys({'Y'});
    window().clickControl("Accept");
    EXPECT_EQ(run(kBrowseInputFile, 1), 1);
    EXPECT_EQ(inputLines(), (std::vector<std::string>{"alpha", "beXYta", "gamma"}));
}

TEST_F(Browser, InputFileEndsAtCtrlZAndCancelLeavesItAlone) {
    writeInput({"\tfirst", "  second", std::string(1, '\x1a') + "rest", "after"});
    keys({'X'});
    window().clickControl("Cancel");
    EXPECT_EQ(run(kBrowseInputFile, 1), 2);
    // Ctrl-Z at the start of line three hides "rest" and everything after it. Leading tabs and
    // blanks are gone from the lines shown, although trimmed() would keep them, so reading the
    // input file removes them.
    EXPECT_EQ(shown(), (std::vector<std::string>{"Xfirst", "second"}));
    EXPECT_EQ(inputLines(), (std::vector<std::string>{"\tfirst", "  second", std::string(1, '\x1a') + "rest", "after"}));
}

TEST_F(Browser, ScrollingByKeysAndBarsKeepsTheCurrentLineInView) {
    std::vector<std::string> lines;
    for (int i = 1; i <= 60; ++i) lines.push_back("line " + std::to_string(i));
    writeInput(lines);
    // Down 40 times passes the last row: the view scrolls with the current line.
    std::vector<int> down(40, kKeyDown);
    keys(down);
    keys({'A'});
    // The cursor keeps its column from line to line.
    keys({kKeyPageUp, kKeyHome, 'B', kKeyPageDown, kKeyPageDown, kKeyUp, kKeyHome, 'C'});
    window().clickControl("Accept");
    EXPECT_EQ(run(kBrowseInputFile, 1), 1);
    const auto got = inputLines();
    ASSERT_EQ(got.size(), 60u);
    EXPECT_EQ(got[40], "Aline 41");
    // The other two edits landed on other lines, each one once, C below A.
    int b = 0, c = 0;
    // rfind with start position 0 can match only at the beginning, so these count the lines that
    // start with B or C. How many rows a page key moves is not fixed here, only that each letter
    // lands once.
    for (const auto& l : got) {
        b += l.rfind("B", 0) == 0;
        c += l.rfind("C", 0) == 0;
    }
    EXPECT_EQ(b, 1);
    EXPECT_EQ(c, 1);
    // An index above 40 lies below the line with A. Without any C the search would give 60 and
    // pass, which is why the count is checked first.
    EXPECT_GT(std::find_if(got.begin(), got.end(), [](const std::string& l) { return l[0] == 'C'; }) - got.begin(),
              40);
}

TEST_F(Browser, ShortTextHasNoVerticalBarAndItsButtonsWork) {
    writeInput({"one"});
    int controls = 0;
    // The queued function runs while the browser's level is open, since the level's control
    // numbers have to be read before it closes. Capturing the local by reference works because
    // run() finishes within this test.
    window().call([&] { controls = dlglev.last[dlglev.level] - levelBase(dlglev.level); });
    window().clickControl("Cancel");
    EXPECT_EQ(run(kBrowseInputFile, 1), 2);
    // Title bar, the horizontal bar's five parts, Accept and Cancel.
    EXPECT_EQ(controls, 1 + 5 + 2);

    // A hundred lines do not fit in the text area, so the vertical bar appears and adds its five
    // parts: 13 controls instead of 8.
    std::vector<std::string> many(100, "x");
    writeInput(many);
    window().call([&] { controls = dlglev.last[dlglev.level] - levelBase(dlglev.level); });
    window().clickControl("Cancel");
    EXPECT_EQ(run(kBrowseInputFile, 1), 2);
    EXPECT_EQ(controls, 1 + 5 + 5 + 2);
}

TEST_F(Browser, ViewModeIgnoresCharactersAndPrintAppendsToTheListing) {
    listingLine(" first line of the run");
    listingLine(" second line of the run");
    const std::string before = listing();
    g_sourceLines = {"C1  0.1 0.2 0.3", "O1  0.4 0.5 0.6"};
    // The third slot supplies the atom list. Being static, the table stays valid after the test
    // for as long as its address may be held.
    static const BrowserSources kAtoms{noSourceLines, noSourceLines, &testSource, noSourceLines};
    installBrowserSources(&kAtoms);
    // Neither the character nor Delete may change the text, as the printed lines checked below
    // must equal the source lines.
    keys({'X', 1011, kKeyEnd, kKeyHome});
    window().clickControl("Print");
    window().clickControl("OK");  // the message box of the message
    EXPECT_EQ(run(kBrowseAtoms, 0), 1);
    const std::string after = listing();
    // This has to stop the test on failure: with a shorter listing the substr below would throw.
    ASSERT_EQ(after.substr(0, before.size()), before) << "the listing is not rewritten";
    const std::string added = after.substr(before.size());
    // Position 0 means that the printed lines follow the old listing directly, ahead of the
    // message about them.
    EXPECT_EQ(added.find("C1  0.1 0.2 0.3\nO1  0.4 0.5 0.6\n"), 0u) << added;
    EXPECT_TRUE(told("Information appended to file : " + listing_)) << messages();
}

TEST_F(Browser, ListingViewReadsTheListingWithoutTouchingIt) {
    listingLine(" result of the phasing");
    listingLine(" R = 0.12");
    const std::string before = listing();
    int captions = 0;
    window().call([&] {
        // The controls of a level are numbered from levelBase + 1 to last, and only those with a
        // caption are counted.
        for (int n = levelBase(dlglev.level) + 1; n <= dlglev.last[dlglev.level]; ++n) captions += !ctltab.caption[n].empty();
    });
    window().clickControl("Cancel");
    EXPECT_EQ(run(kBrowseListing, 0), 1) << "the one button of the listing view ends with 1";
    EXPECT_EQ(captions, 1) << "no Print button in the listing view";
    // Unlike the input file, the listing keeps its leading blanks in the view.
    EXPECT_EQ(shown(), (std::vector<std::string>{" result of the phasing", " R = 0.12"}));
    EXPECT_EQ(listing(), before);
    // Later output still goes behind it.
    listingLine(" later");
    // Reading the listing for the view must leave the writing position at its end, or this line
    // would overwrite earlier output.
    EXPECT_EQ(listing(), before + " later\n");
}

TEST_F(Browser, TooLongAFileIsCutAtTheLimitAndTheRunIsTold) {
    {
        // The enclosing block closes the stream, so the whole file is on disk before inpread opens
        // it.
        std::ofstream out(input_);
        for (int i = 1; i <= kBrowserLineLimit + 7; ++i) out << "l" << i << "\n";
    }
    int status = 0;
    inpread(status);
    // Cutting a long file is not an error: the status stays 0 and only the message tells of it.
    EXPECT_EQ(status, 0);
    EXPECT_EQ(brwwords.count, kBrowserLineLimit);
    EXPECT_EQ(trimmed(brwwords.lines.back()), "l" + std::to_string(kBrowserLineLimit));
    EXPECT_TRUE(told(" 7 lines beyond the first  10000 of file " + input_ + " are not shown")) << messages();

    // The listing itself, read for the view, is cut and told the same way.
    for (int i = 1; i <= kBrowserLineLimit + 2; ++i) listingLine(" x");
    int count = 0;
    lstview(count);
    EXPECT_EQ(count, kBrowserLineLimit);
    // The number of lines cut is left out because the listing also holds the message box from
    // inpread above, besides the lines just added.
    EXPECT_TRUE(told(" lines beyond the first  10000 of file " + listing_)) << messages();
}

TEST_F(Browser, MissingOrEmptyInputFileGivesStatusMinusOne) {
    int status = 0;
    // No input file has been written yet, so the open itself fails; the second half covers a file
    // that opens but holds nothing.
    inpread(status);
    EXPECT_EQ(status, -1);
    EXPECT_TRUE(told("Open error #")) << messages();
    writeInput({});
    inpread(status);
    EXPECT_EQ(status, -1);
    EXPECT_TRUE(told("Empty file: " + input_)) << messages();
}

// The bytes of a file, or "(none)" when it cannot be read.
std::string bytesOf(const std::filesystem::path& path) {
    // Binary mode keeps every byte as written, and "(none)" tells an unreadable file from an empty
    // one, which gives "".
    std::ifstream in(path, std::ios::binary);
    if (!in) return "(none)";
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Names of the files in a folder, sorted.
std::vector<std::string> filesIn(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    // A directory iterator has no defined order, so two listings can be compared only after
    // sorting.
    std::sort(names.begin(), names.end());
    return names;
}

// Ignores SIGXFSZ and limits the size of files this process writes, until
// it goes out of scope: a write beyond the limit then fails with EFBIG, as
// on a full disk, whoever runs the test.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        // The default action of SIGXFSZ ends the process, so it must be ignored before the limit
        // is lowered; only then does the write return an error.
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lim = saved_;
        // Only the soft limit is lowered. The hard limit stays, so the destructor can raise the
        // soft one again without privileges.
        lim.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lim);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        // The signal is handed back only after the old limit is in force again.
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit saved_{};
    void (*oldHandler_)(int) = nullptr;
};

TEST_F(Browser, InputFileIsReplacedWholeOrNotAtAll) {
    const auto setLines = [](const std::vector<std::string>& lines) {
        brwwords.lines.clear();
        // Fills each line with blanks to the fixed length, as the browser stores it. A line must
        // not be longer than that, since the unsigned subtraction would wrap to a huge count.
        for (const auto& l : lines) brwwords.lines.push_back(l + std::string(kBrowserLineLength - l.size(), ' '));
        brwwords.count = static_cast<int>(lines.size());
    };
    writeInput({"old first", "old second"});
    // Taken with the input file already present, so a temporary file left behind by a later write
    // shows up as a difference.
    const auto before = filesIn(dir_);

    // Each line cut after its last non-blank character, a blank line kept as one blank.
    setLines({"  first  ", "", "\tlast"});
    inpwrite();
    EXPECT_EQ(bytesOf(input_), "  first\n \n\tlast\n");
    EXPECT_EQ(filesIn(dir_), before) << "nothing of the new file is left beside it";
    EXPECT_EQ(messages(), "");

    // A write that fails part-way (here: beyond the file size limit, as on
    // a full disk) leaves the old file whole and is reported.
    const std::string kept = bytesOf(input_);
    // With newlines this makes 2000 * 71 = 142000 bytes, well over the limit of 65536, so the
    // write fails after part of the data has gone out.
    setLines(std::vector<std::string>(2000, std::string(70, 'x')));
    {
        // The limit applies to each file separately, so the short listing can still take the error
        // message. The block ends it before the files are read back.
        FileSizeLimit limit(64 * 1024);
        inpwrite();
    }
    EXPECT_EQ(bytesOf(input_), kept);
    EXPECT_EQ(filesIn(dir_), before);
    // The expected text is built with the same format, so the padding of the error number in its
    // five columns matches on any system.
    EXPECT_TRUE(told(formatText("('Open error #',I5,' on file ',A)", {EFBIG, input_}))) << messages();

    // An instruction "file" that is a folder stays one, told the same way.
    const auto folder = dir_ / "folder.inp";
    std::filesystem::create_directory(folder);
    fnames.inp = padded(folder.string(), 80);
    setLines({"one"});
    inpwrite();
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    // The failed replacement must not leave a temporary file inside the folder either.
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    EXPECT_TRUE(told(formatText("('Open error #',I5,' on file ',A)", {EISDIR, folder.string()}))) << messages();
}

// Adds a job to the browser session: the source lines stand for the refinement directives, and
// tests compare the job after the session with the copy taken before it.
class RefinementEdit : public Browser {
protected:
    void SetUp() override {
        Browser::SetUp();
        // The second slot supplies the lines for the refinement edit; the other views get nothing.
        static const BrowserSources kEdit{noSourceLines, &testSource, noSourceLines, noSourceLines};
        installBrowserSources(&kEdit);
        // "%menu" running, "%end" after it.
        setjob({{cmdData, {"cell 5 6 7"}}, {cmdMenu, {}}, {cmdEnd, {}}}, 2);
        // Read back through getjob() rather than kept from the literal, so both sides of the later
        // comparisons have the same form.
        job_ = getjob();
    }
    Job job_;
};

TEST_F(RefinementEdit, AcceptInsertsTheEditedLinesAsARefinementRun) {
    g_sourceLines = {"cycl 3", "damp 0.5"};
    // End and Backspace remove the 3 of "cycl 3", and 4 takes its place.
    keys({kKeyEnd, kBackspace, '4'});
    window().clickControl("Accept");
    EXPECT_EQ(run(kBrowseRefinementEdit, 1), 1);
    Job want = job_;
    // Offset 2 is just behind the running menu, so the job becomes data, menu, lsq, menu, end: the
    // refinement runs next and the menu comes back after it.
    want.insert(want.begin() + 2, {Cmd{cmdLsq, {"cycl 4", "damp 0.5"}}, Cmd{cmdMenu, {}}});
    EXPECT_EQ(getjob(), want);
    // The position still points at the running menu, which makes the inserted lsq the next
    // command.
    EXPECT_EQ(jobq.curpos, 2);
}

TEST_F(RefinementEdit, AcceptOfNoLinesInsertsLsqThenMenu) {
    // The source list is empty here, and deleting the current line must still leave an Accept that
    // inserts lsq without directives.
    keys({kCtrlY});
    window().clickControl("Accept");
    EXPECT_EQ(run(kBrowseRefinementEdit, 1), 1);
    Job want = job_;
    want.insert(want.begin() + 2, {Cmd{cmdLsq, {}}, Cmd{cmdMenu, {}}});
    EXPECT_EQ(getjob(), want);
}

TEST_F(RefinementEdit, CancelLeavesTheJobAsItWas) {
    g_sourceLines = {"cycl 3"};
    keys({'X', kEnter});
    window().clickControl("Cancel");
    EXPECT_EQ(run(kBrowseRefinementEdit, 1), 2);
    EXPECT_EQ(getjob(), job_);
}

TEST_F(RefinementEdit, UnreadableLogEndsWithoutAWindow) {
    g_sourceFails = true;
    // No click is queued: the failed source alone has to end the session with the same result as
    // Cancel.
    EXPECT_EQ(run(kBrowseRefinementEdit, 1), 2);
    EXPECT_EQ(getjob(), job_);
}

TEST_F(RefinementEdit, BadLinesAreShownAndNeverGoIntoTheJob) {
    // Refuses by content only, so it passes "%four"; that line has to be caught by the browser's
    // own check.
    static const RefinementServices kRefuseBad{&refuseBad};
    installRefinementServices(&kRefuseBad);
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::string shown;
    };
    // The line number is 1-based and the line is quoted with its leading blanks, as "  %four"
    // shows.
    const Case cases[] = {
        {"a line the refinement refuses", {"cycl 3", "bad 1"}, "Line     2 : bad 1 -- unknown directive"},
        {"a command line among the directives", {"  %four", "cycl 3"}, "Line     1 :   %four -- "},
    };
    for (const Case& c : cases) {
        g_sourceLines = c.lines;
        window().clickControl("Accept");
        // A refused Accept shows the message box and returns to the editor, so OK closes the box
        // and Cancel is still needed to end the session with 2.
        window().clickControl("OK");
        window().clickControl("Cancel");
        EXPECT_EQ(run(kBrowseRefinementEdit, 1), 2) << c.what;
        // One job serves both cases, because a refused or cancelled edit leaves it unchanged.
        EXPECT_EQ(getjob(), job_) << c.what;
        EXPECT_TRUE(told(c.shown)) << c.what << "\n" << messages();
    }
}

}  // namespace
}  // namespace zix::screen
