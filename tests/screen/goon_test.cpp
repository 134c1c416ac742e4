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
