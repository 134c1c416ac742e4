// Input cells, the event wait and message boxes driven by input scripts.
#include <algorithm>

#include "screen_fixture.h"

using zix::platform::kKeyHome;
using zix::platform::kKeyPageUp;
using zix::platform::ScriptDisplay;
using zix::platform::ScriptExhausted;

namespace zix::screen {
namespace {

TEST(InputCells, WindowProcedureKeepsTheLastEventOnly) {
    xwReset();
    xwKeyDown(0);
    EXPECT_EQ(xwevent.key.load(), 0);
    xwChar('a');
    EXPECT_EQ(xwevent.key.load(), 'a');
    xwKeyDown(kKeyPageUp);
    EXPECT_EQ(xwevent.key.load(), 1009);
    xwMouseMove(10, 20);
    xwMouseMove(30, 40);
    EXPECT_EQ(xwevent.mousex.load(), 30);
    EXPECT_EQ(xwevent.mousey.load(), 40);
    EXPECT_EQ(xwevent.event.load(), 1);
    xwButtonDown(2, 5, 6);  // a right press leaves the press cells alone
    EXPECT_EQ(xwevent.press.load(), 0);
    EXPECT_EQ(xwevent.button.load(), 2);
    xwButtonDown(1, -3, 70000);  // outside the client area while held
    EXPECT_EQ(xwevent.press.load(), 1);
    EXPECT_EQ(xwevent.pressx.load(), -3);
    EXPECT_EQ(xwevent.pressy.load(), 70000);
    xwButtonUp(7, 8);
    EXPECT_EQ(xwevent.button.load(), 0);
}

// A scripted input and the wait's result it should give.
struct ScriptCase {
    const char* name;
    std::function<void(ScriptDisplay&)> script;
    int want;
};

class Events : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        openWindow();
        // two buttons and an inert label on level 1
        registerControl(1, 100, 100, 170, 120, 1, 1, 0, 1);
        registerControl(2, 200, 100, 270, 120, 1, 1, 0, 1);
        registerControl(3, 300, 100, 370, 120, 0, 0, 0, 0);
        registerControl(4, 400, 100, 420, 120, 1, 1, 1, 0);  // arrow button with auto-repeat
        ctltab.caption[2] = "Cancel";
        dlglev.last[1] = 4;
        ctltab.defctl[1] = 1;
    }
    int wait() {
        int x = 0, y = 0, k = 0;
        evwait(x, y, k);
        return k;
    }
};

TEST_F(Events, ClicksReportTheReleasedControl) {
    const ScriptCase cases[] = {
        {"click on a button", [](ScriptDisplay& s) { s.click(130, 110); }, 1},
        {"click by caption", [](ScriptDisplay& s) { s.clickControl("Cancel"); }, 2},
        {"press on a button, release outside", [](ScriptDisplay& s) { s.press(1, 130, 110).release(600, 300); }, 0},
        {"click on an inert label", [](ScriptDisplay& s) { s.click(330, 110); }, 0},
        {"click exactly on a button edge", [](ScriptDisplay& s) { s.click(100, 110); }, 0},
        {"Enter reports the default control", [](ScriptDisplay& s) { s.key(13); }, 1},
        {"Esc", [](ScriptDisplay& s) { s.key(27); }, -27},
        {"a character", [](ScriptDisplay& s) { s.key('a'); }, -97},
        {"a special key", [](ScriptDisplay& s) { s.keyDown(kKeyHome); }, -1007},
        {"free moves change nothing", [](ScriptDisplay& s) { s.move(5, 5).move(6, 6).key('q'); }, -113},
    };
    for (const auto& k : cases) {
        k.script(*script_);
        EXPECT_EQ(wait(), k.want) << k.name;
        EXPECT_EQ(evstate.looked, 0) << k.name;  // no pressed look left behind
        EXPECT_TRUE(script_->scriptDone()) << k.name;
    }
}

// The Break polling of a long computation reads the press flag; a click a
// dialog's wait has taken must not reach it, a press during the computation
// must.
TEST_F(Events, AClickTheWaitTakesIsNotLeftForTheBreakPolling) {
    const ScriptCase cases[] = {
        {"click on a button", [](ScriptDisplay& s) { s.click(130, 110); }, 1},
        {"click on nothing", [](ScriptDisplay& s) { s.click(600, 300); }, 0},
        {"press on a button, release outside", [](ScriptDisplay& s) { s.press(1, 130, 110).release(600, 300); }, 0},
        {"held arrow button", [](ScriptDisplay& s) { s.press(1, 410, 110); }, 4},
    };
    for (const auto& k : cases) {
        k.script(*script_);
        EXPECT_EQ(wait(), k.want) << k.name;
        EXPECT_EQ(xwevent.press.load(), 0) << k.name;
        xwButtonUp(0, 0);
        xwevent.event.store(0);
    }
    xwButtonDown(1, 130, 110);  // no wait running: the press stays for its reader
    EXPECT_EQ(xwevent.press.load(), 1);
}

TEST_F(Events, HeldArrowButtonRepeats) {
    script_->press(1, 410, 110);
    EXPECT_EQ(wait(), 4);  // at once
    long long t0 = script_->clockMs();
    EXPECT_EQ(wait(), 4);  // after 20 hundredths
    long long t1 = script_->clockMs();
    EXPECT_EQ(wait(), 4);  // then every 10
    long long t2 = script_->clockMs();
    EXPECT_GE(t1 - t0, 200);
    EXPECT_GE(t2 - t1, 100);
    EXPECT_LT(t2 - t1, 200);
    script_->release(410, 110).key('x');
    EXPECT_EQ(wait(), -120);
}

TEST_F(Events, TimeOutReportsTheDefaultControl) {
    waittime.cell = -300;
    long long t0 = script_->clockMs();
    EXPECT_EQ(wait(), 1);
    EXPECT_GE(script_->clockMs() - t0, 3000);
    EXPECT_EQ(waittime.cell, 0);
}

TEST_F(Events, TimeOutWaitsForAPressInProgress) {
    ctltab.defctl[1] = 2;
    waittime.cell = -300;
    long long t0 = script_->clockMs();
    script_->press(1, 130, 110).pause(4000).release(130, 110);
    EXPECT_EQ(wait(), 1);  // the button held over the deadline, not the default
    EXPECT_GE(script_->clockMs() - t0, 3000);
    EXPECT_EQ(waittime.cell, 0);
}

TEST_F(Events, PressedLookShowsWhileHeldAndGoesWithTheRelease) {
    button(1, 1, "Apply", 5);
    auto face = [] {
        std::vector<uint8_t> p;
        for (int y = ctltab.y1[1]; y <= ctltab.y2[1]; ++y)
            for (int x = ctltab.x1[1]; x <= ctltab.x2[1]; ++x) p.push_back(xwstate.canvas.at(x, y));
        return p;
    };
    const auto up = face();
    std::vector<uint8_t> held;
    script_->press(1, 130, 110).call([&] { held = face(); }).release(600, 300);
    EXPECT_EQ(wait(), 0);  // released outside: nothing chosen
    ASSERT_FALSE(held.empty());
    EXPECT_NE(held, up);
    EXPECT_EQ(face(), up);
    // The face shows two pixels right and down while held.
    const int w = ctltab.x2[1] - ctltab.x1[1] + 1, h = ctltab.y2[1] - ctltab.y1[1] + 1;
    int same = 0, inner = 0;
    for (int y = 4; y < h - 2; ++y)
        for (int x = 4; x < w - 2; ++x, ++inner)
            same += held[static_cast<size_t>(y * w + x)] == up[static_cast<size_t>((y - 2) * w + x - 2)];
    EXPECT_EQ(same, inner);
}

TEST_F(Events, AKeyReadByOneScreenNeverDrivesTheNext) {
    struct Case {
        const char* name;
        std::function<void(ScriptDisplay&)> key;
        int want;
    };
    const Case cases[] = {
        {"special key", [](ScriptDisplay& s) { s.keyDown(kKeyHome); }, -1007},
        {"character", [](ScriptDisplay& s) { s.key('a'); }, -97},
        {"Esc", [](ScriptDisplay& s) { s.key(27); }, -27},
        {"Enter", [](ScriptDisplay& s) { s.key(13); }, 1},
        {"Ctrl-E after Esc reports 0, not the Esc", [](ScriptDisplay& s) { s.key(27).key(5); }, 0},
    };
    for (const auto& k : cases) {
        ctltab.defctl[1] = 1;  // the click of the case before took the focus
        k.key(*script_);
        int got = wait();
        if (std::string(k.name).find("Ctrl-E") != std::string::npos) {
            EXPECT_EQ(got, -27);
            got = wait();
        }
        EXPECT_EQ(got, k.want) << k.name;
        EXPECT_EQ(xwevent.key.load(), 0) << k.name;
        // The next screen sees only its own click.
        script_->click(230, 110);
        EXPECT_EQ(wait(), 2) << k.name;
        EXPECT_TRUE(script_->scriptDone()) << k.name;
    }
}

TEST_F(Events, HelpKeyOpensOneViewerAndCtrlPTheHardCopy) {
    static int runs = 0, inner = 0;
    runs = 0;
    static int copies = 0;
    static const WaitServices kWait{[] {
                                        ++runs;
                                        int x = 0, y = 0, k = 0;
                                        evwait(x, y, k);  // a second "?" inside the viewer only beeps
                                        inner = k;
                                    },
                                    [] { ++copies; }};
    installWaitServices(&kWait);
    script_->key('?').key('?').key(27);
    const auto beeps = [this] { return std::count(script_->trace().begin(), script_->trace().end(), "beep 100 100"); };
    const auto b0 = beeps();
    EXPECT_EQ(wait(), -1);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(inner, -27);
    EXPECT_EQ(beeps() - b0, 1);
    menuact.help = 0;
    script_->key('?');
    EXPECT_EQ(wait(), -63);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(beeps() - b0, 2);
    // Ctrl-P makes the hard copy and the wait goes on.
    script_->key(16).key('x');
    EXPECT_EQ(wait(), -120);
    EXPECT_EQ(copies, 1);
    installWaitServices(nullptr);
}

TEST_F(Events, DragOverTheDrawingAreaReportsEachNewPointInSticks) {
    static int style = 0, begun = 0, ended = 0;
    style = 5;
    begun = 0;
    ended = 0;
    static const ModelDrag kDrag{[] {
                                     ++begun;
                                     const int s = style;
                                     style = 1;
                                     return s;
                                 },
                                 [](int s) { style = s; }, [] { ++ended; }};
    installModelDrag(&kDrag);
    evdrag.enabled = 1;
    int x = 0, y = 0, k = 0;
    script_->press(1, 300, 200).move(300, 200).move(320, 210).release(320, 210);
    evwait(x, y, k);
    EXPECT_EQ(k, 0);
    EXPECT_EQ(evdrag.moved, 1);
    EXPECT_EQ(style, 1);  // sticks while dragging
    EXPECT_EQ(evdrag.savedstyle, 5);
    evwait(x, y, k);  // the move to the same point reported nothing
    EXPECT_EQ(k, 0);
    EXPECT_EQ(x, 320);
    EXPECT_EQ(evdrag.px, 300);
    evwait(x, y, k);  // released over the drawing area: the style comes back
    EXPECT_EQ(k, 0);
    EXPECT_EQ(style, 5);
    EXPECT_EQ(evdrag.drag, 0);
    EXPECT_EQ(ended, 1);
    // Released outside the drawing area (over the side panel) the model
    // stays in sticks; a press with dragging off starts nothing.
    script_->press(1, 300, 200).release(40, 200);
    evwait(x, y, k);
    evwait(x, y, k);
    EXPECT_EQ(style, 1);
    EXPECT_EQ(ended, 2);  // the model is told of every release
    evdrag.enabled = 0;
    script_->click(300, 200);
    evwait(x, y, k);
    EXPECT_EQ(begun, 2);
    EXPECT_EQ(ended, 2);
    installModelDrag(nullptr);
}

TEST_F(Events, TabMovesTheFocusToTheNextTabStop) {
    script_->key(9);
    EXPECT_EQ(wait(), -9);
    EXPECT_EQ(ctltab.defctl[1], 2);
    script_->key(9);
    EXPECT_EQ(wait(), -9);
    EXPECT_EQ(ctltab.defctl[1], 1);  // wraps past the label and the arrow
}

TEST_F(Events, ScriptThatRunsOutFailsInsteadOfHanging) {
    script_->move(1, 1);
    try {
        wait();
        FAIL() << "the wait returned";
    } catch (const ScriptExhausted& e) {
        EXPECT_NE(std::string(e.what()).find("evwait"), std::string::npos);
    }
}

TEST_F(Events, MessageBoxAnswersAndRestoresTheScreen) {
    int x[2] = {0, 719}, y[2] = {0, 459};
    for (int i = 0; i < 30; ++i) {
        int op = 2;
        int xs[2] = {i * 20, 719 - i * 10}, ys[2] = {0, 459};
        xwin(xs, ys, 0, op, "", 0, i % 16, 0);
    }
    (void)x;
    (void)y;
    const auto before = xwstate.canvas.pixels();
    struct Case {
        int style;
        std::function<void(ScriptDisplay&)> script;
        int want;
    };
    const Case cases[] = {
        {4, [](ScriptDisplay& s) { s.clickControl("NO"); }, 2},
        {4, [](ScriptDisplay& s) { s.key(13); }, 1},                    // Enter: default YES
        {21, [](ScriptDisplay& s) { s.key(13); }, 2},                   // default Cancel
        {0, [](ScriptDisplay& s) { s.key(27).clickControl("OK"); }, 1},  // Esc beeps, box stays
        {9, [](ScriptDisplay& s) { s.key(12); }, -12},
    };
    for (const auto& k : cases) {
        k.script(*script_);
        int ans = 0;
        msgbox("WARNING !", 80, "Do you really want stop the program?", 36, k.style, ans);
        EXPECT_EQ(ans, k.want) << k.style;
        EXPECT_EQ(dlglev.level, 1);
        EXPECT_EQ(xwstate.canvas.pixels(), before) << k.style;
    }
    auto& t = script_->trace();
    EXPECT_GE(std::count(t.begin(), t.end(), "beep 100 100"), 6);
}

TEST_F(Events, NoteClosesItselfAfterItsTimeOut) {
    waittime.cell = -300;
    int style = 0, ans = 0;
    msgboxnote("Backing Store not active !!!", 80, "Some graphics will be slower.", 29, style, ans);
    EXPECT_EQ(ans, 1);
}

}  // namespace
}  // namespace zix::screen
