// Private to screen/: the state of the drawing routine and the window.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/canvas.h"
#include "platform/display.h"
#include "platform/fonts.h"
#include "screen/window.h"
#include "screen/xwin.h"

namespace zix::screen {

struct XwState {
    std::unique_ptr<platform::Display> display;  // null until a window is asked for
    bool displayTried = false;         // makeSdlDisplay already tried
    platform::Canvas canvas;                     // the window's picture
    std::mutex lock;                   // held while drawing into the canvas
    int cursor = 0;                    // current cursor: 0 arrow, 1 wait
    int procInstalled = 0;             // window procedure installed (first opening)
    std::string title;                 // window configuration title
    platform::FontSystem fonts;
    // Installed-font table (sorted face names, at most 200).
    std::vector<std::string> faces;
    int faceUse = 0, faceDef = 0;      // 1-based indices, 0 = not found
    int defh = 15, defw = 6;
    // Font lines: main font and second font.
    int mainh = 0, mainw = 0;
    std::string mainface;
    int sech = 0, secw = 0;
    std::string secface;
    // Image buffers 1..10 (ops 19..28).
    std::optional<platform::Canvas::Image> image[11];
    int arrowColour = 0;               // colour of the callout arrow (op 12)
    int textColour = 0;
};
extern XwState xwstate;

// Palette index of a colour role in the current window kind.
inline int role(int r) { return colrole.c[dlglev.curkind >= 1 && dlglev.curkind <= 4 ? dlglev.curkind : 1][r]; }

// One xwin call with two points.
inline void xwinWithTwoPoints(int op, int x1, int y1, int x2, int y2, int c1, int c2, int count = 0) {
    int x[2] = {x1, x2}, y[2] = {y1, y2};
    xwin(x, y, count, op, "", 0, c1, c2);
}

// A text drawn by a text operation (op 90 and its kin) at (x, y).
inline void drawText(int op, int x, int y, const std::string& t, int c1, int c2) {
    int xs[1] = {x}, ys[1] = {y};
    xwin(xs, ys, static_cast<int>(t.size()), op, t, static_cast<int>(t.size()), c1, c2);
}
// Pixel width of a text in the current font (op 30).
inline int textWidth(const std::string& t) {
    int x[1] = {0}, y[1] = {0};
    int op = 30;
    xwin(x, y, static_cast<int>(t.size()), op, t, static_cast<int>(t.size()), 0, 0);
    return x[0];
}

// True when drawing reaches a window (window mode and the window open).
bool drawingReachesWindow();

// Frees the picture stack of scrsave.
void clearSavedScreens();

// Drops the levels left open and the panels without drawing (a fresh window
// layer).
void forgetOpenLevels();
void forgetPanels();

// Folder of the support files (Korvane.*), ending in "/": the home
// directory of the run, or the executable's folder while none is set.
std::string supportDir();

// Path of Korvane.cfg, which holds the window's two font lines.
std::string configFilePath();

// Writes one line on the listing.
void listingLine(const std::string& line);

// Fatal stop of the window layer: `out` on the standard output (when not
// empty), then the program stops with `stopText` through the run's stop
// routine.
[[noreturn]] void windowFatal(const std::string& out, const std::string& stopText);

}  // namespace zix::screen
