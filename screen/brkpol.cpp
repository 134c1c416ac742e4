/*
 * Lets a long computation be stopped from a button that it polls between steps. Drawing registers
 * the button as control 1, and the poll compares a left press with the rectangle ctltab holds for
 * that control. Removal deactivates the same entry.
 */
#include "screen/brkpol.h"

#include <algorithm>
#include <cstdint>

#include "control/stop.h"
#include "screen/screen.h"
#include "screen/window.h"
#include "screen/xwevent.h"

using zix::control::checkInterrupt;

namespace zix::screen {

int brkpol() {
    checkInterrupt();
    if (!windowOpen()) return 0;
    int32_t x = 0, y = 0;
    if (!takeLeftPress(x, y)) return 0;
    if (x < ctltab.x1[1] || x > ctltab.x2[1] || y < ctltab.y1[1] || y > ctltab.y2[1]) return 0;
    button(1, 2, "Break", 5);
    busycur(1);
    return 1;
}

bool breakRequested() { return brkpol() == 1; }

void drawBreakButton(int mode) {
    if (!windowOpen()) return;
    const int L = std::clamp(dlglev.level, 1, kMaxLevels);
    if (mode == 2) {
        fillrect(dlglev.ix1[L], dlglev.iy1[L], dlglev.ix2[L], dlglev.iy2[L], 0, 0);
        busycur(0);
    }
    const int y2 = dlglev.iy2[L] - 4, y1 = y2 - ctltab.lineh;
    const int x1 = dlglev.ix1[L] + 4, x2 = std::min(dlglev.ix2[L] - 4, x1 + 80);
    if (!registerControl(1, x1, y1, x2, y2, 1, 0, 0, 0)) return;
    ctltab.caption[1] = "Break";
    button(1, 1, "Break", 5);
}

void removeBreakButton() {
    // The caption tells whether control 1 is this button, so a control 1 that belongs to another
    // dialog is left alone.
    if (ctltab.caption[1] != "Break") return;
    if (windowOpen()) fillrect(ctltab.x1[1], ctltab.y1[1], ctltab.x2[1], ctltab.y2[1], 0, 0);
    ctltab.active[1] = 0;
    ctltab.caption[1].clear();
}

}  // namespace zix::screen
