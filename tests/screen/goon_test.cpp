// The "Go on ?" question of the automatic re-runs in window mode, answered
// by a scripted user on an off-screen window.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "control/autocont.h"
#include "control/blocks.h"
#include "control/runctl.h"
#include "platform/display_offscreen.h"
#include "platform/units.h"
#include "screen/screen.h"
#include "screen/window.h"

using zix::control::cmdEnd;
using zix::control::cmdFourier;
using zix::control::cmdPhase;
using zix::control::jobq;
using zix::control::JobSave;
using zix::control::jobsave;
using zix::control::refour;
using zix::control::rephase;
using zix::control::RerunWords;
using zix::control::rerunwords;
using zix::control::resetAllBlocks;
using zix::control::runctl;
using zix::control::supfil;
using zix::platform::closeAllUnits;
using zix::platform::ScriptDisplay;

namespace zix::screen {
namespace {

class GoonTest : public ::testing::Test {
protected:
    void SetUp() override {
        closeAllUnits();
        resetAllBlocks();
        supfil.pal = std::string(ZIX_BIN_DIR) + "/Korvane.pal";
        auto d = std::make_unique<ScriptDisplay>();
        display = d.get();
        setWindowDisplay(std::move(d));
        grfgeom.wmode = 1;
        grfopen();
        ASSERT_EQ(grfgeom.open, 1);
        // phase running, then fourier and end
        jobq.ncmd = 3;
        jobq.code[1] = cmdPhase;
        jobq.code[2] = cmdFourier;
        jobq.code[3] = cmdEnd;
        jobq.curpos = 1;
    }
    void TearDown() override {
        grfclose();
        grfgeom.wmode = 0;
        setWindowDisplay(nullptr);
        closeAllUnits();
    }
    ScriptDisplay* display = nullptr;
};

TEST_F(GoonTest, AnswerDecidesAndTheQuestionExpiresWithYes) {
    struct Case {
        const char* name;
        const char* button;  // nullptr: nobody answers
        int radiation;
        int queued;
    };
    const Case cases[] = {
        {"yes", "YES", 0, 1},
        {"no", "NO", 0, 0},
        {"nobody answers", nullptr, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int which = 0; which < 2; ++which) {
            jobq.ncmd = 3;
            jobq.code[2] = cmdFourier;
            jobq.code[3] = cmdEnd;
            jobq.code[4] = 0;
            jobsave = JobSave{};
            rerunwords = RerunWords{5, 0, 0, 0, 0};
            runctl.radiation = c.radiation;
            if (c.button) display->clickControl(c.button);
            int queued = -1;
            if (which == 0)
                rephase(0, queued);
            else
                refour(30.0, 0, queued);
            EXPECT_EQ(queued, c.queued) << (which == 0 ? "rephase" : "refour");
            EXPECT_EQ(jobq.ncmd, 3 + c.queued);
            EXPECT_TRUE(display->scriptDone());
            EXPECT_EQ(waittime.cell, 0);  // no time-out left behind for the next wait
        }
    }
}

// The question after a failed phasing tells the re-run it is about to
// queue, in the words of its lines; when no strategy is left nobody is
// asked about a re-run that cannot come.
TEST_F(GoonTest, NoSolutionQuestionTellsTheNextStrategy) {
    struct Case {
        RerunWords words;
        int addfour;
        const char* strategy;  // nullptr: none left
    };
    const Case cases[] = {
        {RerunWords{5, 0, 0, 0, 0}, 0, "(symb 9)."},
        {RerunWords{7, 0, 0, 0, 0}, 1, "(rand, maxt 200), followed by the Fourier recycling."},
        {RerunWords{7, 200, 0, 0, 0}, 0, "(mixed)."},
        {RerunWords{12, 0, 0, 0, 0}, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.strategy ? c.strategy : "none left");
        jobq.ncmd = 3;
        jobq.code[2] = cmdFourier;
        jobq.code[3] = cmdEnd;
        jobq.code[4] = 0;
        jobsave = JobSave{};
        rerunwords = c.words;
        const size_t seen = display->trace().size();
        if (!c.strategy) display->clickControl("OK");  // the error message of the strategies used up
        int queued = -1;
        rephase(c.addfour, queued);
        std::string box;
        for (size_t i = seen; i < display->trace().size(); ++i)
            if (display->trace()[i].rfind("msgbox No solution found", 0) == 0) box = display->trace()[i];
        if (c.strategy) {
            EXPECT_EQ(queued, 1);
            EXPECT_NE(box.find("| Go on ? The phasing is run again with the next strategy " + std::string(c.strategy)),
                      std::string::npos)
                << box;
        } else {
            EXPECT_EQ(queued, 0);
            EXPECT_EQ(box, "");
        }
    }
}

TEST_F(GoonTest, ElectronDataAreNotAsked) {
    runctl.radiation = 2;
    display->clickControl("NO");  // would decline if a question came
    int queued = -1;
    refour(3.0, 0, queued);
    EXPECT_EQ(queued, 1);
    EXPECT_EQ(jobq.code[2], cmdFourier);
    EXPECT_FALSE(display->scriptDone());
}

}  // namespace
}  // namespace zix::screen
