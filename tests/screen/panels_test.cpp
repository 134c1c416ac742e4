// Plot and notice panels over the off-screen window: the plot rectangle and
// the world mapping, the wait on " OK" and its time-outs, the screen put
// back, failing screens, and the notice with its wrapped text.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "screen/dialogkit.h"
#include "screen/dlglevel.h"
#include "screen/panels.h"
#include "screen/xwstate.h"
#include "screen_fixture.h"

namespace zix::screen {
namespace {

class Panels : public CoveredScreen {
protected:
    static int at(int x, int y) { return static_cast<int>(xwstate.canvas.at(x, y)); }
    struct Rect {
        int x1, y1, x2, y2;
    };
    // Opens a plot panel over (200, 80)-(500, 380); returns its plot rectangle.
    static Rect open(int wait, bool* shown = nullptr) {
        // panopen takes the outer rectangle and hands back the plot rectangle through the same
        // four variables, so the caller gets the inner one.
        Rect r{200, 80, 500, 380};
        bool ok = panopen(r.x1, r.y1, r.x2, r.y2, " Test Plot ", 11, wait);
        if (shown) *shown = ok;
        return r;
    }
};

TEST_F(Panels, PlotPanelMapsTheWorldIntoItsPlotRectangle) {
    const auto before = picture();
    // Kept because panopen moves the plot origin and panpop has to put it back.
    const double porgx = grfgeom.porgx, porgy = grfgeom.porgy;
    bool shown = false;
    const Rect r = open(0, &shown);
    ASSERT_TRUE(shown);
    const int b = dlglev.border[2], T = dlglev.titleh[2];
    EXPECT_EQ(dlglev.level, 2);
    EXPECT_EQ(r.x1, 200 + b);
    EXPECT_EQ(r.y1, 80 + b + T);
    EXPECT_EQ(r.x2, 500 - b);
    // The bottom edge gives up two borders, the foot and one more pixel; the other sides lose a
    // single border, plus the title bar at the top.
    EXPECT_EQ(r.y2, 380 - 2 * b - dlglev.foot - 1);
    EXPECT_EQ(grfgeom.porgx, r.x1);
    EXPECT_EQ(grfgeom.porgy, r.y1);
    EXPECT_EQ(levelControl(2), dlglev.last[2]);  // the " OK" button after the title bar
    EXPECT_EQ(ctltab.defctl[2], 2);

    // World (-2..6, 10..30) fills the plot rectangle, y upwards.
    panscal(-2.0, 6.0, 10.0, 30.0, r.x2 - r.x1, r.y2 - r.y1);
    struct Case {
        double wx, wy;
        int px, py;
    };
    // Opposite corners and the middle. World (2, 20) lies halfway along -2..6 and 10..30; the x
    // edges 200 + b and 500 - b add up to 700, so its column is 350 whatever the border.
    const Case cases[] = {{-2.0, 10.0, r.x1, r.y2}, {6.0, 30.0, r.x2, r.y1}, {2.0, 20.0, (r.x1 + r.x2 + 1) / 2, (r.y1 + r.y2) / 2}};
    for (const auto& k : cases) {
        // A 5 x 5 patch of colour 7 gives a known ground. The line of no length must then colour
        // exactly the mapped pixel, so an error of one pixel shows at the right or upper
        // neighbour.
        fillrect(k.px - 2, k.py - 2, k.px + 2, k.py + 2, 7, 7);
        wline(k.wx, k.wy, k.wx, k.wy, 12);
        EXPECT_EQ(at(k.px, k.py), 12) << k.wx << " " << k.wy;
        EXPECT_EQ(at(k.px + 1, k.py), 7) << k.wx << " " << k.wy;
        EXPECT_EQ(at(k.px, k.py - 1), 7) << k.wx << " " << k.wy;
    }
    // Closes the level and restores the mapping but leaves the drawing on the screen; taking that
    // away is left to panwait.
    panpop();
    EXPECT_EQ(dlglev.level, 1);
    EXPECT_EQ(grfgeom.porgx, porgx);
    EXPECT_EQ(grfgeom.porgy, porgy);
    EXPECT_EQ(grfgeom.wscalex, 1.0);
    const auto drawn = picture();
    EXPECT_FALSE(drawn == before);  // the picture stays until the wait

    // Clicks beside the button change nothing; " OK" removes the panel.
    script_->click(300, 200).click(210, 85).key(27).call([&] {
        // panpop had brought the level down to 1, so a 2 here shows that panwait opens the panel's
        // level again while it waits, and that the clicks and Esc before it did not end the wait.
        EXPECT_EQ(dlglev.level, 2);
        EXPECT_TRUE(panel.plotShown);
    });
    script_->clickControl("OK");
    panwait();
    EXPECT_TRUE(script_->scriptDone());
    EXPECT_EQ(dlglev.level, 1);
    EXPECT_TRUE(picture() == before);
    EXPECT_EQ(grfgeom.busy, 1);
    panwait();  // no panel: nothing waits, nothing is put back
    EXPECT_TRUE(picture() == before);
}

TEST_F(Panels, WaitValueSetsTheTimeOutOrNoButtonAtAll) {
    const auto before = picture();
    struct Case {
        int wait;
        long long atLeastMs, belowMs;
    };
    // A larger positive value waits for a shorter time: 1 gives about 3 seconds, 2 about 1.5. A
    // negative value makes no button and returns almost at once.
    const Case cases[] = {{1, 3000, 3500}, {2, 1500, 2000}, {-1, 0, 50}};
    for (const auto& k : cases) {
        bool shown = false;
        open(k.wait, &shown);
        ASSERT_TRUE(shown) << k.wait;
        if (k.wait < 0) {
            EXPECT_EQ(dlglev.last[2], dlglev.last[1] + 1) << "only the title bar";
        }
        panpop();
        // Time is read from the scripted display's own clock, before and after the wait, so the
        // difference is what panwait spent.
        const long long t0 = script_->clockMs();
        panwait();  // no input at all: only the time-out (or no wait) ends it
        const long long t = script_->clockMs() - t0;
        EXPECT_GE(t, k.atLeastMs) << k.wait;
        EXPECT_LT(t, k.belowMs) << k.wait;
        EXPECT_EQ(waittime.cell, 0);
        EXPECT_TRUE(picture() == before) << k.wait;
    }
}

TEST_F(Panels, WaitFindsItsButtonAfterADialogTookItsControlNumbers) {
    const auto before = picture();
    open(0);
    panpop();
    // A message box opened meanwhile uses level 2 and its control numbers.
    script_->clickControl("NO");
    int ans = 0;
    msgbox("Between", 7, "Another question", 16, 4, ans);
    EXPECT_EQ(ans, 2);
    // Queued after the message box has returned, so this click is meant for the panel. panwait has
    // to set up its button anew, as the box has used the same control numbers.
    script_->clickControl("OK");
    panwait();
    EXPECT_TRUE(script_->scriptDone());
    EXPECT_TRUE(picture() == before);
}

TEST_F(Panels, PanelThatCannotBeShownLeavesScreenLevelsAndMappingAlone) {
    struct Case {
        const char* name;
        std::function<void()> fill;
    };
    // Each entry exhausts one resource panopen needs. Setting last[1] to kMaxControls - 1 leaves
    // too few numbers for a title bar and a button.
    const Case cases[] = {
        {"five levels open",
         [] {
             for (int i = 0; i < 4; ++i) {
                 DialogLevel level(0, 0, 10, 10, LevelPicture::callerKeeps);
                 // Keeps the level open when the object goes out of scope at the end of the pass;
                 // together with level 1 the four passes make five.
                 level.leaveOpen();
             }
         }},
        {"control table full", [] { dlglev.last[1] = kMaxControls - 1; }},
        {"picture stack full", [] {
             for (int i = 0; i < 4; ++i) scrsave(0, 0, 10, 10, 1);
         }},
    };
    for (const auto& c : cases) {
        // Starts from a fresh window, since the previous case has left a table or stack filled up.
        clearWindowLayer();
        openWindow();
        grfgeom.porgx = 33.0;
        c.fill();
        const int level = dlglev.level;
        // Taken after the fill, so that what is compared is the effect of the failed open and not
        // that of the filling.
        const auto before = picture();
        bool shown = true;
        ::testing::internal::CaptureStdout();
        open(1, &shown);
        ::testing::internal::GetCapturedStdout();
        EXPECT_FALSE(shown) << c.name;
        EXPECT_EQ(dlglev.level, level) << c.name;
        EXPECT_EQ(grfgeom.porgx, 33.0) << c.name;
        EXPECT_TRUE(picture() == before) << c.name;
        // A caller may go on with the usual sequence after a failed open, so both calls must find
        // no panel and change nothing.
        panpop();
        panwait();  // nothing to wait on
        EXPECT_TRUE(picture() == before) << c.name;
        while (dlglev.level > 1) closeOpenLevel();
    }
}

TEST_F(Panels, NoticeWrapsItsTextInTenLinesInsideItsFrame) {
    const auto before = picture();
    std::string many;
    for (int i = 0; i < 80; ++i) many += "WWWW ";  // some twenty lines
    struct Case {
        const char* name;
        std::string text;
        int lines;
    };
    // The last number is the count of lines expected in the frame; -1 leaves the height unchecked.
    const Case cases[] = {
        {"one line", "The origin can not be fixed correctly", 1},
        {"more than ten lines are cut after the tenth", many, 10},
        {"a word longer than a line", std::string(120, 'W'), -1},
    };
    for (const auto& k : cases) {
        warnpan(k.text, static_cast<int>(k.text.size()));
        EXPECT_EQ(dlglev.level, 1) << k.name;
        EXPECT_TRUE(panel.noticeShown) << k.name;
        const int x1 = panel.nx1, y1 = panel.ny1, x2 = panel.nx2, y2 = panel.ny2;
        // The quarter is cut to a whole number before doubling, so an inner width of 639 gives 318
        // and not 319.
        EXPECT_EQ(x2 - x1, 2 * ((dlglev.ix2[1] - dlglev.ix1[1]) / 4)) << k.name;
        if (k.lines > 0) {
            const int b = dlglev.border[2], T = dlglev.titleh[2];
            const int h = 2 * b + T + static_cast<int>(1.4 * fontmet.charh * k.lines + fontmet.charh + 10);
            // Short texts get a minimum height. With b = 4, T = 20 and charh = 10, one line needs
            // 62 but gets 86, while ten lines need 188 and get it.
            EXPECT_EQ(y2 - y1, std::max(h, static_cast<int>(2 * b + T + 1.5 * T) + T + 2 * b)) << k.name;
        }
        const auto now = picture();
        const int w = xwstate.canvas.width();
        int outside = 0;
        for (size_t i = 0; i < now.size(); ++i) {
            // The picture is stored row by row, so the remainder by the width is the column and
            // the quotient the row.
            const int x = static_cast<int>(i) % w, y = static_cast<int>(i) / w;
            if ((x < x1 || x > x2 || y < y1 || y > y2) && now[i] != before[i]) ++outside;
        }
        EXPECT_EQ(outside, 0) << k.name;
        warnoff();
        EXPECT_FALSE(panel.noticeShown);
        EXPECT_TRUE(picture() == before) << k.name;
    }
    // A second notice takes the place of the first; a stray warnoff puts
    // back nobody else's picture.
    warnpan("first", 5);
    warnpan("second notice", 13);
    // One call must bring back the original screen, so the second notice may not leave the first
    // one's picture behind.
    warnoff();
    EXPECT_TRUE(picture() == before);
    // Saves a picture that does not belong to a notice. The stray warnoff must leave it on the
    // stack, so that the restoring call with a last argument of 0 still finds it.
    scrsave(0, 0, 50, 50, 1);
    fillrect(0, 0, 50, 50, 3, 3);
    const auto covered = picture();
    warnoff();
    EXPECT_TRUE(picture() == covered);
    scrsave(0, 0, 0, 0, 0);
    EXPECT_TRUE(picture() == before);
}

TEST_F(Panels, NothingHappensOutsideWindowMode) {
    clearWindowLayer();
    int x1 = 10, y1 = 10, x2 = 100, y2 = 100;
    EXPECT_FALSE(panopen(x1, y1, x2, y2, "t", 1, 1));
    // The corners are also output values, so a refused open must leave them as the caller set
    // them.
    EXPECT_EQ(x1, 10);
    panpop();
    panwait();
    warnpan("text", 4);
    EXPECT_FALSE(panel.noticeShown);
    warnoff();
    EXPECT_EQ(dlglev.level, 1);
}

TEST_F(Panels, CircleFilledOrOutlined) {
    fillrect(90, 90, 130, 130, 7, 7);
    gcircle(110, 110, 10, 3, 1, 5);
    EXPECT_EQ(at(110, 110), 5);
    // With centre 110 and radius 10 the topmost outline point is row 100, while (95, 95) lies
    // about 21 from the centre and keeps the ground colour.
    EXPECT_EQ(at(110, 100), 3);
    EXPECT_EQ(at(95, 95), 7);
    gcircle(110, 110, 10, 4, 0, 9);
    EXPECT_EQ(at(110, 110), 5);  // the outline alone leaves the inside
    EXPECT_EQ(at(110, 100), 4);
}

}  // namespace
}  // namespace zix::screen
