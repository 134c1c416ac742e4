// The end of a recycling run on the job: the electron re-run with the best
// set of the job (and its recycle count when that came from cycle 5 or 6).
#include <gtest/gtest.h>

#include "control/autocont.h"
#include "control/runctl.h"
#include "phasing/recycle.h"
#include "tests/common/jobqueue.h"

using zix::control::cmdEnd;
using zix::control::cmdFourier;
using zix::control::cmdMenu;
using zix::control::runctl;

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

}  // namespace
}  // namespace zix::phasing
