// Window pictures as BMP files, the crosshair of the model window and the
// monotonic clock of the event wait.
#include <algorithm>
#include <chrono>

#include "control/runctl.h"
#include "platform/units.h"
#include "screen/screen.h"
#include "screen/xwstate.h"

using zix::platform::trimmedFileName;

namespace zix::screen {

XhState xhstate;

// A namelen below 0 counts as 0 and one beyond the text as the whole text, so substr never gets a
// wrapped-around length. A name that trims to nothing writes no file.
void savbmp(std::string_view name, int namelen, int x1, int y1, int x2, int y2) {
    if (!drawingReachesWindow()) return;
    std::string n = trimmedFileName(name.substr(0, std::min<size_t>(name.size(), static_cast<size_t>(std::max(namelen, 0)))));
    if (n.empty()) return;
    {
        std::lock_guard<std::mutex> g(xwstate.lock);
        xwstate.canvas.saveBmp(n, x1, y1, x2, y2);
    }
    xwstate.display->note("bmp " + n);
}

void lodbmp(std::string_view name, int namelen, int x, int y) {
    if (!drawingReachesWindow()) return;
    std::string n = trimmedFileName(name.substr(0, std::min<size_t>(name.size(), static_cast<size_t>(std::max(namelen, 0)))));
    {
        // The braces end the lock before changed() is called, so only the canvas work runs under
        // it.
        std::lock_guard<std::mutex> g(xwstate.lock);
        xwstate.canvas.loadBmp(n, x, y);
    }
    xwstate.display->changed();
}

// Milliseconds are cut, not rounded: 1239 ms gives 123. An installed display supplies the time, so
// deadlines follow its clock rather than the system's.
long long monotonicHundredths() {
    if (xwstate.display) return xwstate.display->clockMs() / 10;
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() / 10;
}

namespace {

void drawTwoPoints(int op, int x1, int y1, int x2, int y2, int count) {
    int x[2] = {x1, x2}, y[2] = {y1, y2};
    xwin(x, y, count, op, "", 0, 0, 0);
}

}  // namespace

// kind becomes 0 only when the crosshair was redrawn; with mode 0 or an unmoved pointer it keeps
// the caller's value.
void xhair(int& kind) {
    if (xhstate.mode == 0) return;
    if (xhstate.mode == 1) xhstate.mode = -1;
    if (xhstate.px == xhstate.lx && xhstate.py == xhstate.ly) return;
    int L = 1;
    int b = dlglev.border[L];
    int ax1 = dlglev.ix1[L], ay1 = dlglev.iy1[L], ax2 = dlglev.ix2[L], ay2 = dlglev.iy2[L];
    // Buffers 19 and 20 put back only what they hold (nothing before the
    // first crosshair).
    drawTwoPoints(19, xhstate.lx, ay1 + b, 0, 0, 0);
    // A count of 0 puts a strip back and 1 saves one. Both old lines must go before either new
    // strip is saved, and both strips must be saved before drawing, or a buffer would hold
    // crosshair pixels.
    drawTwoPoints(20, ax1 + b, xhstate.ly, 0, 0, 0);
    drawTwoPoints(19, xhstate.px, ay1 + b, xhstate.px, ay2 - b, 1);
    drawTwoPoints(20, ax1 + b, xhstate.py, ax2 - b, xhstate.py, 1);
    int c = colrole.c[std::clamp(dlglev.curkind, 1, 4)][kButtonShadow];
    int x[2] = {xhstate.px, xhstate.px}, y[2] = {ay1 + b, ay2 - b};
    int op = 2;
    xwin(x, y, 0, op, "", 0, c, 0);
    int x2[2] = {ax1 + b, ax2 - b}, y2[2] = {xhstate.py, xhstate.py};
    op = 2;
    xwin(x2, y2, 0, op, "", 0, c, 0);
    // The next call and xhoff put the strips back at this position.
    xhstate.lx = xhstate.px;
    xhstate.ly = xhstate.py;
    kind = 0;
}

void xhoff() {
    int L = 1;
    int b = dlglev.border[L];
    drawTwoPoints(19, xhstate.lx, dlglev.iy1[L] + b, 0, 0, 0);
    drawTwoPoints(20, dlglev.ix1[L] + b, xhstate.ly, 0, 0, 0);
}

}  // namespace zix::screen
