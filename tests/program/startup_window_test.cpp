// The interactive start on the off-screen window: the start-up picture, the
// start-up dialog with its file selection, and the new instruction-file
// wizard, each driven by scripted clicks and keys.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "control/runctl.h"
#include "screen/fontdlg.h"
#include "platform/text.h"
#include "platform/units.h"
#include "model/store.h"
#include "program/splash.h"
#include "program/startup.h"
#include "program/wizard.h"
#include "screen/dlglevel.h"
#include "screen/startdlg.h"
#include "screen/xwstate.h"
#include "tests/screen/screen_fixture.h"

namespace zix::program {
namespace {

using screen::ctltab;
using screen::dlglev;

// Returns the script so that the closing key can be chained on. The cast keeps characters above
// 127 from turning into negative key codes where char is signed.
platform::ScriptDisplay& type(platform::ScriptDisplay& s, const std::string& text) {
    for (char c : text) s.key(static_cast<unsigned char>(c));
    return s;
}

class StartWindow : public screen::ScreenTest {
protected:
    // The base set-up comes first because the script, the window and dir_ belong to it. The tests
    // then work inside dir_, so plain file names such as "test.zix" land there.
    void SetUp() override {
        ScreenTest::SetUp();
        openWindow(800, 600);
        cwd_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        // The current directory belongs to the whole process, so it is put back before the base
        // class cleans up and the next test starts.
        std::filesystem::current_path(cwd_);
        ScreenTest::TearDown();
    }
    // Counts trace entries equal to the whole text. The trace grows throughout a test, so a test
    // with several rounds has to compare counts taken before and after.
    int count(const std::string& what) const {
        return static_cast<int>(std::count(script_->trace().begin(), script_->trace().end(), what));
    }
    std::filesystem::path cwd_;
};

// ---------------------------------------------------------------- newinp

// The wizard's answers for the structure test; the reflection file and its
// format are taken as proposed.
void answerWizard(platform::ScriptDisplay& s) {
    // Key 13 is Enter. The sequence stops with the final picker still open, and the caller decides
    // its fate with "OK" or "Cancel".
    s.clickControl("YES");
    type(s, "First try").key(13);
    type(s, "10 11 12 90 90 90").key(13);
    type(s, "p 21 21 21").key(13);
    type(s, "c 20 n 8 o 6").key(13);
    s.key(13);
    s.key(13);
}

TEST_F(StartWindow, WizardWritesTheAnswersInOrder) {
    answerWizard(*script_);
    script_->clickControl("OK");
    int status = 0;
    std::string base = "test";
    newinp("test.zix", 80, base, 80, status);
    EXPECT_EQ(status, 0);
    // No scripted event may be left over, which would mean that the wizard asked fewer questions
    // than expected. A dialog level of 1 shows that every dialog opened on the way was closed
    // again.
    EXPECT_TRUE(script_->scriptDone());
    EXPECT_EQ(dlglev.level, 1);
    const std::vector<std::string> want = {"%Window", "%Structure test", "%Initialize", "%Job First try", "%Data",
                                           "  Cell       10 11 12 90 90 90", "  SpaceGroup p 21 21 21",
                                           "  Content    c 20 n 8 o 6", "  Reflexions test.hkl",
                                           "  Format     (3I4,2F8.2)", "%normal", "%invariants", "%phase",
                                           "%fourier", "%menu", "%end"};
    EXPECT_EQ(testing::lines(testing::slurp((dir_ / "test.zix").string())), want);
}

// Leaves the wizard at its first question, in the middle and at its last step. The three cases
// share one file name, so a file written too early by any of them would be noticed. Key 27 is Esc.
TEST_F(StartWindow, WizardDeclinedOrCancelledLeavesNoFile) {
    struct Case {
        const char* what;
        void (*script)(platform::ScriptDisplay&);
    };
    const Case cases[] = {
        {"NO to the first question", [](platform::ScriptDisplay& s) { s.clickControl("NO"); }},
        {"Esc on the cell", [](platform::ScriptDisplay& s) {
             s.clickControl("YES");
             type(s, "T").key(13).key(27);
         }},
        {"Cancel in the picker", [](platform::ScriptDisplay& s) {
             answerWizard(s);
             s.clickControl("Cancel");
         }},
    };
    for (const Case& c : cases) {
        c.script(*script_);
        int status = 0;
        std::string base = "test";
        newinp("test.zix", 80, base, 80, status);
        EXPECT_EQ(status, -1) << c.what;
        EXPECT_TRUE(script_->scriptDone()) << c.what;
        EXPECT_FALSE(std::filesystem::exists(dir_ / "test.zix")) << c.what;
        EXPECT_EQ(dlglev.level, 1) << c.what;
    }
}

// A proposal can be accepted with a bare Enter, but the cell has none, so an empty answer is
// refused and the same question stays. The picker likewise refuses a job that has neither "end"
// nor "continue".
TEST_F(StartWindow, WizardNeedsAnAnswerAndAnEndOfTheJob) {
    script_->clickControl("YES");
    type(*script_, "T").key(13);
    script_->key(13);  // the cell proposes nothing: refused
    type(*script_, "5 6 7 90 90 90").key(13);
    type(*script_, "p 1 2345678901234567890").key(13);  // 25 characters, the first 20 kept
    type(*script_, "c 1").key(13).key(13).key(13);
    script_->clickControl("end");  // unticked, and "continue" was never ticked
    script_->clickControl("OK");   // refused: the picker stays
    script_->clickControl("continue");
    script_->clickControl("OK");
    int status = 0;
    std::string base = "q";
    newinp("q.zix", 80, base, 80, status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(script_->scriptDone());
    // The space group as typed has 23 characters, so 3 of them are turned away with a beep, and
    // the blank cell adds one more: 4.
    EXPECT_EQ(count("beep 100 100"), 4);  // the blank cell, and each character past the 20th
    EXPECT_EQ(count("beep 100 500"), 1);
    const auto l = testing::lines(testing::slurp((dir_ / "q.zix").string()));
    // The same 16 lines as in the full wizard test, except that the last is "%continue" in place
    // of "%end".
    ASSERT_EQ(l.size(), 16u);
    // The 20 characters kept are "p 1 " and the first 16 digits.
    EXPECT_EQ(l[6], "  SpaceGroup p 1 2345678901234567");
    EXPECT_EQ(l[15], "%continue");
    EXPECT_EQ(std::count(l.begin(), l.end(), "%end"), 0);
}

// Something that exists but cannot be read must end in an error box, not in the wizard, which
// would write a new file under that name. The single scripted "OK" answers the box; a wizard
// question would find no answer.
TEST_F(StartWindow, UnreadableInstructionFileIsNeverOfferedToTheWizard) {
    std::filesystem::create_directory(dir_ / "folder.zix");
    std::ofstream(dir_ / "locked.zix") << "%Window\n";
    ::chmod((dir_ / "locked.zix").c_str(), 0);
    // Root may read a file whatever its mode, so the test tries it out instead of asking for the
    // user id.
    const bool root = std::ifstream(dir_ / "locked.zix").good();
    for (const char* name : {"folder.zix", "locked.zix"}) {
        if (root && std::string(name) == "locked.zix") continue;  // permissions do not hold for root
        script_->clickControl("OK");  // the open error
        int status = 0;
        std::string base = "x";
        opninp(name, 80, base, 80, status);
        EXPECT_EQ(status, -1) << name;
        EXPECT_TRUE(script_->scriptDone()) << name;
        EXPECT_EQ(dlglev.level, 1) << name;
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir_ / "folder.zix"));
    EXPECT_NE(listing().find("open error"), std::string::npos);
    ::chmod((dir_ / "locked.zix").c_str(), 0644);
}

// ---------------------------------------------------------------- splash

TEST_F(StartWindow, StartupPictureShowsTheModelsColoursOverTheWholeWindow) {
    std::filesystem::copy_file(std::string(ZIX_BIN_DIR) + "/Korvane.zeo", dir_ / "Korvane.zeo");
    int status = 0;
    // The model is read separately to have figures to compare with; splash reads it again by
    // itself from the current directory.
    const auto atoms = readStartupModel((dir_ / "Korvane.zeo").string(), status);
    ASSERT_EQ(status, 0);
    ASSERT_GE(atoms.size(), 10u);
    splash();
    EXPECT_EQ(model::molat.natoms, static_cast<int>(atoms.size()));
    // To join n atoms into one molecule takes at least n - 1 bonds, so fewer would mean that the
    // picture falls into pieces.
    EXPECT_GE(model::molbnd.nbond, static_cast<int>(atoms.size()) - 1);  // one molecule
    EXPECT_EQ(model::molbnd.pstyle, 0);
    EXPECT_EQ(screen::grfgeom.porgx, 88.0);
    const auto px = screen::xwstate.canvas.pixels();
    for (const auto& a : atoms) {
        // Canvas pixels are colour numbers, so counting the bytes equal to an atom's colour shows
        // whether it was really drawn. Atoms of the same colour share their count.
        const auto n = std::count(px.begin(), px.end(), static_cast<uint8_t>(a.colour));
        EXPECT_GT(n, 20) << a.label << " colour " << a.colour;
    }
    EXPECT_TRUE(script_->scriptDone());
}

// The first line gives the number of atoms. The label may fill its 8 characters up to the blank
// before the first number, and the short file promises 3 atoms but holds 1.
TEST_F(StartWindow, StartupModelReaderTakesLongLabelsAndRefusesShortFiles) {
    std::ofstream(dir_ / "m.zeo") << "    2\nC1       0.00000   1.39000   0.00000   1.54000   0.25667  12\n"
                                     "LONGNAME 1.00000   1.39000   0.00000   1.54000   0.25667   9\n";
    std::ofstream(dir_ / "short.zeo") << "    3\nC1       0.00000   1.39000   0.00000   1.54000   0.25667  12\n";
    int status = 0;
    const auto atoms = readStartupModel((dir_ / "m.zeo").string(), status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(atoms.size(), 2u);
    EXPECT_EQ(atoms[1].label, "LONGNAME");
    EXPECT_EQ(atoms[1].colour, 9);
    EXPECT_DOUBLE_EQ(atoms[1].disprad, 0.25667);
    // A short file and a missing one give different statuses. The same variable serves all the
    // calls, so the reader has to set it each time.
    readStartupModel((dir_ / "short.zeo").string(), status);
    EXPECT_EQ(status, -1);
    readStartupModel((dir_ / "none.zeo").string(), status);
    EXPECT_EQ(status, 6416);
}

TEST_F(StartWindow, AMissingStartupModelIsAScreenMessageAndTheStartGoesOn) {
    // The click is scripted before the call, because splash does not return until the message box
    // has been answered.
    script_->clickControl("OK");
    splash();
    EXPECT_TRUE(script_->scriptDone());
    const std::string want = "File not found, file is: " + dir_.string() + "/Korvane.zeo";
    EXPECT_NE(std::find_if(script_->trace().begin(), script_->trace().end(),
                           [&](const std::string& t) { return t.find(want) != std::string::npos; }),
              script_->trace().end());
    // The message must stay out of the listing and must not raise the error count either, so a
    // missing picture does not mark the job as failed.
    EXPECT_EQ(listing().find("Korvane.zeo"), std::string::npos);  // screen only
    EXPECT_EQ(control::runctl.errorsReported, 0);
}

// ---------------------------------------------------------------- about

TEST_F(StartWindow, AboutBoxClosesOnOkEnterOrItsTimeOutAndBeepsOtherwise) {
    // One snapshot serves all cases, since each box has to restore the window exactly as it was
    // when it closes.
    const auto before = screen::xwstate.canvas.pixels();
    struct Case {
        const char* what;
        void (*script)(platform::ScriptDisplay&);
        int timeout;
        int beeps;
    };
    const Case cases[] = {
        {"OK", [](platform::ScriptDisplay& s) { s.clickControl("OK"); }, 0, 0},
        {"Enter after a stray key", [](platform::ScriptDisplay& s) { s.key('x').key(13); }, 0, 1},
        {"the time-out", [](platform::ScriptDisplay&) {}, 300, 0},
    };
    for (const Case& c : cases) {
        // Beeps of earlier rounds are still in the trace, so the difference is what counts.
        const int beeps = count("beep 100 100");
        c.script(*script_);
        screen::aboutBox(c.timeout);
        EXPECT_TRUE(script_->scriptDone()) << c.what;
        EXPECT_EQ(dlglev.level, 1) << c.what;
        EXPECT_EQ(count("beep 100 100") - beeps, c.beeps) << c.what;
        EXPECT_TRUE(screen::xwstate.canvas.pixels() == before) << c.what;
    }
}

TEST_F(StartWindow, AboutLinesBreakBeforeBlanksAndStayShort) {
    // The width of 100000 rules out a break for lack of room, so the limit of 79 characters
    // decides: 200 letters give lines of 79, 79 and 42.
    const std::string text(200, 'a');
    const auto one = screen::aboutLines(text, 100000);
    ASSERT_EQ(one.size(), 3u);  // no blank: cut at 79 characters
    EXPECT_EQ(one[0].size(), 79u);
    // The width is just enough for "aa bb", so the next word starts a new line. The blank at each
    // break is dropped and does not begin the following line.
    const auto words = screen::aboutLines("aa bb cc dd e", screen::textWidth("aa bb"));
    EXPECT_EQ(words, (std::vector<std::string>{"aa bb", "cc dd", "e"}));
}

// ---------------------------------------------------------------- cfgdlg

// The message box of a screen error, up to its text.
const std::string kErrorBox = "msgbox >>>>>>> ERROR <<<<<<< | Main program module:";

class StartDialog : public StartWindow {
protected:
    void SetUp() override {
        StartWindow::SetUp();
        // The blank in the folder name is deliberate: a path read from the config file must not be
        // cut at it.
        work_ = dir_ / "work dir";
        std::filesystem::create_directory(work_);
        cfg_ = (dir_ / "Korvane.cfg").string();
        control::setConfigFile(cfg_);
        // The hook is global, so it is cleared before and after each test; one left behind would
        // answer the Browse button of another test.
        setSelectionHook(nullptr);
    }
    void TearDown() override {
        setSelectionHook(nullptr);
        StartWindow::TearDown();
    }
    // Writes the 8 lines of the config file: home folder, working folder, input name, output name,
    // two number lines, and two that the dialog has to leave as they are.
    void writeConfig(const std::string& work, const std::string& inp, const std::string& lst) {
        std::ofstream(cfg_) << dir_.string() << "\n" << work << "\n" << inp << "\n" << lst << "\n  0  0*\n  0  0*\nkept 7\nkept 8\n";
    }
    std::vector<std::string> messages() const {
        std::vector<std::string> m;
        for (const auto& t : script_->trace())
            if (t.rfind("msgbox ", 0) == 0) m.push_back(t);
        return m;
    }
    struct Result {
        int answer = 0;
        std::string base, inp, lst;
    };
    // Scripts must be set up beforehand, as cfgdlg uses them up before it returns. An answer of 1
    // stands for OK and 2 for Cancel. The checks after the call apply to every dialog test.
    Result run() {
        Result r;
        int x = 0;
        cfgdlg(x, 60, r.base, r.inp, r.lst, r.answer);
        EXPECT_TRUE(script_->scriptDone());
        EXPECT_EQ(dlglev.level, 1);
        return r;
    }
    std::filesystem::path work_;
    std::string cfg_;
};

TEST_F(StartDialog, FieldsComeFromTheConfigFileAndOkRewritesItsFirstSixLines) {
    // The outer blanks around the folder and the name must be trimmed, while the empty output name
    // is made up from the input name as "demo.out".
    writeConfig("  " + work_.string() + " ", " demo ", "");
    script_->key(13);
    const Result r = run();
    EXPECT_EQ(r.answer, 1);
    EXPECT_EQ(r.inp, "demo.zix");
    EXPECT_EQ(r.lst, "demo.out");
    EXPECT_EQ(r.base, "demo");
    EXPECT_EQ(std::filesystem::current_path(), work_);  // the folder's inner blank kept
    const auto l = testing::lines(testing::slurp(cfg_));
    ASSERT_EQ(l.size(), 8u);
    EXPECT_EQ(l[0], dir_.string());
    EXPECT_EQ(l[1], work_.string());
    EXPECT_EQ(l[2], "demo.zix");
    EXPECT_EQ(l[3], "demo.out");
    EXPECT_EQ(l[4], "  0  0*");
    EXPECT_EQ(l[5], "  0  0*");
    EXPECT_EQ(l[6], "kept 7");
    EXPECT_EQ(l[7], "kept 8");
    // The home folder comes from the first line of the file and gains a closing slash, so that
    // file names can be put straight behind it.
    EXPECT_EQ(platform::trimmed(control::runctl.home), dir_.string() + "/");
}

TEST_F(StartDialog, NamesAreCompletedFromTheInputAndOutputFields) {
    struct Case {
        const char* input;
        const char* output;
        const char* inp;
        const char* base;
        const char* lst;
    };
    // ".zix" is added when the input name has no dot, and "a.b.c" is left as it is. The base ends
    // at the first dot, giving "a" and so "a.out". An output name without a dot gets ".out" even
    // if an input is given with its own ending, and one with a dot is kept.
    const Case cases[] = {
        {"test", "", "test.zix", "test", "test.out"},
        {"a.b.c", "", "a.b.c", "a", "a.out"},
        {"Test.ZIX", "out", "Test.ZIX", "Test", "out.out"},
        {"job", "run.lst", "job.zix", "job", "run.lst"},
        {"my job", "", "my job.zix", "my job", "my job.out"},
    };
    for (const Case& c : cases) {
        const StartNames n = completeNames(c.input, c.output);
        EXPECT_EQ(n.inp, c.inp) << c.input;
        EXPECT_EQ(n.base, c.base) << c.input;
        EXPECT_EQ(n.lst, c.lst) << c.input;
    }
}

// After the message the same dialog is still there and needs its own Cancel. Neither the current
// directory nor the config file may change on the failed OK.
TEST_F(StartDialog, AMissingWorkingDirectoryKeepsTheDialogOpen) {
    const std::string nowhere = (dir_ / "nowhere").string();
    writeConfig(nowhere, "demo", "");
    script_->clickControl("OK");      // the dialog
    script_->clickControl("OK");      // the message
    script_->clickControl("Cancel");  // the dialog again
    const Result r = run();
    EXPECT_EQ(r.answer, 2);
    EXPECT_EQ(messages(), std::vector<std::string>{kErrorBox + "Illegal directory in: " + nowhere});
    EXPECT_EQ(std::filesystem::current_path(), dir_);
    // A rewritten file would hold the completed name "demo.zix" here.
    EXPECT_EQ(testing::lines(testing::slurp(cfg_))[2], "demo");  // not rewritten
}

// Lives outside the fixture because the hook is a plain function with no access to the test
// object. Tests clear it before use, since it keeps the names of the last selection.
std::vector<std::string> offered;
void pickFirst(const std::string& title, const std::vector<std::string>& names, int& chosen) {
    offered = names;
    offered.insert(offered.begin(), title);
    // The choice counts from 1, so this picks the first file name and not the title, which goes
    // into the recorded copy alone.
    chosen = 1;
}

TEST_F(StartDialog, BrowseOffersTheFolderJobsWithTheirCaseAndFillsBothNames) {
    // Of the four entries two may be offered: the ending is matched without regard to case,
    // "notes.txt" has the wrong one, and "dir.zix" is a folder.
    for (const char* f : {"beta.zix", "ALPHA.ZIX", "notes.txt"}) std::ofstream(work_ / f) << "%Window\n";
    std::filesystem::create_directory(work_ / "dir.zix");
    writeConfig(work_.string(), "*.zix", "");
    setSelectionHook(pickFirst);
    offered.clear();
    script_->clickControl("Browse");
    script_->key(13);
    const Result r = run();
    EXPECT_EQ(offered, (std::vector<std::string>{"Select input file", "ALPHA.ZIX", "beta.zix"}));
    EXPECT_EQ(r.answer, 1);
    EXPECT_EQ(r.inp, "ALPHA.ZIX");
    // The output name follows the chosen file and keeps the case of its base.
    EXPECT_EQ(r.lst, "ALPHA.out");
}

TEST_F(StartDialog, BrowseInAFolderWithoutJobsSaysSoAndKeepsTheFields) {
    writeConfig(work_.string(), "demo", "demo.lst");
    setSelectionHook(pickFirst);
    offered.clear();
    script_->clickControl("Browse");
    script_->clickControl("OK");  // the message
    script_->key(13);
    const Result r = run();
    // An empty record means that the hook was not called at all; it would have stored at least the
    // title.
    EXPECT_TRUE(offered.empty());
    EXPECT_EQ(messages(),
              std::vector<std::string>{kErrorBox + "Error getting files, no match found :  " + work_.string() + "/*.zix"});
    // The fields survive the failed Browse, and the ending is added to the input name when Enter
    // accepts the dialog.
    EXPECT_EQ(r.inp, "demo.zix");
    EXPECT_EQ(r.lst, "demo.lst");
}

}  // namespace
}  // namespace zix::program
