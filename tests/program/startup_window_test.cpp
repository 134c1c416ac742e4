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
#include "platform/text.h"
#include "platform/units.h"
#include "program/startup.h"
#include "program/wizard.h"
#include "screen/dlglevel.h"
#include "screen/startdlg.h"
#include "tests/screen/screen_fixture.h"

namespace zix::program {
namespace {

using screen::ctltab;
using screen::dlglev;

// Left click on the active control of the open levels whose caption is
// `caption` (blanks around it not counted), found when the step plays.
platform::ScriptDisplay& clickCaption(platform::ScriptDisplay& s, const std::string& caption) {
    auto find = [caption](int& x, int& y) {
        for (int n = dlglev.last[dlglev.level]; n >= 1; --n)
            if (ctltab.active[n] != 0 && platform::trimmed(ctltab.caption[n]) == caption) {
                x = (ctltab.x1[n] + ctltab.x2[n]) / 2;
                y = (ctltab.y1[n] + ctltab.y2[n]) / 2;
                return;
            }
        ADD_FAILURE() << "no control " << caption;
    };
    s.call([find] {
        int x = 0, y = 0;
        find(x, y);
        platform::inputSink().buttonDown(1, x, y);
    });
    return s.call([find] {
        int x = 0, y = 0;
        find(x, y);
        platform::inputSink().buttonUp(x, y);
    });
}

platform::ScriptDisplay& type(platform::ScriptDisplay& s, const std::string& text) {
    for (char c : text) s.key(static_cast<unsigned char>(c));
    return s;
}

class StartWindow : public screen::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        openWindow(800, 600);
        cwd_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        std::filesystem::current_path(cwd_);
        ScreenTest::TearDown();
    }
    int count(const std::string& what) const {
        return static_cast<int>(std::count(script_->trace().begin(), script_->trace().end(), what));
    }
    std::filesystem::path cwd_;
};

// ---------------------------------------------------------------- newinp

// The wizard's answers for the structure test; the reflection file and its
// format are taken as proposed.
void answerWizard(platform::ScriptDisplay& s) {
    clickCaption(s, "YES");
    type(s, "First try").key(13);
    type(s, "10 11 12 90 90 90").key(13);
    type(s, "p 21 21 21").key(13);
    type(s, "c 20 n 8 o 6").key(13);
    s.key(13);
    s.key(13);
}

TEST_F(StartWindow, WizardWritesTheAnswersInOrder) {
    answerWizard(*script_);
    clickCaption(*script_, "OK");
    int status = 0;
    std::string base = "test";
    newinp("test.zix", 80, base, 80, status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(script_->scriptDone());
    EXPECT_EQ(dlglev.level, 1);
    const std::vector<std::string> want = {"%Window", "%Structure test", "%Initialize", "%Job First try", "%Data",
                                           "  Cell       10 11 12 90 90 90", "  SpaceGroup p 21 21 21",
                                           "  Content    c 20 n 8 o 6", "  Reflexions test.hkl",
                                           "  Format     (3I4,2F8.2)", "%normal", "%invariants", "%phase",
                                           "%fourier", "%menu", "%end"};
    EXPECT_EQ(testing::lines(testing::slurp((dir_ / "test.zix").string())), want);
}

TEST_F(StartWindow, WizardDeclinedOrCancelledLeavesNoFile) {
    struct Case {
        const char* what;
        void (*script)(platform::ScriptDisplay&);
    };
    const Case cases[] = {
        {"NO to the first question", [](platform::ScriptDisplay& s) { clickCaption(s, "NO"); }},
        {"Esc on the cell", [](platform::ScriptDisplay& s) {
             clickCaption(s, "YES");
             type(s, "T").key(13).key(27);
         }},
        {"Cancel in the picker", [](platform::ScriptDisplay& s) {
             answerWizard(s);
             clickCaption(s, "Cancel");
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

TEST_F(StartWindow, WizardNeedsAnAnswerAndAnEndOfTheJob) {
    clickCaption(*script_, "YES");
    type(*script_, "T").key(13);
    script_->key(13);  // the cell proposes nothing: refused
    type(*script_, "5 6 7 90 90 90").key(13);
    type(*script_, "p 1 2345678901234567890").key(13);  // 25 characters, the first 20 kept
    type(*script_, "c 1").key(13).key(13).key(13);
    clickCaption(*script_, "end");  // unticked, and "continue" was never ticked
    clickCaption(*script_, "OK");   // refused: the picker stays
    clickCaption(*script_, "continue");
    clickCaption(*script_, "OK");
    int status = 0;
    std::string base = "q";
    newinp("q.zix", 80, base, 80, status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(script_->scriptDone());
    EXPECT_EQ(count("beep 100 100"), 4);  // the blank cell, and each character past the 20th
    EXPECT_EQ(count("beep 100 500"), 1);
    const auto l = testing::lines(testing::slurp((dir_ / "q.zix").string()));
    ASSERT_EQ(l.size(), 16u);
    EXPECT_EQ(l[6], "  SpaceGroup p 1 2345678901234567");
    EXPECT_EQ(l[15], "%continue");
    EXPECT_EQ(std::count(l.begin(), l.end(), "%end"), 0);
}

TEST_F(StartWindow, UnreadableInstructionFileIsNeverOfferedToTheWizard) {
    std::filesystem::create_directory(dir_ / "folder.zix");
    std::ofstream(dir_ / "locked.zix") << "%Window\n";
    ::chmod((dir_ / "locked.zix").c_str(), 0);
    const bool root = std::ifstream(dir_ / "locked.zix").good();
    for (const char* name : {"folder.zix", "locked.zix"}) {
        if (root && std::string(name) == "locked.zix") continue;  // permissions do not hold for root
        clickCaption(*script_, "OK");  // the open error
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

}  // namespace
}  // namespace zix::program
