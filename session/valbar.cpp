// The value bar and the mouse rotation of the model session.
#include "session/valbar.h"

#include <algorithm>
#include <cmath>

#include "model/draw.h"
#include "model/session_words.h"
#include "model/transforms.h"
#include "platform/format.h"
#include "platform/text.h"
#include "screen/dialogkit.h"
#include "screen/dlglevel.h"
#include "screen/menutab.h"
#include "screen/screen.h"
#include "screen/sessionkit.h"
#include "screen/xwevent.h"

namespace zix::session {

namespace {

// Runs a strip of controls in which a number is scrolled and an axis button picked, and turns or
// centres the model. valset registers the controls, waits for events and returns one code per
// call, so a caller can act on it and call again with the same value and firstbar. While it waits
// in mode 1, mouse movement goes to dragrot, which rotates the model itself. ctrtwo and ctrall
// move the centre and pass the fit mode between them. The drag words carry state across calls
// until clearDragWords resets them.
constexpr int kBarMenu = 60;
constexpr int kBar = 16;

// The drag and centring words of the session.
struct DragWords {
    int lastAngle = 0;      // negated angle of the last step of this drag (0: none)
    int lastAxis = 0;       // its axis code
    // Displacement from the press point at the last step; dragrot rebuilds that step's axis from
    // it.
    int lastDx = 0, lastDy = 0;
    int savedLabels = 1;    // the Labels option while a drag hides the labels
    int savedFit = 1;       // the fit mode kept by ctrtwo
    double centreX = 0.0, centreY = 0.0;
};
DragWords drag;

void writeValue(int ctl, double value) {
    if (!screen::windowOpen()) return;
    screen::numfield(ctl, "(f4.0)", 6, 4, value, 0, 1);
}

}  // namespace

// This also sets the kept fit mode to 1, which ctrall then applies if no ctrtwo came before it.
void clearDragWords() { drag = DragWords{}; }

// The result is also -27 when no window is open or no dialog level is free. Cancel and "Def V"
// wipe the bar and set firstbar to 1; an axis button or Ctrl-L leaves it on the screen, so the
// next call registers the controls again without redrawing the frame, title and letters.
int valset(int mode, const std::string& title, double min, double max, double& value, int& firstbar,
           Options& opt, int vecdef) {
    (void)opt;
    const int keptMenu = screen::menutab.current;
    screen::setMenuRange(kBarMenu, 0, 0);
    screen::setCurrentMenu(kBarMenu);
    int result = -27;
    if (!screen::windowOpen() || !screen::roomForLevel()) {
        screen::setCurrentMenu(keptMenu);
        return result;
    }
    screen::runScreen([&] {
        using screen::dlglev;
        screen::DialogLevel level(0, 0, 0, 0, screen::LevelPicture::callerKeeps, 2);
        screen::coverMainLevel();
        const int L = level.level();
        const int b = dlglev.noborder[L] ? 0 : dlglev.border[1];
        const int Lh = screen::ctltab.lineh;
        const int x1 = dlglev.x1[L], x2 = dlglev.x2[L], y2 = dlglev.y2[L];
        const int y0 = y2 - b - (Lh + 6) + 2;
        const int axes = mode == 1 ? 4 : 3;
        int n = screen::levelBase(L);
        // The controls are registered every time; the bar is drawn only
        // when it is not on the screen yet.
        const bool draw = firstbar == 1;
        if (draw) {
            screen::sunkbox(x1 + b, y2 - b - dlglev.foot, x2 - b, y2 - b, 1, 1);
            int xs[1] = {x1 + 10}, ys[1] = {y0 + 5}, op = 90;
            screen::xwin(xs, ys, static_cast<int>(title.size()), op, title, static_cast<int>(title.size()),
                         screen::colrole.c[2][screen::kBodyFore], 0);
            screen::sunkbox(x1 + 60, y0 + 1, x1 + 100, y0 + 1 + Lh, 1, 1);
        }
        screen::addControl(n, x1 + 60, y0 + 1, x1 + 100, y0 + 1 + Lh, 0, 0, 0, 0, "value");
        const int field = n;
        if (draw) writeValue(field, value);
        const int hbase = n;
        // The slider starts at the value's share of the range, 45 in 0 to 90 giving 0.5; an empty
        // range gives 0 instead of a division by zero.
        screen::hscroll(x1 + 110 - dlglev.x1[L], y0 + 1 - dlglev.y1[L], 120, kBar, n,
                        max > min ? (value - min) / (max - min) : 0.0);
        double v = value;
        screen::hscract(1, min, max, v, 3, hbase, kBar, 1.0, 10.0, 0, "(f4.0)", 6, field);
        static const char* kLetters[4] = {"X", "Y", "Z", "V"};
        int bx = x1 + 240;
        for (int i = 0; i < axes; ++i) {
            const int repeat = i < 3 || vecdef == 1 ? 1 : 0;
            screen::addControl(n, bx, y0 + 1, bx + Lh, y0 + 1 + Lh, 1, 1, repeat, 0, std::string(kLetters[i]) + "-");
            screen::button(n, 1, "-", 1);
            int xs[1] = {bx + Lh + 8}, ys[1] = {y0 + 3}, op = 90;
            if (draw)
                screen::xwin(xs, ys, 1, op, kLetters[i], 1, screen::colrole.c[2][screen::kBodyFore], 0);
            const int px = bx + Lh + 25;
            screen::addControl(n, px, y0 + 1, px + Lh, y0 + 1 + Lh, 1, 1, repeat, 0, std::string(kLetters[i]) + "+");
            screen::button(n, 1, "+", 1);
            bx += 4 * Lh + 3;
        }
        // bx already stands one step past the last axis, so that step is taken off to find the
        // right edge of the last "+" button: with Lh 16 it lies 10 pixels left of bx.
        const int lastPlus = bx - 4 * Lh - 3 + Lh + 25 + Lh;
        int defv = -1;
        if (mode == 1) {
            screen::addControl(n, lastPlus + 10, y0 + 1, lastPlus + 60, y0 + 1 + Lh, 1, 1, 0, 0, "Def V");
            screen::button(n, 1, "Def V", 5);
            defv = n;
        }
        const int cx = x2 - b - 70;
        screen::addControl(n, cx, y0 + 1, cx + 60, y0 + 1 + Lh, 1, 1, 0, 1, "Cancel");
        screen::button(n, 2, "Cancel", 6);
        const int cancel = n;
        const int base = screen::levelBase(L);
        screen::endControls(n, cancel - base);
        firstbar = 0;
        auto clearBar = [&] {
            screen::sunkbox(x1 + b, y2 - b - dlglev.foot, x2 - b, y2 - b, 1, 1);
            double d = 0;
            screen::hscract(3, 0, 0, d, 0, 0, 0, 0, 0, 0, "", 0, 0);
            firstbar = 1;
        };
        screen::enableDrag(1);
        int moved = 0, ddx = 0, ddy = 0;
        model::Mat3 own = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        for (;;) {
            int px = 0, py = 0, k = 0;
            screen::evwait(px, py, k);
            if (k == 0) {
                if (mode == 1) dragrot(px, py, moved, own, ddx, ddy);
                continue;
            }
            if (k == -12) {
                result = -12;
                return;
            }
            if (k <= 1 && k >= -99) continue;
            if (k < -99) continue;
            const int c = base + k;
            // Registration order fixes these numbers: the five after the value field belong to the
            // scroll bar, then come the axis buttons in pairs. "Y+" is hbase + 9 and so returns 4.
            if (c > hbase && c <= hbase + 5) {
                screen::hscract(2, min, max, value, c - hbase, hbase, kBar, 1.0, 10.0, px, "(f4.0)", 6, field);
                continue;
            }
            if (c > hbase + 5 && c <= hbase + 5 + 2 * axes) {
                result = c - hbase - 5;
                return;
            }
            if (c == defv || c == cancel) {
                result = c == defv ? 9 : -27;
                clearBar();
                return;
            }
        }
    });
    screen::setCurrentMenu(keptMenu);
    return result;
}

// The first step of a drag stores the Labels option and hides the labels; the call that ends the
// drag puts it back.
void dragrot(int x, int y, int& moved, model::Mat3& m, int& dx, int& dy) {
    const bool step = screen::evdrag.moved != 0;
    if (moved == 0 && step) {
        drag.savedLabels = model::plotopt.lblon;
        model::setLabelsOption(0);
    }
    if (step) {
        moved = 1;
        dx = x - screen::evdrag.px;
        dy = y - screen::evdrag.py;
        if (dx == 0 && dy == 0) return;
        const double h = std::max(1, screen::grfgeom.height);
        int angle = 0, axis = 3;
        const bool left = screen::xwevent.button.load() != 2;
        if (left) {
            // A drag as long as the window is high makes half a turn. With height 400, dx 30 and
            // dy 40 the length is 50 and the angle 22.5, cut to 22.
            angle = static_cast<int>(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy) / h * 180.0);
            axis = 4;
        } else {
            // Button 2 turns about axis 3 by the horizontal movement alone, the sign of dx giving
            // the direction.
            angle = static_cast<int>(dx / h * 180.0);
        }
        if (angle == 0) return;
        if (drag.lastAngle != 0) {
            // Each step turns from the picture at the press: the last step
            // is taken back first.
            if (drag.lastAxis == 4) model::setUserAxis({static_cast<double>(drag.lastDy), static_cast<double>(drag.lastDx), 0.0});
            // Axis 4 is the user axis, so the last step's own axis has to be in place for this
            // turn; the new one is set only afterwards.
            model::rotate(drag.lastAngle, drag.lastAxis, m);
        }
        if (axis == 4) model::setUserAxis({static_cast<double>(dy), static_cast<double>(dx), 0.0});
        drag.lastAngle = -angle;
        drag.lastAxis = axis;
        model::rotate(angle, axis, m);
        model::setPlotStyle(1);
        int flag = angle;
        model::redraw(model::molview.fitmode, flag);
        drag.lastDx = dx;
        drag.lastDy = dy;
        return;
    }
    if (moved == 1) {
        moved = 0;
        // Without this the next drag would begin by taking back the finished one.
        drag.lastAngle = 0;
        const int s = screen::evdrag.savedstyle;
        // A saved style of 7, or one outside 1 to 9, is replaced by 2.
        model::setPlotStyle(s >= 1 && s <= 9 && s != 7 ? s : 2);
        model::setLabelsOption(drag.savedLabels);
        screen::setWindowKind(screen::dlglev.kind[std::clamp(screen::dlglev.level, 1, screen::kMaxLevels)]);
        int flag = 0;
        model::redraw(0, flag);
        screen::rubband(0, 0, screen::grfgeom.width, screen::grfgeom.height, 1);
    }
}

// Fitting and the Scale option are switched off before the atom numbers are checked, so this
// happens even when a number outside 1 to kMaxEntries leaves the model where it is.
void ctrtwo(int a, int b, Options& opt) {
    drag.savedFit = model::molview.fitmode;
    model::setFitMode(0);
    opt[2] = 0;
    const auto& p = model::molat.xyz;
    if (a < 1 || b < 1 || a > model::kMaxEntries || b > model::kMaxEntries) return;
    model::Vec3 mid{};
    for (int k = 0; k < 3; ++k)
        mid[static_cast<std::size_t>(k)] =
            0.5 * (p[static_cast<std::size_t>(a)][static_cast<std::size_t>(k)] + p[static_cast<std::size_t>(b)][static_cast<std::size_t>(k)]);
    model::shiftModel(mid);
    drag.centreX = mid[0];
    drag.centreY = mid[1];
}

// With no atoms the centre stays zero and the division is skipped. The fit mode kept by ctrtwo
// goes back into both the model and opt[2], so the two agree.
void ctrall(Options& opt) {
    const int n = model::molat.natoms;
    model::Vec3 c{};
    for (int i = 1; i <= n; ++i)
        for (int k = 0; k < 3; ++k) c[static_cast<std::size_t>(k)] += model::molat.xyz[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)];
    if (n > 0)
        for (double& v : c) v /= n;
    model::shiftModel(c);
    model::setFitMode(drag.savedFit);
    opt[2] = drag.savedFit;
}

}  // namespace zix::session
