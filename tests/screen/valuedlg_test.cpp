// The value, options and form dialogs on the off-screen window, driven by
// clicks and keys.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "control/runctl.h"
#include "dialog_clicks.h"
#include "screen/menutab.h"
#include "screen/valuedlg.h"
#include "screen/xwstate.h"
#include "screen_fixture.h"

using zix::control::runctl;

namespace zix::screen {
namespace {

// Parts of the value dialog's scroll bar within its level (the title bar is 1).
enum BarPart { kLeftArrow = 2, kPageLeft = 3, kPageRight = 5, kRightArrow = 6 };

class Dialogs : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        openWindow();
        resetMenuTable();
        menuact.hint = menuact.help = 1;
        picture_ = xwstate.canvas.pixels();
    }
    // After a dialog: the script used up, the level and the screen back.
    void closed() {
        EXPECT_TRUE(script_->scriptDone());
        EXPECT_EQ(dlglev.level, 1);
        EXPECT_TRUE(xwstate.canvas.pixels() == picture_);
        EXPECT_EQ(menuact.help, 1);
    }
    int beeps() const {
        return static_cast<int>(std::count(script_->trace().begin(), script_->trace().end(), "beep 100 100"));
    }
    std::vector<uint8_t> picture_;
};

// ---------------------------------------------------------------- valdlg

TEST_F(Dialogs, ValueMovesByStepAndPageWithinItsRange) {
    struct Case {
        const char* what;
        double start;
        std::vector<int> parts;
        double value;
    };
    const Case cases[] = {
        {"two small steps up", 1.39, {kRightArrow, kRightArrow}, 1.41},
        {"a page down", 1.39, {kPageLeft}, 1.38},
        {"down past the minimum", 1.31, {kPageLeft, kLeftArrow}, 1.3},
        {"up past the maximum", 1.59, {kPageRight, kRightArrow}, 1.6},
        {"outside the range it still opens", 2.0, {kLeftArrow}, 1.99},  // only the bound crossed is held
    };
    for (const auto& c : cases) {
        for (int p : c.parts) clickRelative(*script_, p);
        script_->clickControl("OK");
        double value = c.start;
        int result = 0;
        valdlg(140, 140, 400, 260, "Set Bond Length ...", 19, "New Value :", 11, 1.3, 1.6, value, 0.001 * 10, 0.01,
               result);
        EXPECT_EQ(result, 1) << c.what;
        EXPECT_NEAR(value, c.value, 1e-9) << c.what;
        closed();
    }
}

TEST_F(Dialogs, ValueCancelKeepsTheValueAndRedrawKeyLeavesTheResult) {
    double value = 0.5;
    int result = 7;
    clickRelative(*script_, kPageRight);
    script_->clickControl("Cancel");
    valdlg(140, 140, 400, 260, "Select section along x", 22, " 10 Sections", 12, 0.0, 1.0, value, 0.1, 0.5, result);
    EXPECT_EQ(result, 2);
    EXPECT_EQ(value, 0.5);
    closed();
    script_->key(12);  // Ctrl-L
    valdlg(140, 140, 400, 260, "Select", 6, "", 0, 0.0, 1.0, value, 0.1, 0.5, result);
    EXPECT_EQ(result, 2);
    closed();
}

TEST_F(Dialogs, ValueDialogBeepsAtKeysAndTheTitleBar) {
    double value = 1.0;
    int result = 0;
    const int before = beeps();
    script_->key('1').key(27);  // a character other than the letters; Esc
    clickRelative(*script_, 1);
    script_->clickControl("OK");
    valdlg(140, 140, 400, 260, "V", 1, "", 0, 0.0, 2.0, value, 0.1, 0.5, result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(beeps() - before, 3);
}

// ---------------------------------------------------------------- optsdlg

class OptionsDialog : public Dialogs {
protected:
    void SetUp() override {
        Dialogs::SetUp();
        setCurrentMenu(3);  // Edges .. Perspective, OK, Cancel
    }
    int run() {
        int result = 0;
        optsdlg(140, 60, 360, 20 + 10 + 12 * 20 + 108, 7, flags_, clickable_, perspective_, result);
        closed();
        return result;
    }
    std::array<int, 10> flags_{1, 0, 1, 0, 0, 1, 1, 0, 0, 0};
    std::array<int, 10> clickable_{1, 1, 1, 1, 0, 1, 1, 0, 0, 0};
    double perspective_ = 60.0;
};

TEST_F(OptionsDialog, OkKeepsTheTicksAndTheViewDistance) {
    clickRelative(*script_, 2);        // Edges off
    clickRelative(*script_, 3);        // Symmetry on
    clickRelative(*script_, 10 + 5);   // the bar's right arrow (after OK and Cancel)
    clickRelative(*script_, 10 + 4);   // its page-right area
    script_->clickControl("OK");
    EXPECT_EQ(run(), 8);  // count + 1
    EXPECT_EQ(flags_, (std::array<int, 10>{0, 1, 1, 0, 0, 1, 1, 0, 0, 0}));
    EXPECT_EQ(perspective_, 71.0);
}

TEST_F(OptionsDialog, PerspectiveOffGivesNoPerspectiveAndOnStartsAt200) {
    clickRelative(*script_, 8);  // Perspective off
    script_->clickControl("OK");
    EXPECT_EQ(run(), 8);
    EXPECT_EQ(perspective_, kNoPerspective);
    clickRelative(*script_, 8);       // on again: the bar starts at 200
    clickRelative(*script_, 10 + 1);  // left arrow
    script_->clickControl("OK");
    EXPECT_EQ(run(), 8);
    EXPECT_EQ(flags_[6], 1);
    EXPECT_EQ(perspective_, 199.0);
}

TEST_F(OptionsDialog, CancelPutsEverythingBack) {
    const auto flags = flags_;
    clickRelative(*script_, 2);
    clickRelative(*script_, 10 + 5);
    clickRelative(*script_, 8);
    script_->clickControl("Cancel");
    EXPECT_EQ(run(), 9);
    EXPECT_EQ(flags_, flags);
    EXPECT_EQ(perspective_, 60.0);
}

TEST_F(OptionsDialog, BoxesThatAreNotClickableBeepAndRedrawKeyEnds) {
    const int before = beeps();
    clickRelative(*script_, 6);  // Draw Restraints: not clickable
    clickRelative(*script_, 4);  // Scale off
    script_->key(12);
    EXPECT_EQ(run(), 9);  // count + 2
    EXPECT_EQ(beeps() - before, 1);
    EXPECT_EQ(flags_[4], 0);
    EXPECT_EQ(flags_[2], 0);  // the ticks as they stand
}

// ---------------------------------------------------------------- formdlg

class FormDialog : public Dialogs {
protected:
    int run(int buttons = 2) {
        int result = 0;
        formdlg(160, 60, 560, "New Cell Content", 16, "Atomic sp. & numb. in cell", 26, 12, 1,
                static_cast<int>(values_.size()), widths_, labels_, 8, values_, 20, kinds_, buttons, result);
        closed();
        return result;
    }
    void type(const std::string& text) {
        for (char c : text) script_->key(static_cast<unsigned char>(c));
    }
    std::vector<int> widths_{6, 6, 6, 6};
    std::vector<std::string> labels_{"Symbol", "Number", "Symbol", "Number"};
    std::vector<std::string> values_{"C", "  12", "", ""};
    std::vector<int> kinds_{2, 1, 2, 1};
};

TEST_F(FormDialog, TypedTextAndTabsFillTheFields) {
    type("l");                    // after "C" in the first field
    script_->key(9);              // Tab: the number
    script_->keyDown(1001);       // End
    type("a.5");                  // a letter is not taken by a number field
    script_->key(9);
    type("H");
    script_->keyDown(1002);       // Down: the next field
    type("-3");
    script_->clickControl("OK");
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(values_, (std::vector<std::string>{"Cl", "  12.5", "H", "-3"}));
}

TEST_F(FormDialog, UpWrapsToTheLastFieldAndAnEmptiedFieldIsOneBlank) {
    script_->keyDown(1008);  // Up from the first: the last
    type("7");
    script_->key(9);         // Tab from the last: the first
    script_->key(8);         // Backspace empties "C"
    script_->clickControl("OK");
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(values_[0], " ");
    EXPECT_EQ(values_[3], "7");
}

TEST_F(FormDialog, ClickOnAFieldMovesTheFocusAndButtonsAnswerTheirNumber) {
    clickRelative(*script_, 4, 3);  // the start of the second symbol
    type("O");
    script_->clickControl("Browse");
    EXPECT_EQ(run(4), 4);
    EXPECT_EQ(values_[2], "O");
}

TEST_F(FormDialog, CancelAndRedrawLeaveTheValues) {
    const auto values = values_;
    type("x");
    script_->clickControl("Cancel");
    EXPECT_EQ(run(), 2);
    EXPECT_EQ(values_, values);
    script_->key(12);
    EXPECT_EQ(run(), -12);
}

TEST_F(FormDialog, EnterIsOkWhileTextIsTaken) {
    runctl.dlgmode = 1;
    type("o");
    script_->key(13);
    EXPECT_EQ(run(), 1);
    runctl.dlgmode = 0;
    EXPECT_EQ(values_[0], "Co");
}

TEST_F(FormDialog, NothingToEditReturnsAtOnce) {
    kinds_ = {0, 0, 0, 0};
    int result = 0;
    formdlg(160, 60, 560, "T", 1, "M", 1, 2, 1, 4, widths_, labels_, 8, values_, 20, kinds_, 2, result);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(dlglev.level, 1);
}

}  // namespace
}  // namespace zix::screen
