// Widgets of the dialogs on the off-screen window: what each registers,
// how the scroll bars lay out their parts, and clicks by caption.
#include <gtest/gtest.h>

#include "dialog_fixture.h"

namespace zix::screen {
namespace {

using Widgets = DialogTest;

TEST_F(Widgets, ArrowButtonUsesTheNumberItIsGivenAndRepeats) {
    const int before = n_;
    arrowbtn(200, 100, 220, 120, 2, n_ + 1);
    EXPECT_EQ(n_, before);
    const int a = n_ + 1;
    EXPECT_EQ(ctltab.active[a], 1);
    EXPECT_EQ(ctltab.pressed[a], 1);
    EXPECT_EQ(ctltab.repeat[a], 1);
    EXPECT_EQ(ctltab.tabstop[a], 0);
    n_ = a;
    script_->press(1, 210, 110);
    EXPECT_EQ(wait(), 2);
    EXPECT_EQ(wait(), 2);  // held: reported again
}

TEST_F(Widgets, ScrollBarsLayTheirFivePartsEndToEnd) {
    // The thumb starts one pixel after p = trunc(fraction x travel + end of
    // the first arrow + 2); both bars end their first arrow at 136 (x) or 96
    // (y) and travel 141 pixels, so p = trunc(141 f + 138) or trunc(141 f + 98).
    struct Case {
        bool vertical;
        double fraction;
        int p;
    };
    for (const Case c : {Case{false, 0.0, 138}, Case{false, 1.0, 279}, Case{false, 0.25, 173}, Case{false, 0.63, 226},
                         Case{true, 0.0, 98}, Case{true, 0.5, 168}, Case{true, 0.3, 140}, Case{true, 0.63, 186}}) {
        int n = n_;
        const int length = 200, size = 16;
        if (c.vertical)
            vscroll(20, 40, length, size, n, c.fraction);
        else
            hscroll(20, 40, length, size, n, c.fraction);
        ASSERT_EQ(n, n_ + 5);
        const int* lo = c.vertical ? ctltab.y1 : ctltab.x1;
        const int* hi = c.vertical ? ctltab.y2 : ctltab.x2;
        const int* across = c.vertical ? ctltab.x1 : ctltab.y1;
        EXPECT_EQ(lo[n_ + 1], (c.vertical ? 40 + 40 : 100 + 20));
        for (int i = 1; i <= 5; ++i) {
            // A page area may be empty when the thumb is at its end of the track.
            EXPECT_LE(lo[n_ + i], hi[n_ + i] + (i % 2 == 0 ? 2 : 0)) << i;
            EXPECT_EQ(across[n_ + i], (c.vertical ? 100 + 20 : 40 + 40)) << i;
            if (i > 1) {
                EXPECT_GT(lo[n_ + i], hi[n_ + i - 1] - 1) << "part " << i << " overlaps the one before";
            }
        }
        EXPECT_EQ(ctltab.active[n_ + 3], -1);  // the thumb is dragged
        EXPECT_EQ(ctltab.repeat[n_ + 2], 1);
        EXPECT_EQ(ctltab.repeat[n_ + 4], 1);
        EXPECT_EQ(hi[n_ + 5] - lo[n_ + 1], length - 2 * ctltab.lineh + 2 * size + 1);
        if (c.fraction == 0.0) EXPECT_EQ(lo[n_ + 3], hi[n_ + 1] + 3);
        if (c.fraction == 1.0) EXPECT_EQ(hi[n_ + 3], lo[n_ + 5] - 1);
        EXPECT_EQ(hi[n_ + 1], c.vertical ? 96 : 136);
        EXPECT_EQ(lo[n_ + 3], c.p + 1) << c.fraction;
        EXPECT_EQ(hi[n_ + 3], c.p + size + 1) << c.fraction;
        EXPECT_EQ(hi[n_ + 2], c.p) << c.fraction;
        EXPECT_EQ(lo[n_ + 4], c.p + size + 2) << c.fraction;
    }
}

TEST_F(Widgets, SpinBoxOptionGroupAndCheckBoxAnswerClicks) {
    spinbox(130, 80, n_);
    const int spin = n_ - 2;  // its up arrow, relative to the level below
    EXPECT_EQ(ctltab.active[n_], 0);  // the value box
    chkbox(400, 300, "  Keep it", 9, 9, 1, n_);
    const int check = n_;
    radgrp(20, 130, 180, 480, 260, 2, {"Alpha", "Beta", "Gamma"}, 10, n_, 1, 2);
    // Two columns: Beta beside Alpha, Gamma on the next row.
    EXPECT_EQ(ctltab.y1[n_ - 1], ctltab.y1[n_ - 2]);
    EXPECT_GT(ctltab.x1[n_ - 1], ctltab.x1[n_ - 2]);
    EXPECT_GT(ctltab.y1[n_], ctltab.y1[n_ - 1]);
    EXPECT_EQ(ctltab.x1[n_], ctltab.x1[n_ - 2]);
    const int base = levelBase(dlglev.level);
    // The check box answers a click on its caption, left of the box.
    script_->clickControl("Gamma").click(400 - ctltab.lineh - 5, 305).click(140, 90);
    EXPECT_EQ(wait(), n_ - base);
    EXPECT_EQ(wait(), check - base);
    EXPECT_EQ(wait(), spin - base);
}

TEST_F(Widgets, ClearedCheckMarkLeavesAnEmptyBox) {
    // The reference is the bare sunken box, drawn without the check box's
    // own erasure: an unchecked box and an erased cross must both equal it.
    const int lh = ctltab.lineh;
    const auto clean = xwstate.canvas.getImage(0, 0, grfgeom.width - 1, grfgeom.height - 1);
    sunkbox(300, 200, 300 + lh - 1, 200 + lh - 1, 1, 1);
    const auto bare = xwstate.canvas.pixels();
    xwstate.canvas.putImage(clean, 0, 0);
    chkbox(300, 200, "", 0, 0, 0, n_);
    EXPECT_EQ(xwstate.canvas.pixels(), bare);
    chkmark(300, 200, lh, 1);
    // The cross: two diagonals of three parallel lines in "Shadow", inset 3
    // pixels in the sunken box ('#'), on the box's face ('.'); 'H' and 'S'
    // its light and dark edges.
    std::vector<std::string> drawn;
    for (int y = 200; y < 200 + lh; ++y) {
        std::string r;
        for (int x = 300; x < 300 + lh; ++x) {
            const int c = xwstate.canvas.at(x, y);
            r += c == colrole.c[2][kShadow] ? (x == 300 || y == 200 ? 'S' : '#')
                 : c == colrole.c[2][kBodyBack] ? '.'
                 : c == colrole.c[2][kHighLight] ? 'H'
                                                 : '?';
        }
        drawn.push_back(r);
    }
    const std::vector<std::string> golden = {
        "SSSSSSSSSSSSSSSSSSSS",
        "S..................H",
        "S..................H",
        "S.###..........###.H",
        "S..###........###..H",
        "S...###......###...H",
        "S....###....###....H",
        "S.....###..###.....H",
        "S......######......H",
        "S.......####.......H",
        "S.......####.......H",
        "S......######......H",
        "S.....###..###.....H",
        "S....###....###....H",
        "S...###......###...H",
        "S..###........###..H",
        "S.###..........###.H",
        "S..................H",
        "S..................H",
        "SHHHHHHHHHHHHHHHHHHH",
    };
    EXPECT_EQ(drawn, golden);
    chkmark(300, 200, lh, 0);
    EXPECT_EQ(xwstate.canvas.pixels(), bare);
}

TEST_F(Widgets, ScrollBarPastTheControlTableFailsTheScreen) {
    level_.reset();
    bool shown = runScreen([] {
        DialogLevel l(100, 40, 600, 400);
        int n = kMaxControls - 3;
        hscroll(20, 40, 200, 16, n, 0.5);
    });
    EXPECT_FALSE(shown);
    EXPECT_EQ(dlglev.level, 1);
}

}  // namespace
}  // namespace zix::screen
