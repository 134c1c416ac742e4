// Scroll-bar actions, number fields, plot texts and polygons on the
// off-screen window.
#include <gtest/gtest.h>

#include <map>
#include <tuple>
#include <string>
#include <vector>

#include "dialog_fixture.h"
#include "screen/calls.h"

namespace zix::screen {
namespace {

// Puts one bar at a time into the open dialog level. A bar takes five consecutive controls after
// its base: left arrow, left page area, thumb, right page area, right arrow. The part number given
// to hscract is the offset from that base.
class ScrollAction : public DialogTest {
protected:
    // A horizontal bar of length 200 with 16-pixel parts at (20, 40) of the
    // level: its arrows end at x 136 and start at x 297, so the thumb can
    // travel 297 - 136 - 16 - 4 = 141 pixels. Returns its control base.
    int bar(double value, double min = 0.0, double max = 10.0) {
        // hscroll advances n_, so the base must be taken before the call.
        int base = n_;
        // The thumb position is passed as a fraction of the range, so max must differ from min.
        hscroll(20, 40, 200, 16, n_, (value - min) / (max - min));
        hscract(1, min, max, value, 3, base, 16, 1.0, 3.0, 0, "", 0, 0);
        // Extends the level's control range over the new parts, which the tests that wait for a
        // click on the thumb depend on.
        dlglev.last[dlglev.level] = n_;
        return base;
    }
};

TEST_F(ScrollAction, ArrowsAndPageAreasMoveTheValueWithinItsRange) {
    struct Case {
        double start;
        int part;
        double expected;
    };
    // Arrows step by 1 and page areas by 3. The second row would overshoot and is held at the
    // ends: 0.5 - 1 gives 0, and 9.5 + 3 gives 10.
    const Case cases[] = {
        {5.0, 1, 4.0}, {5.0, 2, 2.0}, {5.0, 4, 8.0}, {5.0, 5, 6.0},
        {0.5, 1, 0.0}, {1.5, 2, 0.0}, {9.5, 4, 10.0}, {9.5, 5, 10.0},
    };
    for (const Case& c : cases) {
        const int base = bar(c.start);
        double v = c.start;
        hscract(2, 0.0, 10.0, v, c.part, base, 16, 1.0, 3.0, 0, "", 0, 0);
        EXPECT_DOUBLE_EQ(v, c.expected) << "start " << c.start << " part " << c.part;
        // Gives the five control numbers back, so that the next bar reuses them and the table does
        // not fill up.
        n_ = base;
    }
}

TEST_F(ScrollAction, MovedThumbTakesItsPlaceFromTheValue) {
    // p = trunc(fraction x 141 + 136 + 2); the thumb spans p+1 .. p+17 and
    // the page areas fill the rest of the track on either side.
    struct Case {
        double value;
        int p;
    };
    // For 7.0, 0.7 x 141 + 138 = 236.7, which is cut to 236. At 10.0 p is 279, so the thumb ends
    // at 296 and the right page area runs from 297 to 295, which means it is empty.
    for (const Case c : {Case{2.0, 166}, Case{5.0, 208}, Case{7.0, 236}, Case{10.0, 279}}) {
        // The bar starts one page step away from the wanted value, on the side that stays within
        // the range, so that the single call below has to move the thumb there.
        const int base = bar(c.value > 5.0 ? c.value - 3.0 : c.value + 3.0);
        double v = c.value > 5.0 ? c.value - 3.0 : c.value + 3.0;
        hscract(2, 0.0, 10.0, v, c.value > 5.0 ? 4 : 2, base, 16, 1.0, 3.0, 0, "", 0, 0);
        ASSERT_DOUBLE_EQ(v, c.value);
        EXPECT_EQ(ctltab.x1[base + 3], c.p + 1) << c.value;
        EXPECT_EQ(ctltab.x2[base + 3], c.p + 17) << c.value;
        EXPECT_EQ(ctltab.x1[base + 2], 137);
        EXPECT_EQ(ctltab.x2[base + 2], c.p);
        EXPECT_EQ(ctltab.x1[base + 4], c.p + 18);
        EXPECT_EQ(ctltab.x2[base + 4], 295);
        EXPECT_EQ(ctltab.y1[base + 3], 80);
        EXPECT_EQ(ctltab.y2[base + 3], 96);
        // The bevel of the thumb lies in the track.
        EXPECT_EQ(xwstate.canvas.at(c.p + 1, 88), colrole.c[2][kButtonHighLight]) << c.value;
        n_ = base;
    }
}

TEST_F(ScrollAction, ArrowAtTheEndOfTheRangeLeavesValueAndThumbAlone) {
    const int base = bar(0.0);
    // The whole canvas is compared, so a stray redraw that changes a pixel outside the thumb is
    // caught as well.
    const auto before = xwstate.canvas.pixels();
    const int thumb = ctltab.x1[base + 3];
    double v = 0.0;
    hscract(2, 0.0, 10.0, v, 1, base, 16, 1.0, 3.0, 0, "", 0, 0);
    EXPECT_EQ(v, 0.0);
    EXPECT_EQ(ctltab.x1[base + 3], thumb);
    EXPECT_EQ(xwstate.canvas.pixels(), before);
}

TEST_F(ScrollAction, ThumbThatWentToEitherEndAndBackLeavesNoTrace) {
    // Drawn fresh at 4, and moved there from 4 by way of both ends: the
    // same picture, arrows included.
    const auto clean = snapshot();
    const int base = bar(4.0);
    const auto fresh = xwstate.canvas.pixels();
    restore(clean);
    // The second bar must take the same control numbers as the first, or the two pictures would
    // not come from the same set-up; the next line checks this.
    n_ = base;
    ASSERT_EQ(bar(4.0), base);
    double v = 4.0;
    // The value goes 5, 6, 7, 8, 9, 10, then 7, 4, 1, 0, stays at 0 for two arrow clicks, and
    // returns by 3 to 4. Both ends are therefore reached, and the lower one is also pushed
    // against.
    for (int part : {5, 5, 5, 5, 5, 5, 2, 2, 2, 2, 1, 1, 4, 5})
        hscract(2, 0.0, 10.0, v, part, base, 16, 1.0, 3.0, 0, "", 0, 0);
    ASSERT_DOUBLE_EQ(v, 4.0);
    EXPECT_EQ(xwstate.canvas.pixels(), fresh);
}

TEST_F(ScrollAction, DraggedThumbSnapsToStepsFromMinAndReleases) {
    // 14.1 pixels per unit; the value starts between two steps.
    const int base = bar(2.5);
    // At 2.5 the thumb spans 174 to 190, so the press lands on its middle, 182. The same tx is
    // later passed to hscract as the point the drag is measured from.
    const int tx = (ctltab.x1[base + 3] + ctltab.x2[base + 3]) / 2, ty = 88;
    double v = 2.5;
    // The whole gesture is queued beforehand: wait returns on the press, and hscract itself takes
    // the moves and the release.
    script_->press(1, tx, ty).move(tx, ty).move(tx + 43, ty).move(tx + 500, ty).move(tx - 20, ty).release(tx - 20, ty);
    // wait returns a number relative to the level, while base counts in the whole control table,
    // hence the subtraction.
    ASSERT_EQ(wait(), base + 3 - levelBase(dlglev.level));
    EXPECT_EQ(evstate.fresh, 1);
    const int field = n_ + 1;
    // The field is added after the bar, so base + 1 to base + 5 still name the bar's parts.
    addControl(n_, 300, 200, 400, 220, 0, 0, 0, 0);
    dlglev.last[dlglev.level] = n_;
    hscract(2, 0.0, 10.0, v, 3, base, 16, 1.0, 3.0, tx, "(f10.3)", 7, field);
    // Start 2.5 -> 2 (the lower step), +43 px -> 5.55 -> 5, far right -> 10,
    // 20 px left of the press -> 2.5 - 1.42 -> 1.
    EXPECT_DOUBLE_EQ(v, 1.0);
    // The thumb must stand where the snapped value 1 puts it, not under the pointer: 0.1 x 141 +
    // 138 = 152.1, cut to 152, plus 1.
    EXPECT_EQ(ctltab.x1[base + 3], static_cast<int>(0.1 * 141 + 138) + 1);
    EXPECT_EQ(evstate.released, 1);
    EXPECT_EQ(evstate.relpend, 1);
    EXPECT_EQ(evstate.held, 0);
    EXPECT_TRUE(script_->scriptDone());
}

TEST_F(ScrollAction, DragPastTheEndStopsAtMaxWithTheThumbAgainstTheArrow) {
    const int base = bar(3.0);
    const int tx = ctltab.x1[base + 3] + 4;
    script_->press(1, tx, 88).move(tx + 400, 88).release(tx + 400, 88);
    wait();
    double v = 3.0;
    hscract(2, 0.0, 10.0, v, 3, base, 16, 0.5, 3.0, tx, "", 0, 0);
    EXPECT_DOUBLE_EQ(v, 10.0);
    // At 10 the thumb ends at 296 and the arrow starts at 297, so they touch without overlapping.
    EXPECT_EQ(ctltab.x2[base + 3], ctltab.x1[base + 5] - 1);
    // The right arrow keeps its light left edge.
    EXPECT_EQ(xwstate.canvas.at(ctltab.x1[base + 5], 88), colrole.c[2][kButtonHighLight]);
}

TEST_F(ScrollAction, ValueMovedByTheBarIsWrittenIntoItsField) {
    const int base = bar(5.0);
    addControl(n_, 300, 200, 420, 222, 0, 0, 0, 0);
    const int field = n_;
    const auto clean = snapshot();
    // Draws the expected result directly: one arrow step takes 5 to 6, so the field must look as
    // if numfield had written 6.0.
    numfield(field, "(f10.3)", 7, 10, 6.0, 0, 1);
    const auto direct = xwstate.canvas.getImage(300, 200, 420, 222).pix;
    restore(clean);
    double v = 5.0;
    hscract(2, 0.0, 10.0, v, 5, base, 16, 1.0, 3.0, 0, "(f10.3)", 7, field);
    // Only the field's rectangle is compared, because the bar itself has moved in one picture and
    // not in the other.
    EXPECT_EQ(xwstate.canvas.getImage(300, 200, 420, 222).pix, direct);
}

TEST_F(ScrollAction, VerticalBarMovesDownTheSameWay) {
    // Length 150 from y 80: the arrows end at 96 and start at 207; the thumb
    // travels 207 - 96 - 16 - 4 = 91 pixels.
    const int base = n_;
    vscroll(20, 40, 150, 16, n_, 0.0);
    double v = 0.0;
    vscract(1, 0.0, 10.0, v, 3, base, 16, 1.0, 3.0, 0);
    // v carries over from one step to the next: 0 + 3 = 3, + 1 = 4, - 3 = 1. The value 3 gives 0.3
    // x 91 + 98 = 125.3, so p is 125.
    for (const auto& [part, value, p] : {std::tuple{4, 3.0, 125}, std::tuple{5, 4.0, 134}, std::tuple{2, 1.0, 107}}) {
        vscract(2, 0.0, 10.0, v, part, base, 16, 1.0, 3.0, 0);
        EXPECT_DOUBLE_EQ(v, value);
        EXPECT_EQ(ctltab.y1[base + 3], p + 1) << value;
        EXPECT_EQ(ctltab.y2[base + 2], p) << value;
        EXPECT_EQ(ctltab.x1[base + 3], 120);
    }
}

TEST_F(ScrollAction, PartsBeyondTheControlTableFailTheScreen) {
    double v = 1.0;
    // With this base the thumb would already be control kMaxControls + 1, and part 5 lies two
    // further on.
    EXPECT_THROW(hscract(2, 0.0, 10.0, v, 5, kMaxControls - 2, 16, 1.0, 3.0, 0, "", 0, 0), ScreenFailure);
    EXPECT_THROW(numfield(kMaxControls + 1, "(i5)", 4, 5, 0.0, 3, 0), ScreenFailure);
}

// Compares drawing calls with hand-written pictures or with the same result built from simpler
// calls. Both corners given to rows are inclusive, so x 303 to 313 makes strings of 11 characters.
class DrawingWrappers : public DialogTest {
protected:
    // The rectangle as rows of characters: '.' for `back`, '#' for `ink`,
    // '?' for anything else.
    static std::vector<std::string> rows(int x1, int y1, int x2, int y2, int back, int ink) {
        std::vector<std::string> out;
        for (int y = y1; y <= y2; ++y) {
            std::string r;
            for (int x = x1; x <= x2; ++x) {
                int c = xwstate.canvas.at(x, y);
                r += c == ink ? '#' : c == back ? '.' : '?';
            }
            out.push_back(r);
        }
        return out;
    }
};

TEST_F(DrawingWrappers, PolygonOfThePointBufferOutlinedOrFilled) {
    fillrect(300, 100, 320, 120, 0, 0);
    const int pts[4][2] = {{304, 104}, {312, 104}, {312, 108}, {308, 112}};
    for (int i = 0; i < 4; ++i) {
        // polygon takes its points from the shared xwpts buffer, so they must be stored before the
        // call. The first point is not repeated at the end; the golden picture shows the closing
        // edge from (308, 112) back to (304, 104).
        xwpts.x[i] = pts[i][0];
        xwpts.y[i] = pts[i][1];
    }
    polygon(4, 12, 0);
    const auto drawn = rows(303, 103, 313, 113, 0, 12);
    const std::vector<std::string> golden = {
        "...........",
        ".#########.",
        ".#.......#.",
        "..#......#.",
        "..#......#.",
        "...#.....#.",
        "...#....#..",
        "....#..#...",
        "....#.#....",
        ".....#.....",
        "...........",
    };
    EXPECT_EQ(drawn, golden);
    polygon(4, 12, 1);
    // Column 310 is blank in these rows of the outline, so colour 12 here can only come from the
    // fill.
    for (int y = 105; y <= 107; ++y) EXPECT_EQ(xwstate.canvas.at(310, y), 12) << y;
}

TEST_F(DrawingWrappers, PlotTextStandsTwoPixelsRightOfThePlotOrigin) {
    const auto clean = snapshot();
    drawText(90, 100, 200, "ABC", 14, 0);
    const auto direct = xwstate.canvas.pixels();
    struct Case {
        double porgx;
        int x;
    };
    // Each pair leads to x 100: 88 + 2 + 10, the same with the fraction of 88.7 dropped, and 0 + 2
    // + 98.
    for (const Case c : {Case{88.0, 10}, Case{88.7, 10}, Case{0.0, 98}}) {
        restore(clean);
        grfgeom.porgx = c.porgx;
        // The text has 6 characters but the count of 3 limits what is drawn to "ABC".
        plottext("ABCDEF", 6, 3, c.x, 200, 14);
        EXPECT_EQ(xwstate.canvas.pixels(), direct) << c.porgx;
    }
    restore(clean);
    // A count of zero must leave the canvas untouched.
    plottext("ABCDEF", 6, 0, 10, 200, 14);
    EXPECT_EQ(xwstate.canvas.pixels(), clean.pix);
}

TEST_F(DrawingWrappers, NumberFieldClearsItsBoxAndWritesTheFormattedValue) {
    int n = 0;
    addControl(n, 300, 100, 420, 124, 0, 0, 0, 0);
    struct Case {
        const char* format;
        int count;
        double real;
        int integer;
        int kind;
        const char* shown;
    };
    // kind selects the number: 1 takes the real and 0 the integer, and the unused one differs so
    // that a mix-up shows. The count limits the characters: 4 leaves only the leading blanks of "
    // 12.500", while 10 is harmless for the three of "0.5".
    const Case cases[] = {
        {"(f10.3)", 10, 12.5, 0, 1, "    12.500"},
        {"(f6.0)", 6, 42.0, 7, 1, "   42."},
        {"(i5)", 5, 99.0, 42, 0, "   42"},
        {"(f10.3)", 4, 12.5, 0, 1, "    "},
        {"(f3.1)", 10, 0.5, 0, 1, "0.5"},
    };
    const auto clean = snapshot();
    for (const Case& c : cases) {
        restore(clean);
        fillrect(302, 102, 418, 122, 3, 3);  // an old value under the new one
        const int back = colrole.c[2][kBodyBack];
        // The expected picture clears everything up to one pixel inside the control's edges, then
        // writes the text 5 pixels right of and 3 below its corner.
        fillrect(301, 101, 419, 123, back, back);
        drawText(90, 305, 103, c.shown, colrole.c[2][kBodyFore], 0);
        const auto expected = xwstate.canvas.pixels();
        restore(clean);
        // numfield must start from the same old value as the expected picture, otherwise a missing
        // clear would go unnoticed.
        fillrect(302, 102, 418, 122, 3, 3);
        numfield(n, c.format, static_cast<int>(std::string(c.format).size()), c.count, c.real, c.integer, c.kind);
        EXPECT_EQ(xwstate.canvas.pixels(), expected) << c.format << " " << c.shown;
    }
}


TEST_F(DrawingWrappers, FilledRectanglePutsItsCornersInOrder) {
    const auto clean = snapshot();
    fillrect(300, 100, 340, 130, 5, 6);
    const auto ordered = xwstate.canvas.pixels();
    for (const auto& [x1, y1, x2, y2] : {std::tuple{340, 100, 300, 130}, std::tuple{300, 130, 340, 100},
                                         std::tuple{340, 130, 300, 100}}) {
        restore(clean);
        fillrect(x1, y1, x2, y2, 5, 6);
        EXPECT_EQ(xwstate.canvas.pixels(), ordered) << x1 << "," << y1 << " " << x2 << "," << y2;
    }
    // No width or no height: nothing at all. A negative fill: the outline only.
    restore(clean);
    // The start and end x are equal here, and the y values in the next call.
    fillrect(300, 100, 300, 130, 5, 6);
    fillrect(300, 100, 340, 100, 5, 6);
    EXPECT_EQ(xwstate.canvas.pixels(), clean.pix);
    fillrect(300, 100, 340, 130, 5, -1);
    EXPECT_EQ(xwstate.canvas.at(300, 115), 5);
    // pix is stored row by row, so the pixel at (320, 115) has index 115 x width + 320. It must
    // still hold what was there before.
    EXPECT_EQ(xwstate.canvas.at(320, 115), clean.pix[static_cast<size_t>(115 * clean.w + 320)]);
}

TEST_F(DrawingWrappers, DefaultButtonBevel) {
    // A default button (mode 2) of 12 by 8 pixels: two black frames outside
    // it ('K'), its face ('f'), the light band of the bevel top and left
    // ('L') and the dark band bottom and right ('d'), which ends the top
    // edge and starts the left one.
    fillrect(296, 96, 319, 115, 9, 9);
    bevel(300, 100, 311, 107, 2, 2, 0);
    std::vector<std::string> drawn;
    // The picture can only be read if these colours differ: a map keeps the first of two equal
    // keys, and the later letter would be lost.
    const std::map<int, char> legend = {{9, ' '},
                                        {0, 'K'},
                                        {colrole.c[2][kButtonFace], 'f'},
                                        {colrole.c[2][kButtonShadow], 'd'},
                                        {colrole.c[2][kButtonHighLight], 'L'}};
    // The area reaches one pixel beyond the black frames on every side, so drawing outside them
    // would break the blank border.
    for (int y = 97; y <= 110; ++y) {
        std::string r;
        for (int x = 297; x <= 314; ++x) {
            auto it = legend.find(xwstate.canvas.at(x, y));
            r += it == legend.end() ? '?' : it->second;
        }
        drawn.push_back(r);
    }
    // The two bands are two pixels wide and meet on a diagonal: the top face row has 11 light
    // pixels and 1 dark, the next 10 and 2, while the last but one has 1 light and 11 dark.
    const std::vector<std::string> golden = {
        "                  ",
        " KKKKKKKKKKKKKKKK ",
        " KKKKKKKKKKKKKKKK ",
        " KKLLLLLLLLLLLdKK ",
        " KKLLLLLLLLLLddKK ",
        " KKLLffffffffddKK ",
        " KKLLffffffffddKK ",
        " KKLLffffffffddKK ",
        " KKLLffffffffddKK ",
        " KKLdddddddddddKK ",
        " KKddddddddddddKK ",
        " KKKKKKKKKKKKKKKK ",
        " KKKKKKKKKKKKKKKK ",
        "                  ",
    };
    EXPECT_EQ(drawn, golden);
}

}  // namespace
}  // namespace zix::screen
