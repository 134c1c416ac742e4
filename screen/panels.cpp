// Plot and notice panels, and the circle and world-line primitives.
#include "screen/panels.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "screen/boxparts.h"
#include "screen/dialogkit.h"
#include "screen/dlglevel.h"
#include "screen/screen.h"
#include "screen/xwstate.h"

namespace zix::screen {

// plotShown and plotOpen separate two lifetimes: panpop ends the level and restores the mapping,
// while the picture stays until panwait or the next panopen takes it away. The saved mapping is
// valid from panopen on, and the notice cells are independent of the plot cells.
PanelCells panel;

namespace {

// The plot panel's level from panopen to panpop.
std::unique_ptr<DialogLevel>& plotLevel() {
    // Owns the level across calls, because panopen returns while the level must stay up until
    // panpop.
    static std::unique_ptr<DialogLevel> level;
    return level;
}

// Puts a saved picture back unless the screen it belongs to was shown.
struct PictureGuard {
    // Covers a ScreenFailure thrown while a panel is being drawn: the saved picture is put back on
    // unwinding. It may be created only after pushPicture succeeded, and is disarmed once the
    // panel is complete.
    int x, y;
    bool armed = true;
    ~PictureGuard() {
        if (armed) popPicture(x, y);
    }
};

// The plot origin and the world-to-pixel mapping of the window.
PanelCells::Mapping currentMapping() {
    // The values are matched by position to the members of Mapping: origin, scales, offsets.
    return {grfgeom.porgx, grfgeom.porgy, grfgeom.wscalex, grfgeom.wscaley, grfgeom.woffx, grfgeom.woffy};
}

void setMapping(const PanelCells::Mapping& m) {
    grfgeom.porgx = m.porgx;
    grfgeom.porgy = m.porgy;
    grfgeom.wscalex = m.scalex;
    grfgeom.wscaley = m.scaley;
    grfgeom.woffx = m.offx;
    grfgeom.woffy = m.offy;
}

// A pixel coordinate held within the window layer's 16-bit range.
int pixel(double v) { return static_cast<int>(std::lround(std::clamp(v, -32768.0, 32767.0))); }

// The title bar and the " OK" button of the plot panel on its level,
// registered after the controls of the level below it.
void registerPlotControls(int L) {
    // The title bar becomes control 1 of the level and the button control 2, the number panwait
    // waits for. With a negative wait only the title bar is registered.
    const int b = dlglev.border[L], T = dlglev.titleh[L];
    int n = levelBase(L);
    addControl(n, panel.x1 + b, panel.y1 + b, panel.x2 - b, panel.y1 + b + T, 0, 0, 0, 0);
    if (panel.wait >= 0) {
        addControl(n, panel.okx1, panel.oky1, panel.okx2, panel.oky2, 1, 1, 0, 1, "OK");
        ctltab.defctl[L] = n - levelBase(L);
    }
    dlglev.last[L] = n;
}

}  // namespace

// Drops all panel state without putting a picture or the mapping back.
void forgetPanels() {
    if (auto& level = plotLevel()) {
        level->open_ = false;
        level.reset();
    }
    panel = PanelCells{};
}

// World y grows upwards and pixel y downwards, hence the subtraction from bottom. With panscal's
// offsets the origin cancels out, so ymin lands on the level's lower inner edge iy2.
void wline(double x1, double y1, double x2, double y2, int colour) {
    const int L = std::clamp(dlglev.level, 1, kMaxLevels);
    const double bottom = dlglev.iy2[L] - grfgeom.porgy;
    drline(pixel((x1 + grfgeom.woffx) * grfgeom.wscalex), pixel(bottom - std::round((y1 + grfgeom.woffy) * grfgeom.wscaley)),
           pixel((x2 + grfgeom.woffx) * grfgeom.wscalex), pixel(bottom - std::round((y2 + grfgeom.woffy) * grfgeom.wscaley)),
           colour);
}

bool panopen(int& x1, int& y1, int& x2, int& y2, std::string_view title, int titlelen, int wait) {
    if (!windowOpen()) return false;
    // A notice that is up gives way to the next panel.
    warnoff();
    // One plot panel at a time: one still shown gives way to the new one.
    panpop();
    if (panel.plotShown) {
        panel.plotShown = 0;
        popPicture(panel.x1, panel.y1);
    }
    // Must follow panpop, which restores the mapping from before the previous panel; taken
    // earlier, this would save that panel's own mapping.
    panel.saved = currentMapping();
    const bool shown = runScreen([&] {
        auto level = std::make_unique<DialogLevel>(x1, y1, x2, y2, LevelPicture::callerKeeps, kKeepKind);
        const int L = level->level();
        const int b = dlglev.border[L], T = dlglev.titleh[L];
        ctltab.defctl[L] = 0;
        panel.wait = wait;
        panel.level = L;
        panel.kind = dlglev.curkind;
        panel.x1 = x1, panel.y1 = y1, panel.x2 = x2, panel.y2 = y2;
        grfgeom.porgx = x1 + b;
        grfgeom.porgy = y1 + b + T;
        // What lies beneath has to be saved before dlgframe draws over it.
        if (!pushPicture(x1, y1, x2, y2)) throw ScreenFailure("no room for the picture beneath the panel");
        PictureGuard beneath{x1, y1};
        int n = 0;
        dlgframe(x1, y1, x2, y2, title, titlelen, 0, n);
        const int foot = dlglev.foot;
        sunkbox(x1 + b, y2 - 2 * b - foot, x2 - b, y2 - b, 0);
        sunkbox(x1 + b + 2, y2 - 2 * b - foot + 2, x2 - b - 2, y2 - b - 2, 1);
        // Moves the drawing area's lower edge above the foot strip, and wline measures from it.
        // With y2 = 400, b = 2 and foot = 30 it becomes 365.
        dlglev.iy2[L] = y2 - 2 * b - foot - 1;
        if (wait >= 0) {
            // Centres a button 70 pixels wide: x1 = 100 and x2 = 500 give 265 to 335.
            panel.okx1 = (x1 + x2) / 2 - 35;
            panel.oky1 = y2 - 2 * b - 2 - ctltab.lineh;
            panel.okx2 = panel.okx1 + 70;
            panel.oky2 = panel.oky1 + ctltab.lineh;
            registerPlotControls(L);
            button(dlglev.last[L], 2, " OK", 3);
        } else {
            dlglev.last[L] = n;
        }
        beneath.armed = false;
        // The caller gets the inner drawing area back in its own rectangle variables.
        x1 += b;
        y1 += b + T;
        x2 -= b;
        y2 = dlglev.iy2[L];
        // The level is handed over only at the end; a failure before this point destroys it with
        // the local pointer.
        plotLevel() = std::move(level);
        panel.plotShown = 1;
        panel.plotOpen = 1;
    });
    // The origin was already moved inside the drawing step, so a failed panel needs the old
    // mapping back.
    if (!shown) setMapping(panel.saved);
    return shown;
}

// Call after panopen, since the offsets contain the plot origin. For xmin = 10, xmax = 20, width =
// 200 and porgx = 100 the scale is 20 and woffx is 100 / 20 - 10 = -5, so x = 15 maps to (15 - 5)
// * 20 = 200, halfway across.
void panscal(double xmin, double xmax, double ymin, double ymax, double width, double height) {
    // An empty range is drawn as a range of one unit.
    const double rx = xmax != xmin ? xmax - xmin : 1.0;
    const double ry = ymax != ymin ? ymax - ymin : 1.0;
    grfgeom.wscalex = width > 0.0 ? width / rx : 1.0;
    grfgeom.wscaley = height > 0.0 ? height / ry : 1.0;
    grfgeom.woffx = grfgeom.porgx / grfgeom.wscalex - xmin;
    grfgeom.woffy = -(grfgeom.porgy / grfgeom.wscaley + ymin);
}

// A second call does nothing, so panopen and panwait can call it without knowing whether the
// section already did.
void panpop() {
    if (!panel.plotOpen) return;
    panel.plotOpen = 0;
    plotLevel().reset();
    setMapping(panel.saved);
}

void panwait() {
    if (!panel.plotShown) return;
    panpop();
    busycur(0);
    {
        const int keepLevel = dlglev.level, keepKind = dlglev.curkind;
        // Restores level and kind and stops the time-out on leaving the block, also when evwait
        // throws.
        struct Lower {
            int level, kind;
            ~Lower() {
                dlglev.level = level;
                dlglev.curkind = kind;
                waittime.cell = 0;
            }
        } lower{keepLevel, keepKind};
        if (panel.wait >= 0 && windowOpen() && panel.level >= 1 && panel.level <= kMaxLevels) {
            // The panel's level is raised again; its controls are registered
            // anew, as a dialog opened meanwhile may have taken their numbers.
            dlglev.level = panel.level;
            dlglev.curkind = panel.kind;
            registerPlotControls(panel.level);
            // A larger wait shortens the time-out: msgtime = 3000 and wait = 3 give -1000. With
            // wait 0 no time-out is set.
            if (panel.wait > 0) waittime.cell = -(waittime.msgtime / panel.wait);
            int x = 0, y = 0, k = 0;
            do evwait(x, y, k);
            while (k != 2);
        }
    }
    panel.plotShown = 0;
    if (windowOpen()) popPicture(panel.x1, panel.y1);
    busycur(1);
}

void warnpan(std::string_view text, int textlen) {
    if (!windowOpen()) return;
    warnoff();  // one notice at a time
    runScreen([&] {
        // This level lasts only for the drawing; the picture stays up until warnoff, while the
        // computation goes on at the old level.
        DialogLevel level(0, 0, 0, 0, LevelPicture::callerKeeps);
        const int L = level.level();
        const int b = dlglev.border[L], T = dlglev.titleh[L];
        const int cx = (dlglev.ix1[1] + dlglev.ix2[1]) / 2;
        // A quarter of the inner width on each side of the centre makes the notice half as wide as
        // the main window's interior.
        const int half = (dlglev.ix2[1] - dlglev.ix1[1]) / 4;
        const int x1 = cx - half, x2 = cx + half;
        const int left = x1 + 2 * T + 4 * b;
        // Limits the text to 400 characters, and a negative length counts as empty.
        const size_t len = static_cast<size_t>(std::clamp(textlen, 0, 400));
        const auto lines = wrapMessage(text.substr(0, std::min(len, text.size())), (x2 - 2 * b) - left, 400, 10);
        const int h = 2 * b + T +
                      static_cast<int>(1.4 * fontmet.charh * static_cast<double>(lines.size()) + fontmet.charh + 10);
        const int y1 = (dlglev.iy1[1] + dlglev.iy2[1]) / 2 - h / 2;
        const int icy = static_cast<int>(y1 + 2 * b + T + 1.5 * T);
        const int y2 = std::max(y1 + h, icy + T + 2 * b);  // room for the icon
        if (!pushPicture(x1, y1, x2, y2)) throw ScreenFailure("no room for the picture beneath the notice");
        PictureGuard beneath{x1, y1};
        int n = 0;
        dlgframe(x1, y1, x2, y2, "WARNING ...", 11, 0, n);
        drawMessageIcon(0, x1 + 2 * b + T, icy, T);
        for (size_t i = 0; i < lines.size(); ++i)
            drawText(90, left, static_cast<int>(y1 + T + 10 + 1.4 * fontmet.charh * static_cast<double>(i)), lines[i],
                     role(kBodyFore), 0);
        beneath.armed = false;
        panel.nx1 = x1, panel.ny1 = y1, panel.nx2 = x2, panel.ny2 = y2;
        panel.noticeShown = 1;
        panel.noticeText = std::string(text.substr(0, std::min(len, text.size())));
        panel.noticeCarried = 0;
    });
    gflush();
}

void warnoff() {
    if (!panel.noticeShown) return;
    panel.noticeShown = 0;
    if (windowOpen()) popPicture(panel.nx1, panel.ny1);
}

void redrawBeneathNotice(void (*draw)()) {
    const bool carry = panel.noticeShown && panel.noticeCarried == 0;
    // A copy is needed because warnpan assigns panel.noticeText from the view it is given. carry
    // is likewise taken first, as warnoff clears noticeShown.
    const std::string text = panel.noticeText;
    warnoff();
    draw();
    if (!carry) return;
    warnpan(text, static_cast<int>(text.size()));
    // Set after warnpan, which resets it to 0. The next redraw then finds 1 and lets the notice
    // go.
    panel.noticeCarried = 1;
}

}  // namespace zix::screen
