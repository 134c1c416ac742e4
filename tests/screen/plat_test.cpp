/*
 * Checks clock texts, the turning of window input into event codes, and a few minimal control
 * routines. The input tests clear the shared xwevent with xwReset, post a key or button change,
 * then let getevt consume it and report through its reference arguments. Other results are read
 * from runctl and platmarks, which are also shared, so a changed mode has to be put back.
 */
#include <gtest/gtest.h>

#include <string>

#include "control/plat.h"
#include "control/runctl.h"
#include "control/stop.h"
#include "screen/xwevent.h"

using zix::control::datestr;
using zix::control::dateText;
using zix::control::drwbeg;
using zix::control::drwend;
using zix::control::dumhov;
using zix::control::dumplot;
using zix::control::dumsize;
using zix::control::dumsum3;
using zix::control::exitInterrupt;
using zix::control::platmarks;
using zix::control::runctl;
using zix::control::RunStop;
using zix::control::setmrk2;
using zix::control::timestr;
using zix::control::timeText;

namespace zix::screen {
namespace {

TEST(Clock, TimeAndDateTexts) {
    EXPECT_EQ(timeText(14, 30, 0), "At 14:30: 0 ");
    EXPECT_EQ(timeText(9, 7, 3), "At  9: 7: 3 ");
    EXPECT_EQ(dateText(5, 3, 1998, 9, 7, 3), "    5/ 3/1998 at  9: 7: 3");
    EXPECT_EQ(dateText(31, 12, 2026, 23, 59, 59), "   31/12/2026 at 23:59:59");
    // The current time is unknown here, so only the length and fixed positions are checked; any
    // '#' left there would show an unwritten place.
    std::string t(12, '#');
    int n = 0;
    timestr(t, 12, n);
    EXPECT_EQ(n, 12);
    EXPECT_EQ(t.substr(0, 3), "At ");
    EXPECT_EQ(t[5], ':');
    EXPECT_EQ(t[11], ' ');
    std::string d(25, '#');
    datestr(d, 25, n);
    EXPECT_EQ(n, 25);
    EXPECT_EQ(d.substr(13, 4), " at ");
}

TEST(Getevt, KeysAndMouse) {
    struct Case {
        int key;
        int kind;
        int keyout;  // -999: unchanged
    };
    // A key normally comes back as its negated code in kind, so 'a' gives -97. Escape instead
    // gives kind 2 with -27 in key, and 127 is consumed but reported as 0.
    const Case cases[] = {
        {'a', -97, -999}, {27, 2, -27},     {1002, -1002, -999}, {8, -8, -999},
        {12, -12, -999},  {16, -16, -999},  {25, -25, -999},     {127, 0, -999},
        {0, 0, -999},
    };
    for (const auto& c : cases) {
        xwReset();
        if (c.key != 0) xwChar(c.key);
        // Start values that no case expects from getevt, so an output it fails to set is noticed.
        int kind = 99, button = 0, x = 0, y = 0, key = -999;
        getevt(kind, button, x, y, key, 1, 1, 0);
        EXPECT_EQ(kind, c.kind) << c.key;
        EXPECT_EQ(key, c.keyout) << c.key;
        EXPECT_EQ(xwevent.key.load(), 0) << "key not consumed: " << c.key;
    }
    // Enter outside and inside edit mode.
    xwReset();
    xwChar(13);
    int kind = 0, button = 0, x = 0, y = 0, key = 0;
    runctl.dlgmode = 1;
    getevt(kind, button, x, y, key, 1, 1, 0);
    EXPECT_EQ(kind, -13);
    runctl.dlgmode = 0;
    // A mouse press and a release.
    xwReset();
    xwButtonDown(1, 40, 50);
    getevt(kind, button, x, y, key, 1, 1, 0);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(button, 1);
    EXPECT_EQ(x, 40);
    EXPECT_EQ(y, 50);
    EXPECT_EQ(xwevent.event.load(), 0);
    // No reset comes between press and release, so the release builds on the state the press left;
    // the last call then finds nothing pending.
    xwButtonUp(41, 51);
    getevt(kind, button, x, y, key, 1, 1, 0);
    EXPECT_EQ(kind, 3);
    EXPECT_EQ(button, 0);
    getevt(kind, button, x, y, key, 1, 1, 0);
    EXPECT_EQ(kind, 0);
}

TEST(Getevt, CtrlCStopsTheRun) {
    xwReset();
    xwChar(3);
    int kind = 0, button = 0, x = 0, y = 0, key = 0;
    try {
        getevt(kind, button, x, y, key, 1, 1, 0);
        FAIL() << "Ctrl-C did not stop";
    } catch (const RunStop& s) {
        EXPECT_EQ(s.status, exitInterrupt);
    }
}

TEST(Placeholders, DoOnlyWhatTheyPromise) {
    int r = 0;
    dumsum3(1, 2, 3, r);
    EXPECT_EQ(r, 6);
    int kind = 5;
    dumhov(1, 2, kind);
    EXPECT_EQ(kind, 0);
    dumsize(r, 1, 2, 3, 4, 0.5, 0.25, 0.125, 0.0625);
    // 1 + 2 + 3 + 4 = 10, replacing the earlier 6; the fractions add up to only 0.9375 and leave
    // no trace in the integer.
    EXPECT_EQ(r, 10);
    std::string cap = " E(obs)    ";
    dumplot(cap);
    EXPECT_EQ(cap, std::string(11, ' '));
    drwbeg();
    EXPECT_EQ(platmarks.mark1, 1.0);
    drwend();
    EXPECT_EQ(platmarks.mark1, 2.0);
    setmrk2(2, 3);
    EXPECT_EQ(platmarks.mark2, 5.0);
}

}  // namespace
}  // namespace zix::screen
