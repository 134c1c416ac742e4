// The mixed-set rewrite of the job: "%phase" with the next set's "numb" and,
// unless one follows, "%fourier" behind the running command; the job
// compacted to its last five commands when the running one stands beyond
// position 5; nothing once the stored sets are used up.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "control/autocont.h"
#include "control/blocks.h"
#include "control/runctl.h"
#include "phasing/mixque.h"
#include "platform/units.h"
#include "tests/common/jobqueue.h"

using zix::control::cmdData;
using zix::control::cmdEnd;
using zix::control::cmdFourier;
using zix::control::cmdInvar;
using zix::control::cmdMenu;
using zix::control::cmdNormal;
using zix::control::cmdPhase;
using zix::control::cmdSeminv;
using zix::control::jobq;
using zix::control::rerunwords;

namespace zix::phasing {
namespace {

using testing::Cmd;
using testing::getjob;
using testing::Job;
using testing::setjob;

class MixqueTest : public testing::QueueFixture {
protected:
    MixqueTest() : QueueFixture("mixque") {}
};

TEST_F(MixqueTest, NextSetQueuedUntilTheSetsAreUsedUp) {
    setjob({{cmdPhase, {"mixe"}}, {cmdMenu, {}}, {cmdEnd, {}}}, 1);
    rerunwords.numb = 0;
    rerunwords.nsets = 1;
    mixque();
    EXPECT_EQ(getjob(), (Job{{cmdPhase, {"mixe"}}, {cmdPhase, {"numb         1"}}, {cmdFourier, {}}, {cmdMenu, {}}, {cmdEnd, {}}}));
    EXPECT_EQ(jobq.curpos, 1);
    EXPECT_EQ(rerunwords.numb, 1);
    // the second call asks for set 2 of 1: nothing more
    const Job before = getjob();
    mixque();
    EXPECT_EQ(getjob(), before);
    EXPECT_EQ(rerunwords.numb, 2);
}

TEST_F(MixqueTest, NoFourierWhenOneFollows) {
    setjob({{cmdPhase, {"mixe"}}, {cmdFourier, {"set 1"}}, {cmdEnd, {}}}, 1);
    rerunwords.numb = 0;
    rerunwords.nsets = 3;
    mixque();
    EXPECT_EQ(getjob(), (Job{{cmdPhase, {"mixe"}}, {cmdPhase, {"numb         1"}}, {cmdFourier, {"set 1"}}, {cmdEnd, {}}}));
}

TEST_F(MixqueTest, JobCompactedToItsLastFiveCommands) {
    // at position 7 of 9 commands, commands 5 to 9 move to 1 to 5
    setjob({{cmdData, {"cell 1 1 1 90 90 90"}},
            {cmdNormal, {}},
            {cmdInvar, {}},
            {cmdSeminv, {"prin 1"}},
            {cmdPhase, {"mixe"}},
            {cmdFourier, {}},
            {cmdPhase, {"numb 1"}},
            {cmdFourier, {}},
            {cmdEnd, {}}},
           7);
    rerunwords.numb = 1;
    rerunwords.nsets = 2;
    mixque();
    EXPECT_EQ(jobq.curpos, 3);
    EXPECT_EQ(getjob(), (Job{{cmdPhase, {"mixe"}},
                            {cmdFourier, {}},
                            {cmdPhase, {"numb 1"}},
                            {cmdPhase, {"numb         2"}},
                            {cmdFourier, {}},
                            {cmdEnd, {}}}));
}

}  // namespace
}  // namespace zix::phasing
