// The event fetch of the dialogs: one event from the input cells.
#include <cstdio>

#include "control/plat.h"
#include "control/runctl.h"
#include "control/stop.h"
#include "screen/screen.h"

using zix::control::checkInterrupt;
using zix::control::drwbeg;
using zix::control::exitInterrupt;
using zix::control::runctl;
using zix::control::zixstop;

namespace zix::screen {

namespace {

// Crosshair step of a mouse event (model window only).
void crosshair(int x, int y, int& kind) {
    // Nothing happens unless the crosshair is permitted, switched on and in a mode other than 0.
    if (runctl.xhperm == 0 || xhstate.sw == 0 || xhstate.mode == 0) return;
    const int b = dlglev.border[1];
    const bool inside = x > dlglev.ix1[1] + b && x < dlglev.ix2[1] - b && y > dlglev.iy1[1] + b &&
                        y < dlglev.iy2[1] - b;
    if (inside) {
        xhair(kind);
    } else if (xhstate.mode == -1) {
        // Leaving the model area turns the crosshair off once: mode becomes 1, so further events
        // outside do nothing.
        xhoff();
        drwbeg();
        xhstate.mode = 1;
    }
}

void mouseEvent(int& kind, int& button, int& x, int& y) {
    if (xwevent.event.load() != 1) return;
    // Cleared before the cells are read, so that one event is not delivered twice.
    xwevent.event.store(0);
    button = xwevent.button.load();
    // A left press taken by a screen's wait is that screen's: it must not
    // be left for the Break polling of a later computation.
    if (button == 1) xwevent.press.store(0);
    // Buttons 1 and 2 count as a press (kind 1), any other value as kind 3.
    kind = (button == 1 || button == 2) ? 1 : 3;
    x = xwevent.mousex.load();
    y = xwevent.mousey.load();
    xhstate.px = x;
    xhstate.py = y;
    crosshair(x, y, kind);
}

}  // namespace

// Polls without waiting: one key and, unless the key has already settled the call, one mouse
// event. Kind 0 means nothing happened; a negative kind is minus a key code; kind 1 or 3 comes
// from the mouse. The other outputs keep the caller's values unless the event sets them.
void getevt(int& kind, int& button, int& x, int& y, int& key, int first, int last, int base) {
    kind = 0;
    checkInterrupt();
    // Reads and clears the key in one step, so a key stored by another thread in between is not
    // lost.
    const int k = xwevent.key.exchange(0);
    if (k != 0) {
        if (k > 1000) {
            kind = -k;
            return;
        }
        switch (k) {
            case 27:
                kind = 2;
                key = -27;
                return;
            case 13:
                // Outside dialog mode Enter reports the default control of the current level in
                // `key`; in dialog mode the caller gets -13 and decides itself.
                if (runctl.dlgmode == 0) {
                    kind = 2;
                    key = ctltab.defctl[dlglev.level];
                } else {
                    kind = -13;
                }
                return;
            case 3: {
                // Ctrl-C: graphics closed, the run stops at once.
                int op = 0;
                int xs[1] = {0}, ys[1] = {0};
                xwin(xs, ys, 0, op, "", 0, 0, 0);
                // Must not return: no break follows, and control would run on into the next case.
                zixstop(exitInterrupt, "");
            }
            case 5: {
                int op = 6;
                int xs[1] = {0}, ys[1] = {0};
                xwin(xs, ys, 1, op, "", 0, 0, 0);
                kind = 2;
                return;
            }
            // Prints the control counts for the current level and the one below it, then still
            // looks at the mouse.
            case 1: {
                const int lev = dlglev.level;
                if (lev > 1)
                    std::printf(" Livel=%5d%5d%5d\n", lev, dlglev.last[lev - 1], dlglev.last[lev]);
                else
                    std::printf(" Livel=%5d%5d\n", lev, dlglev.last[lev]);
                break;
            }
            case 9: {
                kind = -9;
                key = -9;
                const int lev = dlglev.level;
                const int d = ctltab.defctl[lev];
                // Tries the controls after the default one, wrapping round, and marks the first
                // that is a tab stop. With base 0, first 2, last 5 and default 4 the order is 5,
                // 2, 3, 4. If none is a tab stop the mark stays where it is.
                if (d > 0 && last >= first) {
                    const int n = last - first + 1;
                    int cur = base + d;
                    for (int step = 1; step <= n; ++step) {
                        int cand = cur + step;
                        while (cand > base + last) cand -= n;
                        if (cand < base + first) cand = base + first;
                        if (cand >= 1 && cand <= kMaxControls && ctltab.tabstop[cand] != 0) {
                            focmark(cand);
                            break;
                        }
                    }
                }
                break;
            }
            case 12:
            case 16:
            case 25:
            case 8:
                kind = -k;
                return;
            default:
                // Printable characters go out as minus their code, so 'A' arrives as -65.
                if (k >= 32 && k <= 126) {
                    kind = -k;
                    return;
                }
                break;  // any other key is ignored
        }
    }
    const int keptkind = kind;
    mouseEvent(kind, button, x, y);
    // A key such as Tab is reported only if the mouse left kind at 0; otherwise the mouse event
    // wins.
    if (kind == 0) kind = keptkind;
}

}  // namespace zix::screen
