// Button menus on the off-screen window: the bar at the foot, the list of
// buttons, the pop-up menu and the caption column, chosen by clicks by
// caption and by keys.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "screen/dialogkit.h"
#include "screen/dlglevel.h"
#include "screen/menus.h"
#include "screen/menutab.h"
#include "screen/xwstate.h"
#include "screen_fixture.h"

namespace zix::screen {
namespace {

class Menus : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        openWindow();
    }
    // The next event of the current level that concerns it.
    int wait() {
        int x = 0, y = 0, k = 0;
        do evwait(x, y, k);
        while (k == -1);
        return k;
    }
    std::vector<uint8_t> picture() const { return xwstate.canvas.pixels(); }
    // Some drawing all over the window, so that a restored picture shows.
    void scribble() {
        for (int i = 0; i < 40; ++i) drline(i * 18, 0, 719 - i * 9, 459, i % 16);
    }
    // The picture of a rectangle against its golden BMP beside the tests;
    // ZIX_UPDATE_GOLDEN=1 writes the golden file instead.
    void expectGolden(const std::string& name, int x1, int y1, int x2, int y2) {
        const std::string golden = std::string(ZIX_SOURCE_DIR) + "/tests/screen/golden/" + name + ".bmp";
        const std::string made = (dir_ / (name + ".bmp")).string();
        savbmp(made, static_cast<int>(made.size()), x1, y1, x2, y2);
        if (std::getenv("ZIX_UPDATE_GOLDEN")) {
            std::filesystem::create_directories(std::filesystem::path(golden).parent_path());
            std::filesystem::copy_file(made, golden, std::filesystem::copy_options::overwrite_existing);
        }
        ASSERT_TRUE(std::filesystem::exists(golden)) << golden;
        EXPECT_EQ(fileText(made), fileText(golden)) << name << " differs from its golden picture";
    }
};

TEST_F(Menus, BarPlacesFlowAndRightOffsetButtons) {
    struct Case {
        int menu;
        std::vector<int> lefts;  // left edge of each button on a 720-pixel window
    };
    const Case cases[] = {
        // Right-offset items keep their places whatever comes before them.
        {12, {10, 70, 150, 226, 281, 366, 451, 720 - 135, 720 - 65}},
        {20, {10, 94, 194, 270, 346, 430, 720 - 135, 720 - 65}},
        {14, {720 - 120, 720 - 68}},
        {9, {10, 102, 194, 246, 298, 390, 482, 720 - 68}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("menu " + std::to_string(c.menu));
        setCurrentMenu(c.menu);
        const int base = dlglev.last[1];
        menubar();
        ASSERT_EQ(dlglev.level, 2);
        EXPECT_EQ(dlglev.last[2], base + static_cast<int>(c.lefts.size()));
        EXPECT_EQ(ctltab.defctl[2], 1);
        const int top = 460 - dlglev.foot + 3;
        for (size_t k = 0; k < c.lefts.size(); ++k) {
            const int n = base + static_cast<int>(k) + 1, i = menuItem(c.menu, static_cast<int>(k) + 1);
            EXPECT_EQ(ctltab.x1[n], c.lefts[k]) << k;
            EXPECT_EQ(ctltab.x2[n], c.lefts[k] + menutab.width[i]) << k;
            EXPECT_EQ(ctltab.y1[n], top + 1);
            EXPECT_EQ(ctltab.y2[n], top + ctltab.lineh);
            EXPECT_EQ(ctltab.tabstop[n], 1);
            EXPECT_EQ(ctltab.pressed[n], 1);
            EXPECT_EQ(ctltab.repeat[n], 0);
        }
        EXPECT_EQ(dlglev.border[2], 0);  // the main window's
        menuend();
        EXPECT_EQ(dlglev.level, 1);
        EXPECT_EQ(dlglev.curkind, 1);
        EXPECT_EQ(dlglev.border[2], 5);  // a dialog at this depth keeps its own
    }
}

TEST_F(Menus, BarOfRightItemsOnlyShortensTheStatusLine) {
    const int full = grfgeom.statw;
    setCurrentMenu(15);  // "More..." alone, 76 pixels left of the right edge
    menubar();
    EXPECT_EQ(ctltab.x1[dlglev.last[2]], 720 - 76);
    EXPECT_EQ(grfgeom.statw, 720 - 76 - 30);
    menuend();
    EXPECT_EQ(grfgeom.statw, full);
    setCurrentMenu(12);  // starts at the left: the status line stays
    menubar();
    EXPECT_EQ(grfgeom.statw, full);
    menuend();
}

TEST_F(Menus, BarIsChosenByCaptionEnterAndTabAndLeavesTheFootAsItWas) {
    const auto before = picture();
    setCurrentMenu(12);
    menubar();
    EXPECT_NE(picture(), before);
    script_->key(13);
    EXPECT_EQ(wait(), 1);  // Enter: the first button holds the focus
    script_->clickControl("ReNum").key(13);
    EXPECT_EQ(wait(), 4);
    EXPECT_EQ(wait(), 4);  // the focus followed the click
    script_->key(9).key(9).key(13);
    EXPECT_EQ(wait(), -9);
    EXPECT_EQ(wait(), -9);
    EXPECT_EQ(wait(), 6);  // two Tabs on: "Del Bonds"
    for (int t = 0; t < 4; ++t) script_->key(9);
    script_->key(13);
    for (int t = 0; t < 4; ++t) EXPECT_EQ(wait(), -9);
    EXPECT_EQ(wait(), 1);  // nine buttons: wrapped round to the first
    script_->key(27);
    EXPECT_EQ(wait(), -27);
    menuend();
    EXPECT_EQ(picture(), before);  // the empty foot strip again
    EXPECT_EQ(dlglev.last[1], 0);
}

TEST_F(Menus, BarOverADialogTakesTheDialogsBorder) {
    DialogLevel dialog(100, 60, 500, 360);
    int n = 0;
    dlgframe(100, 60, 500, 360, "Dialog", 6, 0, n);
    setCurrentMenu(14);
    menubar();
    ASSERT_EQ(dlglev.level, 3);
    const int b = dlglev.border[2];
    EXPECT_EQ(dlglev.border[3], b);
    EXPECT_EQ(ctltab.x1[n + 1], 500 - 120 - b);
    EXPECT_EQ(ctltab.y1[n + 1], 360 - dlglev.foot - b + 4);
    script_->clickControl("Cancel");
    EXPECT_EQ(wait(), 2);
    menuend();
    EXPECT_EQ(dlglev.level, 2);
    EXPECT_EQ(dlglev.border[3], 5);  // the next dialog at this depth keeps its frame
}

TEST_F(Menus, ListOfTheMainMenuInTheSidePanel) {
    setMenuRange(1, 1, 18);
    setCurrentMenu(1);
    int n = 0;
    menulist(0, 0, n);
    EXPECT_EQ(n, 18);
    EXPECT_EQ(dlglev.last[1], 18);
    EXPECT_EQ(ctltab.defctl[1], 1);
    for (int k = 1; k <= 18; ++k) {
        EXPECT_EQ(ctltab.x1[k], 2) << k;
        EXPECT_EQ(ctltab.x2[k], 84) << k;
        EXPECT_EQ(ctltab.y1[k], 3 + (k - 1) * (ctltab.lineh + 4)) << k;
        EXPECT_EQ(ctltab.y2[k], ctltab.y1[k] + ctltab.lineh - 1) << k;
    }
    EXPECT_EQ(ctltab.caption[1], "Exit");  // leading blanks dropped
    script_->clickControl("Hard Copy").keyDown(0).character(13);
    EXPECT_EQ(wait(), 15);
    EXPECT_EQ(wait(), 15);  // Enter: the button clicked holds the focus now
}

TEST_F(Menus, CaptionColumnAndRedrawDimAndRestoreTheListsCaptions) {
    setMenuRange(1, 1, 18);
    setCurrentMenu(1);
    int n = 0;
    menulist(0, 0, n);
    const auto normal = picture();
    menucol(1, 0, 0);  // the captions where the list drew them
    EXPECT_EQ(picture(), normal);
    menucol(0, 0, 0);
    const auto dimmed = picture();
    EXPECT_NE(dimmed, normal);
    menurdr(1);
    EXPECT_EQ(picture(), normal);
    menurdr(0);
    EXPECT_EQ(picture(), dimmed);
    menuact.hint = 0;  // hints off: nothing is redrawn
    menurdr(1);
    EXPECT_EQ(picture(), dimmed);
}

TEST_F(Menus, PopUpAnswersThePositionOfTheItemAndPutsTheScreenBack) {
    scribble();
    const auto before = picture();
    setCurrentMenu(2);
    struct Case {
        const char* name;
        std::function<void(platform::ScriptDisplay&)> script;
        int want;
        long beeps;  // every event but a choice and Ctrl-L beeps
    };
    const Case cases[] = {
        {"click by caption", [](platform::ScriptDisplay& s) { s.clickControl("Resize"); }, 5, 0},
        {"Enter", [](platform::ScriptDisplay& s) { s.key(13); }, 1, 0},
        {"Tab, Tab, Enter", [](platform::ScriptDisplay& s) { s.key(9).key(9).key(13); }, 3, 2},
        {"Esc, a click on the title, Cancel",
         [](platform::ScriptDisplay& s) { s.key(27).click(220, 150).clickControl("Cancel"); }, 6, 2},
        {"Ctrl-L", [](platform::ScriptDisplay& s) { s.key(12); }, -12, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const long beeps = std::count(script_->trace().begin(), script_->trace().end(), "beep 100 100");
        c.script(*script_);
        int result = 0;
        popmenu(140, 140, 300, 140 + 20 + 10 + 20 + 6 * 24, "Choose ...", 10, result);
        EXPECT_EQ(result, c.want);
        EXPECT_TRUE(script_->scriptDone());
        EXPECT_EQ(dlglev.level, 1);
        EXPECT_EQ(picture(), before);
        EXPECT_EQ(std::count(script_->trace().begin(), script_->trace().end(), "beep 100 100") - beeps, c.beeps);
    }
    EXPECT_EQ(menutab.current, 2);
}

TEST_F(Menus, PopUpButtonsAreCentredBelowTheTitle) {
    setCurrentMenu(33);
    int result = 0;
    script_->call([] {
        const int L = dlglev.level;
        ASSERT_EQ(L, 2);
        const int base = dlglev.last[1];
        EXPECT_EQ(dlglev.last[L], base + 1 + 5);
        const int y0 = 100 + dlglev.titleh[L] + dlglev.border[L] + ctltab.lineh / 2 + 3;
        for (int k = 1; k <= 5; ++k) {
            const int n = base + 1 + k;
            const int w = ctltab.x2[n] - ctltab.x1[n];
            EXPECT_LE(std::abs((ctltab.x1[n] - dlglev.ix1[L]) - (dlglev.ix2[L] - ctltab.x2[n])), 1) << k;
            EXPECT_EQ(w, k == 5 ? 58 : 82) << k;
            EXPECT_EQ(ctltab.y1[n], y0 + (k - 1) * (ctltab.lineh + 4)) << k;
        }
    });
    script_->clickControl("H Bridge");
    popmenu(200, 100, 400, 300, "Hydrogens", 9, result);
    EXPECT_EQ(result, 3);
}

TEST_F(Menus, CaptionIsCutToItsButtonAndBlankCaptionsDrawNothing) {
    bevel(200, 100, 230, 120, 1, 2, 0);
    const auto before = picture();
    btntext(1, 200, 100, 220, "     ", 5);
    EXPECT_EQ(picture(), before);
    btntext(1, 200, 100, 230, "  Wide caption", 14);  // room for one character
    const auto& canvas = xwstate.canvas;
    int inked = 0;
    for (int y = 95; y < 130; ++y)
        for (int x = 150; x < 300; ++x) {
            if (canvas.at(x, y) == before[static_cast<size_t>(y) * 720 + static_cast<size_t>(x)]) continue;
            EXPECT_GE(x, 200);
            EXPECT_LE(x, 230);
            ++inked;
        }
    EXPECT_GT(inked, 0);  // at least one character stays
}

TEST_F(Menus, NumbersBeyondTheTablesFailTheScreenAndLeaveTheLevels) {
    const auto before = picture();
    menutab.first[7] = 590;  // a menu reaching past the table
    menutab.last[7] = 610;
    setCurrentMenu(7);
    EXPECT_THROW(menubar(), ScreenFailure);
    EXPECT_EQ(dlglev.level, 1);
    EXPECT_EQ(picture(), before);
    int result = 0;
    EXPECT_FALSE(runScreen([&] { popmenu(100, 100, 300, 300, "Choose ...", 10, result); }));
    EXPECT_EQ(dlglev.level, 1);
    EXPECT_EQ(picture(), before);  // the pop-up's level closed, the screen put back
    resetMenuTable();
    setCurrentMenu(12);
    int n = kMaxControls - 3;  // eight buttons do not fit behind control 187
    EXPECT_THROW(menulist(10, 10, n), ScreenFailure);
    EXPECT_EQ(n, kMaxControls - 3);
    EXPECT_THROW(menuend(), ScreenFailure);  // no bar open at level 1
}

TEST_F(Menus, GoldenPictures) {
    setCurrentMenu(14);
    menubar();
    expectGolden("menubar_14", 0, 460 - dlglev.foot, 719, 459);
    menuend();
    setCurrentMenu(17);
    script_->call([this] { expectGolden("popmenu_17", 200, 100, 360, 230); }).key(12);
    int result = 0;
    popmenu(200, 100, 360, 230, "Help", 4, result);
    EXPECT_EQ(result, -12);
}

}  // namespace
}  // namespace zix::screen
