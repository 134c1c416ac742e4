// The end of a recycling run on the job and the window: the electron re-run
// with the best set of the job (and its recycle count when that came from
// cycle 5 or 6), and the poll of the "Break" button between the steps.
#include <gtest/gtest.h>

#include "control/autocont.h"
#include "control/runctl.h"
#include "phasing/recycle.h"
#include "screen/window.h"
#include "screen/xwevent.h"
#include "tests/common/jobqueue.h"
#include "tests/screen/screen_fixture.h"

using zix::control::cmdEnd;
using zix::control::cmdFourier;
using zix::control::cmdMenu;
using zix::control::runctl;
using zix::screen::registerControl;
using zix::screen::ScreenTest;
using zix::screen::xwButtonDown;
using zix::screen::xwevent;

namespace zix::phasing {
namespace {

using testing::Cmd;
using testing::getjob;
using testing::Job;
using testing::setjob;

class ElectronRerun : public testing::QueueFixture {
protected:
    ElectronRerun() : QueueFixture("elrerun") {}
};

TEST_F(ElectronRerun, BestSetQueuedAgainWhenNoSetReachesOnePerCent) {
    struct Case {
        int bestSet;   // negative: the best R came from cycle 5 or 6
        int bestCode;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {2, 0, {"set        2"}},
        {-3, 5, {"set        3", "recycle    5"}},
        {-1, 6, {"set        1", "recycle    6"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bestSet);
        setjob({{cmdFourier, {}}, {cmdMenu, {}}, {cmdEnd, {}}}, 1);
        runctl.radiation = 2;
        phasing::FourierRun run;
        run.recycling.modelR = 0.015;  // 1.5 %: above the electrons' 1 %
        phasing::setRerunCount(0);
        phasing::keepElectronBest(phasing::fourjob.electronBestR, c.bestSet, c.bestCode);
        phasing::PeakCodes codes{};
        int done = 1, status = 0;
        phasing::endrun(run, codes, done, status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(done, 1);  // no final interpretation: the re-run follows
        EXPECT_EQ(getjob(), (Job{{cmdFourier, {}}, {cmdFourier, c.lines}, {cmdMenu, {}}, {cmdEnd, {}}}));
    }
}

class RecyclingBreak : public ScreenTest {};

TEST_F(RecyclingBreak, OnlyAClickInsideTheButtonBreaks) {
    // without a window nothing breaks, whatever the input cells hold
    xwButtonDown(1, 640, 415);
    EXPECT_EQ(phasing::brkpol(), 0);
    xwevent.press.store(0);

    openWindow();
    ASSERT_TRUE(registerControl(1, 600, 400, 680, 430, 1, 0, 0, 0));
    EXPECT_EQ(phasing::brkpol(), 0);  // no click waiting
    struct Case {
        int x, y, expected;
    };
    const Case cases[] = {
        {640, 415, 1},                                        // inside
        {600, 400, 1}, {680, 430, 1},                         // on the border
        {599, 415, 0}, {681, 415, 0}, {640, 399, 0}, {640, 431, 0},  // just outside
    };
    for (const Case& c : cases) {
        xwButtonDown(1, c.x, c.y);
        EXPECT_EQ(phasing::brkpol(), c.expected) << c.x << "," << c.y;
        // the click is taken by the poll
        EXPECT_EQ(phasing::brkpol(), 0) << c.x << "," << c.y;
    }
}

}  // namespace
}  // namespace zix::phasing
