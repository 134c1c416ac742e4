// Dialog levels over the off-screen window: pictures saved and put back,
// control numbers of each level, and screens that fail part way.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "screen/dlglevel.h"
#include "screen/xwstate.h"
#include "screen_fixture.h"

namespace zix::screen {
namespace {

// Opens stacks of dialog levels on the off-screen window and compares whole pictures, level
// numbers and control numbers before, during and after. The window itself is level 1, so four
// dialogs reach level 5, the highest there is. Levels are scoped objects that must close last
// first, because each puts back the picture it covered. framedDialog gives a level something to
// draw and two controls to number, the title bar and then the button.
class DialogStack : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        openWindow();
        // Both start at 1 so that a test can see an open dialog turn them to 0 and the last close
        // bring them back.
        menuact.hint = menuact.help = 1;
    }
    static std::vector<uint8_t> picture() { return xwstate.canvas.pixels(); }
    // A framed dialog with its title bar and one button; returns the
    // button's control number.
    static int framedDialog(int x1, int y1, int x2, int y2, const char* title, const char* caption) {
        // Starts at 0 on every level, yet a level 3 button comes out as dlglev.last[2] + 2: the
        // calls below move it past the controls of the levels underneath.
        int n = 0;
        dlgframe(x1, y1, x2, y2, title, 20, 0, n);
        addControl(n, x1 + 20, y2 - 40, x1 + 90, y2 - 20, 1, 1, 0, 1, caption);
        button(n, 2, caption, 10);
        // Records where this level's controls end; the next level's numbers continue from here.
        dlglev.last[dlglev.level] = n;
        return n;
    }
};

TEST_F(DialogStack, ThreeLevelsPutBackEveryPicturePixelForPixel) {
    const auto p1 = picture();
    std::vector<std::vector<uint8_t>> seen;
    {
        DialogLevel a(150, 60, 500, 300);
        EXPECT_EQ(framedDialog(150, 60, 500, 300, "First", "One"), 2);
        EXPECT_EQ(menuact.hint, 0);
        EXPECT_EQ(menuact.help, 0);
        // Taken with the dialog fully drawn, so closing the levels above must bring back its
        // contents as well as its background.
        const auto p2 = picture();
        EXPECT_NE(p2, p1);
        {
            DialogLevel b(300, 150, 650, 400);  // overlaps the first
            EXPECT_EQ(framedDialog(300, 150, 650, 400, "Second", "Two"), dlglev.last[2] + 2);
            const auto p3 = picture();
            {
                DialogLevel c(100, 20, 400, 200);  // overlaps both
                framedDialog(100, 20, 400, 200, "Third", "Three");
                EXPECT_EQ(dlglev.level, 4);
                EXPECT_EQ(levelControl(1), dlglev.last[3] + 1);  // its title bar
                EXPECT_NE(picture(), p3);
            }
            EXPECT_EQ(dlglev.level, 3);
            EXPECT_EQ(picture(), p3);
        }
        EXPECT_EQ(picture(), p2);
        EXPECT_EQ(dlglev.curkind, 2);
    }
    EXPECT_EQ(picture(), p1);
    EXPECT_EQ(dlglev.level, 1);
    EXPECT_EQ(dlglev.curkind, 1);
    EXPECT_EQ(menuact.hint, 1);
    EXPECT_EQ(menuact.help, 1);
}

TEST_F(DialogStack, ClickOnTheSecondLevelsButtonIsReportedRelativeToIt) {
    DialogLevel a(150, 60, 500, 300);
    framedDialog(150, 60, 500, 300, "First", "One");
    DialogLevel b(300, 150, 650, 400);
    framedDialog(300, 150, 650, 400, "Second", "Two");
    script_->clickControl("Two");
    int x = 0, y = 0, k = 0;
    do evwait(x, y, k);
    while (k == -1);
    // The button's absolute number is 4, after two controls on the first dialog and its own title
    // bar; evwait reports 2, its place within the level.
    EXPECT_EQ(k, 2);
}

TEST_F(DialogStack, FailingScreenUnwindsItsLevelsAndRestoresTheScreen) {
    struct Case {
        const char* name;
        std::function<void()> fail;
    };
    // Each case runs with level 5 open. That level has two controls, so the third case asks
    // levelControl for number 3, one past the end.
    const Case cases[] = {
        {"a sixth level", [] { DialogLevel extra(10, 10, 50, 50); }},
        {"a control beyond the table",
         [] {
             int n = kMaxControls - 1;
             addControl(n, 10, 10, 50, 30, 1, 1, 0, 1);  // the last entry
             // n has reached kMaxControls, so this control has no entry left and the screen must
             // fail here.
             addControl(n, 10, 40, 50, 60, 1, 1, 0, 1);
         }},
        {"a control outside the level", [] { levelControl(dlglev.last[dlglev.level] - levelBase(dlglev.level) + 1); }},
        {"relative control 0", [] { levelControl(0); }},
    };
    for (const auto& c : cases) {
        // All cases share one window, so a level or picture left behind by one would also upset
        // the next.
        const auto before = picture();
        bool shown = runScreen([&] {
            DialogLevel l2(100, 50, 400, 300);
            framedDialog(100, 50, 400, 300, "Two", "A");
            DialogLevel l3(200, 100, 500, 350);
            framedDialog(200, 100, 500, 350, "Three", "B");
            DialogLevel l4(300, 150, 600, 400);
            framedDialog(300, 150, 600, 400, "Four", "C");
            DialogLevel l5(50, 20, 300, 200);
            framedDialog(50, 20, 300, 200, "Five", "D");
            EXPECT_FALSE(roomForLevel());
            c.fail();
        });
        EXPECT_FALSE(shown) << c.name;
        EXPECT_EQ(dlglev.level, 1) << c.name;
        EXPECT_EQ(menuact.hint, 1) << c.name;
        EXPECT_TRUE(picture() == before) << c.name;
    }
}

TEST_F(DialogStack, LevelWhoseSaveFailedLeavesTheOthersPicturesAlone) {
    // With all four buffers taken, the dialog below still opens but has no saved picture of its
    // own.
    for (int i = 0; i < 4; ++i) scrsave(0, 0, 100, 100, 1);  // the whole stack in use
    ::testing::internal::CaptureStdout();
    {
        DialogLevel full(150, 60, 500, 300);
        framedDialog(150, 60, 500, 300, "Full", "X");
    }
    // Only the failed save may print; a second message would mean that closing the level tried a
    // restore too.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "no more buffers to store image\n");
    EXPECT_EQ(dlglev.level, 1);
    // The four saved pictures are all still there, last first.
    ::testing::internal::CaptureStdout();
    // Had the level wrongly restored on closing, it would have used up one of the four pictures
    // and the last round here would print a message.
    for (int i = 0; i < 4; ++i) scrsave(0, 0, 0, 0, 0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    ::testing::internal::CaptureStdout();
    scrsave(0, 0, 0, 0, 0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "no buffers to restore\n");
}

TEST_F(DialogStack, MessageBoxWithNoLevelLeftAnswersItsDefault) {
    DialogLevel l2(100, 50, 400, 300), l3(100, 50, 400, 300), l4(100, 50, 400, 300), l5(100, 50, 400, 300);
    // Starts at a value that is no button, so the 2 below must come from msgbox.
    int answer = 0;
    msgbox("Full", 4, "No room", 7, 21, answer);  // OK/Cancel, Cancel the default
    EXPECT_EQ(answer, 2);
    EXPECT_EQ(dlglev.level, 5);
}

TEST_F(DialogStack, RubberBandBufferAndFootStrip) {
    const auto p1 = picture();
    rubband(200, 100, 300, 200, 1);
    fillrect(200, 100, 300, 200, 3, 3);
    // The far corner is passed as zeros, yet the whole saved area must come back.
    rubband(200, 100, 0, 0, 0);
    EXPECT_EQ(picture(), p1);

    // The level is set up by hand, without a DialogLevel, so it is also set back by hand at the
    // end.
    dlglev.level = 2;
    dlglev.x1[2] = 100, dlglev.y1[2] = 50, dlglev.x2[2] = 400, dlglev.y2[2] = 300;
    fillrect(0, 0, 719, 459, 3, 3);
    clrfoot();
    // The strip's edges follow from these two. With a border of 2 and a foot of 30, for example,
    // it would cover x 105 to 395 and y 271 to 295, and the two outside probes would fall at x 104
    // and y 270.
    const int b = dlglev.border[2], foot = dlglev.foot;
    const int normal = static_cast<int>(role(kNormal));
    auto at = [](int x, int y) { return static_cast<int>(xwstate.canvas.at(x, y)); };
    EXPECT_EQ(at(100 + b + 3, 300 - foot - b + 3), normal);  // corners of the strip
    EXPECT_EQ(at(400 - b - 3, 300 - b - 3), normal);
    EXPECT_EQ(at(100 + b + 2, 300 - b - 10), 3);  // just outside it
    EXPECT_EQ(at(250, 300 - foot - b + 2), 3);
    dlglev.level = 1;
}

}  // namespace
}  // namespace zix::screen
