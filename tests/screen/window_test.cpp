// Opening and laying out the window, the operations of the drawing
// routine, the status line and the display palette.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "control/stop.h"
#include "screen_fixture.h"

using zix::control::fnames;
using zix::control::jobq;
using zix::control::RunStop;
using zix::platform::readBmp8;
using zix::platform::ScriptDisplay;

namespace zix::screen {
namespace {

using Window = ScreenTest;

TEST_F(Window, OpeningLaysOutWindowAndPlanBox) {
    struct Case {
        int w, h;
        int lineh, foot, titleh1;
        int bottom, stepx;
    };
    // 460 pixels is 2 above the 458-pixel minimum for 20-pixel lines; 400 is below it.
    const Case cases[] = {{720, 460, 20, 26, 0, 344, 32}, {720, 400, 18, 24, -2, 286, 32}};
    for (const auto& k : cases) {
        clearWindowLayer();
        ScriptDisplay& d = openWindow(k.w, k.h);
        EXPECT_EQ(grfgeom.open, 1);
        EXPECT_EQ(grfgeom.width, k.w);
        EXPECT_EQ(grfgeom.height, k.h);
        EXPECT_EQ(ctltab.lineh, k.lineh) << k.h;
        EXPECT_EQ(dlglev.foot, k.foot) << k.h;
        EXPECT_EQ(dlglev.titleh[1], k.titleh1) << k.h;
        EXPECT_EQ(planbox.bottom, k.h - k.foot - 90);
        EXPECT_EQ(planbox.bottom, k.bottom);
        EXPECT_EQ(planbox.stepx, k.stepx);
        EXPECT_EQ(planbox.cx, k.w / 2);
        EXPECT_EQ(planbox.linestep, static_cast<int>(1.4 * fontmet.charh));
        EXPECT_EQ(grfgeom.statw, k.w - 4);
        EXPECT_EQ(dlglev.ix1[1], 88);
        EXPECT_EQ(dlglev.iy2[1], k.h - k.foot);
        EXPECT_EQ(d.trace().front(), "open " + std::to_string(k.w) + "x" + std::to_string(k.h));
        EXPECT_EQ(d.trace().back(), "cursor wait");
        EXPECT_EQ(xwstate.canvas.width(), k.w);
    }
    // the main font falls back to Arial 15 by 6 when the font lines name none
    EXPECT_EQ(xwstate.mainface, "Arial");
    EXPECT_EQ(fontmet.charh, 15);
}

// The run line names the structure, whatever dots the directories carry,
// with a blank between the name and the time.
TEST_F(Window, RunLineNamesTheStructureOfAPathWithDots) {
    const char* bins[] = {"t1.bin", "../runs/v1.2/t1.bin", "/data/x.y/t1.bin"};
    for (const char* b : bins) {
        clearWindowLayer();
        openWindow(720, 460);
        fnames.bin = b;
        grftitle();
        EXPECT_EQ(jobq.result[0].rfind(" ZIX97 runs on: t1 At ", 0), 0u) << b << ": " << jobq.result[0];
    }
}

TEST_F(Window, WindowLargerThanScreenIsCutToIt) {
    // 800 wide: usable height = 600 - 800/40 - 18 = 562
    openWindow(1000, 700, 800, 600);
    EXPECT_EQ(grfgeom.scrw, 800);
    EXPECT_EQ(grfgeom.scrh, 562);
    EXPECT_EQ(grfgeom.width, 800);
    EXPECT_EQ(grfgeom.height, 562);
    EXPECT_EQ(xwstate.canvas.width(), 800);
    EXPECT_EQ(xwstate.canvas.height(), 562);
}

TEST_F(Window, ReopeningResizesWithoutRepeatingTheFirstOpening) {
    ScriptDisplay& d = openWindow();
    palette.disp[1][1] = rgbpak(1, 2, 3);  // the palette file is not read again
    grfgeom.width = 900;
    grfgeom.height = 2000;  // beyond the usable height: cut to it
    grfopen();
    EXPECT_EQ(d.openCount(), 3);  // the cut size is configured once more
    EXPECT_EQ(grfgeom.width, 900);
    EXPECT_EQ(grfgeom.height, grfgeom.scrh);
    EXPECT_EQ(grfgeom.scrh, 1024 - 1280 / 40 - 5);
    EXPECT_EQ(xwstate.canvas.width(), 900);
    EXPECT_EQ(palette.disp[1][1], rgbpak(1, 2, 3));
    EXPECT_EQ(std::count_if(d.trace().begin(), d.trace().end(),
                            [](const std::string& t) { return t.rfind("title ", 0) == 0; }),
              1);
    EXPECT_EQ(planbox.cx, 450);
}

TEST_F(Window, BatchRunDrawsNothingAndNeverWaits) {
    grfgeom.wmode = 0;
    grfopen();
    EXPECT_EQ(grfgeom.open, 0);
    busycur(1);
    statline();
    int x = 0, y = 0, k = -5;
    evwait(x, y, k);  // returns at once
    EXPECT_EQ(k, 0);
    int ans = 0;
    msgbox("WARNING !", 80, "text", 4, 24, ans);
    EXPECT_EQ(ans, 2);  // style 24: YES/NO with NO as default
    int op = 9;
    int xs[1] = {10}, ys[1] = {10};
    xwin(xs, ys, 4, op, "text", 4, 14, 0);
    EXPECT_EQ(xwstate.canvas.width(), 0);
}

TEST_F(Window, NoDisplayMakesTheRunABatchRun) {
    // no display installed and none to be had in a test process
    grfgeom.wmode = 1;
    grfopen();
    EXPECT_EQ(grfgeom.wmode, 0);
    EXPECT_EQ(grfgeom.open, 0);
}

TEST_F(Window, DisplayThatGivesNoWindowMakesTheRunABatchRun) {
    auto d = std::make_unique<ScriptDisplay>();
    d->refuseOpen();
    setWindowDisplay(std::move(d));
    grfgeom.wmode = 1;
    grfopen();
    EXPECT_EQ(grfgeom.wmode, 0);
    EXPECT_EQ(grfgeom.open, 0);
    int x = 0, y = 0, k = -5;
    evwait(x, y, k);  // nothing waits
    EXPECT_EQ(k, 0);
}

TEST_F(Window, PaletteShadesAndTintsOfPureRed) {
    int load[256] = {};
    load[0] = rgbpak(63, 0, 0);
    palbld(load);
    const int shades[5] = {27, 34, 40, 44, 48};
    for (int s = 0; s < 5; ++s) {
        int r, g, b;
        rgbunp(palette.load[16 * (s + 1)], r, g, b);
        EXPECT_EQ(r, shades[s]) << s;
        EXPECT_EQ(g + b, 0);
    }
    const int tints[7] = {6, 12, 18, 25, 31, 37, 44};
    for (int t = 0; t < 7; ++t) {
        int r, g, b;
        rgbunp(palette.load[96 + 16 * t], r, g, b);
        EXPECT_EQ(r, 63);
        EXPECT_EQ(g, tints[t]) << t;
        EXPECT_EQ(b, tints[t]) << t;
    }
    EXPECT_EQ(palette.load[208], rgbpak(63, 63, 63));
    EXPECT_EQ(palette.load[224], 0);  // entries 225..256 keep what the caller gave
    EXPECT_EQ(xwstate.canvas.palette[16], static_cast<uint32_t>(rgbpak(27, 0, 0)));
}

class Ops : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        openWindow();
        clear();
    }
    void clear() {
        int x[2] = {}, y[2] = {};
        int op = 6;
        xwin(x, y, 2, op, "", 0, 0, 0);
    }
    int op(int code, std::initializer_list<int> pts, int count, int c1, int c2, std::string_view text = "") {
        int x[kMaxPoints] = {}, y[kMaxPoints] = {};
        int i = 0;
        for (auto it = pts.begin(); it != pts.end() && i < kMaxPoints; ++i) {
            x[i] = *it++;
            y[i] = it != pts.end() ? *it++ : 0;
        }
        int o = code;
        xwin(x, y, count, o, text, static_cast<int>(text.size()), c1, c2);
        last_ = x[0];
        return o;
    }
    int px(int x, int y) { return xwstate.canvas.at(x, y); }
    int count(int colour) {
        return static_cast<int>(std::count(xwstate.canvas.pixels().begin(), xwstate.canvas.pixels().end(), colour));
    }
    int last_ = 0;
};

TEST_F(Ops, ShapesFollowTheirColoursAndSpill) {
    spill.flag = 0;
    op(2, {100, 50, 200, 60}, 0, 3, 0);
    EXPECT_EQ(px(100, 50), 3);
    EXPECT_EQ(px(200, 60), 3);
    EXPECT_EQ(spill.flag, 0);
    op(2, {88, 100, 300, 100}, 0, 3, 0);  // on the plot origin x
    EXPECT_EQ(spill.flag, 1);

    clear();
    op(17, {100, 100, 110, 110}, 0, 4, -1);  // negative inside: outline only
    EXPECT_EQ(px(100, 100), 4);
    EXPECT_EQ(px(105, 105), 0);
    EXPECT_EQ(count(4), 40);
    op(17, {100, 100, 110, 110}, 0, 4, 5);
    EXPECT_EQ(px(105, 105), 5);
    EXPECT_EQ(px(110, 105), 4);

    clear();
    op(11, {200, 200}, 20, 6, 6);  // equal colours: no separate outline
    EXPECT_EQ(px(210, 210), 6);
    EXPECT_EQ(px(200, 210), 6);  // the box edge is the circle's edge
    int filled = count(6);
    op(11, {200, 200}, 20, 7, 6);
    EXPECT_EQ(count(6) + count(7), filled);
    EXPECT_GT(count(7), 0);

    clear();
    op(14, {300, 300, 340, 300, 320, 330}, 3, 8, 9);
    EXPECT_EQ(px(320, 310), 9);
    EXPECT_EQ(px(300, 300), 8);
    op(29, {10, 10, 20, 10, 20, 20}, 3, 2, 0);  // open polyline: no closing edge
    EXPECT_EQ(px(15, 10), 2);
    EXPECT_EQ(px(15, 15), 0);
}

TEST_F(Ops, ClipAndOversizedCoordinatesAreSafe) {
    op(8, {100, 100, 200, 200}, 0, 0, 0);
    op(17, {0, 0, 719, 459}, 0, 3, 3);
    EXPECT_EQ(px(99, 150), 0);
    EXPECT_EQ(px(100, 100), 3);
    EXPECT_EQ(px(200, 200), 3);
    EXPECT_EQ(px(201, 150), 0);
    op(8, {0, 0, 720, 460}, 0, 0, 0);
    // beyond 16 bits the values are held at the ends of the range, not wrapped
    op(2, {70000, 10, -70000, 10}, 0, 5, 0);
    EXPECT_EQ(px(0, 10), 5);
    EXPECT_EQ(px(719, 10), 5);
    // more than 100 points are not read
    op(13, {10, 10, 20, 20}, 5000, 5, 5);
}

TEST_F(Ops, ImageBuffersPutBackThePictureExactly) {
    for (int i = 0; i < 40; ++i) op(2, {i * 7, 0, 719 - i * 5, 459}, 0, i % 16, 0);
    const auto before = xwstate.canvas.pixels();
    op(19, {50, 60, 300, 200}, 1, 0, 0);   // save in buffer 1
    op(17, {0, 0, 719, 459}, 0, 1, 2);      // paint over everything
    op(19, {50, 60}, 0, 0, 0);             // put back
    op(17, {0, 0, 49, 459}, 0, 0, 0);
    for (int y = 60; y <= 200; ++y)
        for (int x = 50; x <= 300; ++x)
            ASSERT_EQ(px(x, y), before[static_cast<size_t>(y) * 720 + x]) << x << "," << y;
    // op 28 puts back only a buffer it holds; op 21 frees its buffer after the put
    op(17, {0, 0, 719, 459}, 0, 1, 2);
    op(28, {0, 0}, 0, 0, 0);
    EXPECT_EQ(count(2) + count(1), 720 * 460);
    op(21, {0, 0, 10, 10}, 1, 0, 0);
    op(21, {100, 100}, 0, 0, 0);
    EXPECT_FALSE(xwstate.image[3].has_value());
}

TEST_F(Ops, TextOperations) {
    // op 30: pixel width of the text in the current font
    op(30, {0, 0}, 17, 0, 0, "Click to finish !");
    EXPECT_EQ(last_, xwstate.fonts.textWidth("Click to finish !"));
    EXPECT_GT(last_, 60);
    op(30, {5, 0}, 0, 0, 0, "abc");
    EXPECT_EQ(last_, 0);
    // op 9 writes on a background box shifted right by a quarter of the side panel
    op(9, {100, 100}, 4, 14, 3, "Text");
    EXPECT_EQ(px(100 + 22, 100), 3);
    EXPECT_EQ(px(100 + 22 + 8 * 4, 100 + grfgeom.linestep - 5), 3);
    EXPECT_EQ(px(100 + 21, 100), 0);
    EXPECT_GT(count(14), 10);
    int before = count(14);
    op(9, {200, 200}, 0, 14, 3, "xx");  // count 0 draws no text
    EXPECT_EQ(count(14), before);
    // a callout gets the filled arrow in the colour recorded by op 12
    clear();
    op(12, {0, 0}, 0, 12, 0);
    op(9, {-200, 100}, 4, 14, 0, "Call");
    int x = 200 + 22;
    EXPECT_EQ(px(x - 20, 108), 12);  // inside the arrow's shaft
    EXPECT_EQ(px(x - 8, 108), 12);   // its tip
    // op 16 two-character items; op 31 becomes 15 in the caller's variable
    op(16, {0, 0}, 3, 0, 0, "Ab Cd Ef ");
    EXPECT_EQ(chr2tab.count, 3);
    EXPECT_EQ(chr2tab.item[2], "Ef");
    op(16, {0, 0}, 0, 0, 0, "");
    EXPECT_EQ(chr2tab.count, 0);
    EXPECT_EQ(op(31, {0, 0}, 4, 0, 7, "Foot"), 15);
    // op 44 presets
    op(44, {0, 0}, 2, 0, 0);
    EXPECT_EQ(last_, 8);
    EXPECT_EQ(fontmet.charw, 8);
    op(44, {0, 0}, 1, 0, 0);
    EXPECT_EQ(fontmet.charh, 17);
}

TEST_F(Ops, StatusLineShowsTheEndOfALongText) {
    std::string longText(200, 'x');
    longText += "THE END";
    int o = op(15, {0, 0}, static_cast<int>(longText.size()), 0, 7, longText);
    EXPECT_EQ(o, 15);
    // the strip lies at the foot; its text ends where the status width allows
    int y1 = grfgeom.height - dlglev.foot + 2;
    EXPECT_EQ(px(2, y1), colrole.c[1][kShadow]);
    EXPECT_EQ(px(10, y1 + 2), 7);
    std::string shown = longText;
    while (xwstate.fonts.textWidth(shown) > grfgeom.statw - 6) shown.erase(0, 1);
    EXPECT_EQ(shown.substr(shown.size() - 7), "THE END");
    EXPECT_LT(shown.size(), longText.size());
    EXPECT_EQ(script_->trace().back(), "status " + longText);
}

TEST_F(Ops, CrosshairLeavesNoTrace) {
    for (int i = 0; i < 40; ++i) op(2, {100 + i * 15, 0, 719 - i * 9, 433}, 0, 1 + i % 15, 0);
    const auto before = xwstate.canvas.pixels();
    xhstate.sw = 1;
    xhstate.mode = 1;
    const int line = colrole.c[1][kButtonShadow];
    for (auto [x, y] : {std::pair{200, 100}, {210, 100}, {400, 300}, {401, 301}}) {
        xhstate.px = x;
        xhstate.py = y;
        int kind = 1;
        xhair(kind);
        EXPECT_EQ(kind, 0);
        EXPECT_EQ(xhstate.mode, -1);
        EXPECT_EQ(px(x, 50), line);
        EXPECT_EQ(px(600, y), line);
    }
    xhoff();
    EXPECT_EQ(xwstate.canvas.pixels(), before);
}

TEST_F(Ops, CursorTitleAndBeepReachTheDisplay) {
    op(80, {0, 0}, 2, 0, 0);
    op(81, {0, 0}, 9, 0, 0, "New title");
    int x[1] = {440}, y[1] = {100};
    int o = 3;
    xwin(x, y, 0, o, "", 0, 0, 0);
    auto& t = script_->trace();
    EXPECT_NE(std::find(t.begin(), t.end(), "cursor arrow"), t.end());
    EXPECT_NE(std::find(t.begin(), t.end(), "title New title"), t.end());
    EXPECT_EQ(t.back(), "beep 440 100");
    // busycur changes the cursor only when the state changes
    size_t n = t.size();
    busycur(1);
    EXPECT_EQ(t.size(), n);  // already busy after grfopen
    busycur(0);
    busycur(0);
    EXPECT_EQ(t.size(), n + 1);
}

TEST_F(Ops, UnknownOperationStopsTheRun) {
    ::testing::internal::CaptureStdout();
    try {
        op(4, {0, 0}, 0, 0, 0);
        FAIL() << "no stop";
    } catch (const RunStop& s) {
        EXPECT_EQ(s.text, "xwin");
        EXPECT_NE(s.status, 0);
    }
    EXPECT_NE(::testing::internal::GetCapturedStdout().find(" Xwin ind="), std::string::npos);
}

TEST_F(Ops, DeletesOnlyBareFileNamesOfTheWorkingDirectory) {
    auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    std::filesystem::create_directory("sub");
    for (const char* f : {"a.tmp", "b.tmp", "keep.dat", "sub/c.tmp", ".hidden.tmp", "x.bin"})
        std::ofstream(f) << "x";
    struct Case {
        const char* pattern;
        std::vector<const char*> gone;
    };
    const Case cases[] = {
        {"sub/c.tmp", {}},         // a path: refused
        {"../x.bin", {}},          // a path: refused
        {"*", {}},                 // wildcard without an extension
        {"x.*", {}},               // wildcard in the extension
        {"*.tmp", {"a.tmp", "b.tmp"}},
        {"keep.dat", {"keep.dat"}},
    };
    for (const auto& k : cases) {
        op(18, {0, 0}, static_cast<int>(std::strlen(k.pattern)), 0, 0, k.pattern);
        for (const char* g : k.gone) EXPECT_FALSE(std::filesystem::exists(g)) << k.pattern << " " << g;
    }
    EXPECT_TRUE(std::filesystem::exists("sub/c.tmp"));
    EXPECT_TRUE(std::filesystem::exists(".hidden.tmp"));
    EXPECT_TRUE(std::filesystem::exists("x.bin"));
    std::filesystem::current_path(cwd);
}

TEST_F(Ops, PictureSavedAsBmpEqualsTheCanvas) {
    op(17, {10, 10, 100, 60}, 0, 10, 14);
    std::string name = (dir_ / "t1.bmp").string();
    savbmp(name, static_cast<int>(name.size()), 0, 0, 719, 459);
    int w, h;
    std::vector<uint8_t> pix;
    std::vector<uint32_t> pal;
    ASSERT_TRUE(readBmp8(name, w, h, pix, pal));
    EXPECT_EQ(w, 720);
    EXPECT_EQ(h, 460);
    EXPECT_EQ(pix, xwstate.canvas.pixels());
    EXPECT_EQ(script_->trace().back(), "bmp " + name);
}

}  // namespace
}  // namespace zix::screen
