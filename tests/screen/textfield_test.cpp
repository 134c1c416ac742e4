// The one-line text field and the text list on the off-screen window,
// driven by scripted keys and clicks.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dialog_fixture.h"
#include "screen/calls.h"
#include "screen/textfield.h"

namespace zix::screen {
namespace {

class TextWidgets : public DialogTest {
protected:
    // True when no pixel outside the rectangle differs from `before`.
    static bool sameOutside(const platform::Canvas::Image& before, int x1, int y1, int x2, int y2) {
        for (int y = 0; y < before.h; ++y)
            for (int x = 0; x < before.w; ++x)
                if ((x < x1 || x > x2 || y < y1 || y > y2) &&
                    xwstate.canvas.at(x, y) != before.pix[static_cast<size_t>(y * before.w + x)])
                    return false;
        return true;
    }
    static int ch() { return static_cast<int>(fontmet.charh); }
};

TEST_F(TextWidgets, TextFieldTakesTheEditingKeys) {
    std::string text = "hello";
    text.resize(20, ' ');
    int first = 1, active = 0;
    const int x = 200, y = 100, width = 150, maxlen = 8;
    // A click just right of "hel" puts the cursor after it.
    lineed(x, y, width, text, 20, first, maxlen, 0, x + textWidth("hel") + 1, active, 0);
    EXPECT_EQ(active, 1);
    EXPECT_EQ(linefield.column, 3);
    EXPECT_EQ(linefield.cursorx, x + textWidth("hel"));
    struct Step {
        int key;       // character code, or a special key code above 1000
        const char* text;
        int column;
    };
    const Step steps[] = {
        {1007, "hello", 0},          // Home
        {'X', "Xhello", 1},
        {1001, "Xhello", 6},         // End
        {'1', "Xhello1", 7},
        {'2', "Xhello12", 8},
        {'3', "Xhello12", 8},        // at the maximum length: a beep
        {1004, "Xhello12", 7},       // Left
        {1004, "Xhello12", 6},
        {8, "Xhell12", 5},           // Backspace
        {1011, "Xhell2", 5},         // Delete
        {1006, "Xhell2", 6},         // Right
        {1006, "Xhell2", 7},
        {1006, "Xhell2", 8},
        {1006, "Xhell2", 8},         // not beyond the maximum length
        {1007, "Xhell2", 0},
        {8, "Xhell2", 0},            // nothing before the cursor
        {1011, "hell2", 0},
    };
    for (const Step& s : steps) {
        if (s.key > 1000)
            script_->keyDown(s.key);
        else
            script_->key(s.key);
    }
    const auto beeps = [&] { return std::count(script_->trace().begin(), script_->trace().end(), "beep 100 100"); };
    const auto beepsBefore = beeps();
    for (const Step& s : steps) {
        int k = wait();
        lineed(x, y, width, text, 20, first, maxlen, k, 0, active, 0);
        std::string want = s.text;
        want.resize(20, ' ');
        EXPECT_EQ(text, want) << "key " << s.key;
        EXPECT_EQ(linefield.column, s.column) << "key " << s.key;
    }
    EXPECT_EQ(beeps(), beepsBefore + 1);
    // The field shows its text and the cursor line at the cursor.
    EXPECT_EQ(xwstate.canvas.at(linefield.cursorx, y + ch() / 2), colrole.c[2][kBodyFore]);
}

TEST_F(TextWidgets, NumericFieldTakesOnlyDigitsSignsPointsAndBlanks) {
    std::string text(10, ' ');
    int first = 1, active = 0;
    lineed(200, 100, 150, text, 10, first, 10, 0, 200, active, 1);
    for (int c : {'-', 'a', '1', '.', 'e', '5', ' ', '+', '2'}) lineed(200, 100, 150, text, 10, first, 10, -c, 0, active, 1);
    EXPECT_EQ(text, "-1.5 2    ");
}

TEST_F(TextWidgets, InactiveFieldIgnoresKeysAndAClickElsewhereTakesTheCursorAway) {
    std::string a = "alpha", b = "beta";
    a.resize(10, ' ');
    b.resize(10, ' ');
    int fa = 1, fb = 1, aa = 0, ab = 0;
    lineed(200, 200, 120, b, 10, fb, 10, -'x', 0, ab, 0);
    EXPECT_EQ(b, "beta      ");
    const auto clean = snapshot();
    // Field A as it looks without a cursor.
    const int back = colrole.c[2][kBodyBack];
    fillrect(200, 100, 320, 100 + ch(), back, back);
    drawText(90, 200, 100, "alpha", colrole.c[2][kBodyFore], 0);
    const auto plainA = xwstate.canvas.getImage(195, 95, 325, 105 + ch()).pix;
    restore(clean);
    lineed(200, 100, 120, a, 10, fa, 10, 0, 200 + textWidth("alpha") + 40, aa, 0);
    EXPECT_GE(linefield.column, 5);  // a click past the text lands in its blanks
    EXPECT_NE(xwstate.canvas.getImage(195, 95, 325, 105 + ch()).pix, plainA);
    aa = 0;  // the dialog moves the focus
    lineed(200, 200, 120, b, 10, fb, 10, 0, 200, ab, 0);
    EXPECT_EQ(xwstate.canvas.getImage(195, 95, 325, 105 + ch()).pix, plainA);
    lineed(200, 100, 120, a, 10, fa, 10, -'z', 0, aa, 0);
    EXPECT_EQ(a, "alpha     ");
}

TEST_F(TextWidgets, LongWordInAFieldNeverReachesPastItsRightEdge) {
    std::string text = "Pneumonoultramicroscopicsilicovolcanoconiosis";
    const int len = static_cast<int>(text.size());
    text.resize(60, ' ');
    int first = 1, active = 0;
    const int x = 200, y = 150, width = 80;
    const auto before = snapshot();
    lineed(x, y, width, text, 60, first, 60, 0, x + 5, active, 0);
    EXPECT_TRUE(sameOutside(before, x, y, x + width, y + ch()));
    lineed(x, y, width, text, 60, first, 60, kEventEnd, 0, active, 0);
    EXPECT_EQ(linefield.column, len);
    EXPECT_GT(first, 1);  // the view moved along with the cursor
    EXPECT_LE(linefield.cursorx, x + width);
    EXPECT_GE(linefield.cursorx, x);
    EXPECT_TRUE(sameOutside(before, x, y, x + width, y + ch()));
    lineed(x, y, width, text, 60, first, 60, -'!', 0, active, 0);
    EXPECT_LE(linefield.cursorx, x + width);
    EXPECT_TRUE(sameOutside(before, x, y, x + width, y + ch()));
    lineed(x, y, width, text, 60, first, 60, kEventHome, 0, active, 0);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(linefield.cursorx, x);
}

class TextList : public TextWidgets {
protected:
    void SetUp() override {
        TextWidgets::SetUp();
        // A box of five rows: 5 x 1.4 character heights and a little.
        box_ = n_ + 1;
        addControl(n_, 150, 80, 450, 80 + static_cast<int>(5 * 1.4 * fontmet.charh) + 4, 1, 0, 0, 0);
        dlglev.last[dlglev.level] = n_;
        for (int i = 1; i <= 12; ++i) items_.push_back("  Item " + std::to_string(i) + std::string(10, ' '));
    }
    // The list box's inside after txtlist, as drawn.
    static std::vector<uint8_t> inside(int c) {
        return xwstate.canvas.getImage(ctltab.x1[c], ctltab.y1[c], ctltab.x2[c], ctltab.y2[c]).pix;
    }
    // Top of row k's text, and the band of row k.
    int rowTop(int k) const { return static_cast<int>(ctltab.y1[box_] + ((k - 1) * 1.4 + 0.2) * fontmet.charh); }
    int bandTop(int k) const { return static_cast<int>(ctltab.y1[box_] + (k - 1) * 1.4 * fontmet.charh) + 1; }
    int bandBottom(int k) const { return static_cast<int>(ctltab.y1[box_] + k * 1.4 * fontmet.charh); }
    int box_ = 0;
    std::vector<std::string> items_;
};

TEST_F(TextList, RowsStandAtTheirPitchWithTheMarkedElementHighlighted) {
    items_[1] = ">  Beta";
    items_[2] = std::string(12, ' ');
    int drawn = 0;
    const auto clean = snapshot();
    txtlist(items_, 12, 1, 3, drawn, 5, box_);
    EXPECT_EQ(drawn, 3);
    const auto listed = inside(box_);
    // The same rows drawn by hand: the box cleared, row k's text one
    // character width in and ((k - 1) x 1.4 + 0.2) character heights down;
    // the marked row on the title colours without its marker; the blank
    // element an empty row.
    restore(clean);
    const int x1 = ctltab.x1[box_], y1 = ctltab.y1[box_], x2 = ctltab.x2[box_], y2 = ctltab.y2[box_];
    const int back = colrole.c[2][kBodyBack], fore = colrole.c[2][kBodyFore];
    fillrect(x1 + 1, y1 + 1, x2 - 2, y2 - 2, back, back);
    const int left = x1 + static_cast<int>(fontmet.charw);
    drawText(90, left, rowTop(1), " Item 1", fore, 0);
    const int tb = colrole.c[2][kTitleBack];
    fillrect(x1 + 1, bandTop(2), x2 - 2, bandBottom(2), tb, tb);
    drawText(90, left, rowTop(2), "  Beta", colrole.c[2][kTitleFore], 0);
    EXPECT_EQ(inside(box_), listed);
    // A negative last shows the marker column too.
    restore(clean);
    txtlist(items_, 12, 2, -2, drawn, 5, box_);
    EXPECT_EQ(drawn, 2);
    const auto withMarker = inside(box_);
    restore(clean);
    fillrect(x1 + 1, y1 + 1, x2 - 2, y2 - 2, back, back);
    fillrect(x1 + 1, bandTop(1), x2 - 2, bandBottom(1), tb, tb);
    drawText(90, left, rowTop(1), ">  Beta", colrole.c[2][kTitleFore], 0);
    EXPECT_EQ(inside(box_), withMarker);
}

TEST_F(TextList, ScrollBarBesideTheListPagesThroughIt) {
    // The list of 12 items shows 5 rows; its vertical bar runs from the
    // first item 1 to 8 (the last start that fills the box).
    const int x2 = ctltab.x2[box_];
    const int bar = n_;
    vscroll(x2 + 4 - dlglev.x1[dlglev.level], ctltab.y1[box_] - dlglev.y1[dlglev.level], 120, 16, n_, 0.0);
    dlglev.last[dlglev.level] = n_;
    double top = 1.0;
    vscract(1, 1.0, 8.0, top, 3, bar, 16, 1.0, 5.0, 0);
    int drawn = 0;
    txtlist(items_, 18, static_cast<int>(top), 12, drawn, 5, box_);
    EXPECT_EQ(drawn, 5);
    const int base = levelBase(dlglev.level);
    auto middle = [](int c) { return std::pair{(ctltab.x1[c] + ctltab.x2[c]) / 2, (ctltab.y1[c] + ctltab.y2[c]) / 2}; };
    const auto [dx, dy] = middle(bar + 5);
    // Down arrow once, the page area below the thumb once, then the down
    // arrow again at the end of the range.
    script_->click(dx, dy);
    std::vector<std::pair<int, int>> seen;  // first shown, last drawn
    for (int i = 0; i < 3; ++i) {
        if (i == 1) {
            const auto [qx, qy] = middle(bar + 4);
            script_->click(qx, qy);
        }
        if (i == 2) script_->click(dx, dy);
        int k = wait();
        while (k != bar + 5 - base && k != bar + 4 - base) k = wait();
        vscract(2, 1.0, 8.0, top, k - (bar - base), bar, 16, 1.0, 5.0, 0);
        txtlist(items_, 18, static_cast<int>(top), 12, drawn, 5, box_);
        seen.emplace_back(static_cast<int>(top), drawn);
    }
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{2, 6}, {7, 11}, {8, 12}}));
    // The last rows show items 8 .. 12 and nothing after them.
    const auto shown = inside(box_);
    std::vector<std::string> tail(items_.begin() + 7, items_.end());
    txtlist(tail, 18, 1, 5, drawn, 5, box_);
    EXPECT_EQ(inside(box_), shown);
}

TEST_F(TextList, FirstBeyondTheLastDrawsTheClearedBoxOnly) {
    int drawn = 0;
    txtlist(items_, 18, 1, 12, drawn, 5, box_);
    txtlist(items_, 18, 13, 12, drawn, 5, box_);
    EXPECT_EQ(drawn, 12);
    const int x1 = ctltab.x1[box_], y1 = ctltab.y1[box_], x2 = ctltab.x2[box_], y2 = ctltab.y2[box_];
    const int back = colrole.c[2][kBodyBack];
    for (int y = y1 + 1; y <= y2 - 2; ++y)
        for (int x = x1 + 1; x <= x2 - 2; ++x) ASSERT_EQ(xwstate.canvas.at(x, y), back) << x << "," << y;
    // An index past the array is never read.
    txtlist(items_, 18, 10, 40, drawn, 5, box_);
    EXPECT_EQ(drawn, 12);
}

TEST_F(TextList, LongWordsAreCutAtTheBoxAndRowsStopAtItsFoot) {
    std::vector<std::string> words = {
        " Hexakosioihexekontahexaphobia" + std::string(40, 'x'),
        " short",
        " Floccinaucinihilipilification" + std::string(40, 'y'),
    };
    const auto before = snapshot();
    const int x1 = ctltab.x1[box_], y1 = ctltab.y1[box_], x2 = ctltab.x2[box_], y2 = ctltab.y2[box_];
    int drawn = 0;
    // Rows asked for beyond the box's height are clipped at its foot.
    for (int i = 0; i < 6; ++i) words.push_back(words[static_cast<size_t>(i % 3)]);
    txtlist(words, 80, 1, 9, drawn, 9, box_);
    EXPECT_EQ(drawn, 9);
    EXPECT_TRUE(sameOutside(before, x1 + 1, y1 + 1, x2 - 2, y2 - 2));
    // The long word is drawn up to the last character that fits.
    const int right = x2 - 2 - (x1 + static_cast<int>(fontmet.charw));
    std::string fit = words[0].substr(1);
    while (textWidth(fit) > right) fit.pop_back();
    EXPECT_GT(fit.size(), 10u);
    const auto listed = inside(box_);
    restore(before);
    const int back = colrole.c[2][kBodyBack];
    fillrect(x1 + 1, y1 + 1, x2 - 2, y2 - 2, back, back);
    drawText(90, x1 + static_cast<int>(fontmet.charw), rowTop(1), fit, colrole.c[2][kBodyFore], 0);
    const int row1 = bandBottom(1);
    const auto mine = inside(box_);
    const int w = x2 - x1 + 1;
    for (int y = y1; y <= row1; ++y)
        for (int x = x1; x <= x2; ++x) {
            const size_t i = static_cast<size_t>((y - y1) * w + (x - x1));
            ASSERT_EQ(listed[i], mine[i]) << x << "," << y;
        }
}

TEST_F(TextList, ControlBeyondTheTableFailsTheScreen) {
    int drawn = 0;
    EXPECT_THROW(txtlist(items_, 18, 1, 3, drawn, 5, kMaxControls + 1), ScreenFailure);
}

}  // namespace
}  // namespace zix::screen
