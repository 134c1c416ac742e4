// The poll of the "Break" button that long computations make between their
// steps.
#include "screen/brkpol.h"
#include "screen_fixture.h"

namespace zix::screen {
namespace {

class BreakPoll : public ScreenTest {};

TEST_F(BreakPoll, OnlyAClickInsideTheButtonBreaks) {
    // without a window nothing breaks, whatever the input cells hold
    xwButtonDown(1, 640, 415);
    EXPECT_EQ(brkpol(), 0);
    xwReset();

    openWindow();
    ASSERT_TRUE(registerControl(1, 600, 400, 680, 430, 1, 0, 0, 0));
    EXPECT_EQ(brkpol(), 0);  // no click waiting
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
        EXPECT_EQ(breakRequested(), c.expected == 1) << c.x << "," << c.y;
        // the click is taken by the poll
        EXPECT_EQ(brkpol(), 0) << c.x << "," << c.y;
    }
}

}  // namespace
}  // namespace zix::screen
