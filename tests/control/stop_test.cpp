/*
 * Checks that runGuarded turns each way a computation can end into an exit status: a plain return,
 * a stop call, a floating-point trap or a foreign exception. The small functions are the
 * computations handed to it. A separate test follows an interrupt from request to poll, where it
 * surfaces as RunStop.
 */
#include <gtest/gtest.h>

#include <thread>

#include "control/stop.h"

namespace zix::control {
namespace {

// volatile keeps the compiler from folding or dropping the divisions, which must really execute to
// trap.
volatile double g_zero = 0.0;
volatile double g_sink = 0.0;

void divides() { g_sink = 1.0 / g_zero; }
void overflows() {
    volatile double big = 1e308;
    g_sink = big * 10.0;
}
void invalid() { g_sink = g_zero / g_zero; }
void endsok() { zixstop(exitOk, "OK"); }
void stops7777() { stopcode(7777); }
void returns() {}
void throwsother() { throw std::runtime_error("boom"); }

TEST(Runguarded, ExitStatusOfEachEnd) {
    struct Case {
        void (*fn)();
        int status;
    };
    const Case cases[] = {
        {divides, exitRuntime}, {overflows, exitRuntime}, {invalid, exitRuntime},
        {endsok, exitOk},       {stops7777, exitStopCode}, {returns, exitOk},
        {throwsother, exitRuntime},
    };
    for (const auto& c : cases) {
        // On a thread of its own, as the computation runs.
        int status = -1;
        std::thread t([&] { status = runGuarded(c.fn); });
        // status is written by the other thread, so it may be read only after the join.
        t.join();
        EXPECT_EQ(status, c.status);
    }
    // Traps are off again after a guarded run.
    g_sink = 1.0 / g_zero;
    SUCCEED();
}

TEST(Interrupt, StopsAtTheNextPoll) {
    requestInterrupt();
    try {
        checkInterrupt();
        FAIL();
    } catch (const RunStop& s) {
        EXPECT_EQ(s.status, exitInterrupt);
    }
    clearInterrupt();
    EXPECT_NO_THROW(checkInterrupt());
}

}  // namespace
}  // namespace zix::control
