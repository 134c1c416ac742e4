// The event wait: the one place where every screen waits for the user.
//
// It polls the event fetch and turns keys and mouse actions into the number
// of a control of the current dialog level or a negative event code, giving
// held buttons their pressed look, repeating held arrow buttons and ending
// a wait by itself after the time-out. Deadlines use the monotonic clock,
// and a poll that finds nothing lets the display idle briefly.
#include <algorithm>

#include "screen/runlinks.h"
#include "control/runctl.h"
#include "platform/seam.h"
#include "screen/screen.h"
#include "screen/xwstate.h"

namespace zix::screen {

// This state outlives a single evwait call: a wait can return while the button is still down, and
// the next call goes on with the same press and its repeat timing.
EvState evstate;
EvDrag evdrag;

namespace {


void idle(const char* where, long long untilHs) {
    // Deadlines are kept in hundredths of a second and handed on in milliseconds, 2500 as 25000;
    // any negative value becomes -1, no deadline.
    if (xwstate.display) xwstate.display->idle(where, untilHs < 0 ? -1 : untilHs * 10);
}


// Pressed look of control n (n > 0), or its removal (n < 0).
void hovmark(int n) {
    int c = n > 0 ? n : -n;
    if (c < 1 || c > kMaxControls) return;
    int x1 = ctltab.x1[c], y1 = ctltab.y1[c], x2 = ctltab.x2[c], y2 = ctltab.y2[c];
    // Removal needs only the top left corner and a last argument of 0.
    if (n < 0) {
        xwinWithTwoPoints(21, x1, y1, 0, 0, 0, 0, 0);
        return;
    }
    xwinWithTwoPoints(21, x1, y1, x2, y2, 0, 0, 1);
    xwinWithTwoPoints(22, x1 + 2, y1 + 2, x2 - 2, y2 - 2, 0, 0, 1);
    xwinWithTwoPoints(17, x1, y1, x1 + 1, y2, role(kShadow), -1);
    xwinWithTwoPoints(17, x1, y1, x2, y1 + 1, role(kShadow), -1);
    xwinWithTwoPoints(17, x1 + 2, y1 + 2, x2, y1 + 6, role(kButtonFace), role(kButtonFace));
    xwinWithTwoPoints(17, x2 - 1, y1 + 2, x2, y2, role(kButtonFace), -1);
    xwinWithTwoPoints(17, x1 + 2, y2 - 1, x2, y2, role(kButtonFace), -1);
    xwinWithTwoPoints(22, x1 + 4, y1 + 4, 0, 0, 0, 0, 0);
    // Drawn last, so that the strips above cannot cover the focus mark.
    focmark(c);
}

void noKey() {}
// Do-nothing defaults let evwait call a service without asking whether one is installed.
const WaitServices kBatchWait{noKey, noKey};
platform::Seam<WaitServices> g_wait{kBatchWait};

int noDrag() { return 0; }
void noRestore(int) {}
void noEnd() {}
// The 0 returned by noDrag means no saved style, so a release has nothing to restore.
const ModelDrag kBatchDrag{noDrag, noRestore, noEnd};
platform::Seam<ModelDrag> g_drag{kBatchDrag};

// The help viewer on the topic in use, with the model window's crosshair
// switched off around it.
void runHelpViewer() {
    int keepSwitch = xhstate.sw;
    xhstate.sw = 0;
    // The viewer can wait for events itself; the flag makes a help key pressed in there beep
    // instead of starting a second viewer.
    setHelpBusy(true);
    try {
        g_wait().helpViewer();
    } catch (...) {
        // Both settings are put back before the exception goes on; a busy flag left set would
        // refuse the help key from then on.
        setHelpBusy(false);
        xhstate.sw = keepSwitch;
        throw;
    }
    setHelpBusy(false);
    xhstate.sw = keepSwitch;
}

}  // namespace

void installWaitServices(const WaitServices* services) { g_wait.install(services); }

void installModelDrag(const ModelDrag* drag) { g_drag.install(drag); }

void resetEventState() {
    evstate = EvState{};
    // Without this the first press would be taken for the continuation of one already held.
    evstate.released = 1;
}

void evwait(int& x, int& y, int& k) {
    int L = std::clamp(dlglev.level, 1, kMaxLevels);
    // A level's controls follow those of the level below. With last[1] = 12 and last[2] = 20,
    // level 2 owns 13 to 20, and control 15 is returned as 3.
    int base = L > 1 ? dlglev.last[L - 1] : 0;
    int first = base + 1;
    int last = std::min(dlglev.last[L], kMaxControls);
    int b = dlglev.border[L];
    if (!windowOpen()) {
        // Nobody can answer without a window: the wait ends as a time-out would.
        k = ctltab.defctl[L];
        return;
    }
    auto insideDrawing = [&](int px, int py) {
        return px >= dlglev.ix1[L] + b && px <= dlglev.ix2[L] - b && py >= dlglev.iy1[L] + b &&
               py <= dlglev.iy2[L] - b;
    };
    // Marks one step of a held press: the next is due 10 hundredths later, and the press no longer
    // counts as fresh.
    auto repeatStep = [&](long long now) {
        evstate.held = 1;
        evstate.released = 0;
        evstate.relpend = 0;
        evstate.interval = 10;
        evstate.fresh = 0;
        evstate.ptime = now;
    };
    for (;;) {
        // With no drag under way an old style is forgotten, so a later release cannot restore it
        // again.
        if (!evdrag.drag) evdrag.savedstyle = 0;
        // Stays 1 unless a branch has a press, a held step or a release for the control search
        // below.
        int keep = 1;
        int kind = 0, button = 0, ex = evstate.x, ey = evstate.y, key = 0;
        getevt(kind, button, ex, ey, key, 1, last - base, base);  // range counted from the base
        // Other kinds of event keep the last pointer position.
        if (kind == 1 || kind == 3) {
            evstate.x = ex;
            evstate.y = ey;
        }
        x = evstate.x;
        y = evstate.y;
        evdrag.moved = 0;
        long long now = monotonicHundredths();

        // A negative cell is a new request: -300 at time 5000 sets the deadline to 5300 and turns
        // the cell to 300, which marks it as running. Expiry is tested only on polls that find
        // nothing. It returns the level's default control, unless a fresh press is still waiting
        // to be handled.
        if (waittime.cell != 0 && kind == 0) {
            if (waittime.cell < 0) {
                waittime.deadline = now - waittime.cell;
                waittime.cell = -waittime.cell;
            } else if (now < waittime.deadline) {
                idle("evwait", waittime.deadline);
                continue;
            } else {
                waittime.cell = 0;
                if (!evstate.fresh) {
                    k = ctltab.defctl[L];
                    return;
                }
            }
        }
        if (kind == 0) {
            int p = evstate.pressed;
            if (evstate.held && p >= 1 && p <= kMaxControls && ctltab.repeat[p] == 1) {
                // A held repeating control takes no step until its interval is over; the idle ends
                // at that moment.
                if (now - evstate.ptime < evstate.interval) {
                    idle("evwait", evstate.ptime + evstate.interval);
                    continue;
                }
                repeatStep(now);
                keep = 0;
            } else if (evstate.held) {
                repeatStep(now);
                keep = 0;
            } else {
                idle("evwait", waittime.cell > 0 ? waittime.deadline : -1);
                continue;
            }
        } else if (kind < 0 || kind == 2) {
            if (kind == -16) {  // the hard copy, and the wait goes on
                g_wait().hardCopy();
                continue;
            }
            if (kind == -63) {
                if (helpBusy()) {
                    beep(100, 100);  // no second viewer over the first
                    continue;
                }
                if (menuact.help == 1) {
                    runHelpViewer();
                    // The key is used up here, so the caller gets -1, nothing happened.
                    k = -1;
                } else {
                    beep(100, 100);
                    k = -63;
                }
                return;
            }
            // A negative kind is itself the event code; kind 2 carries its code in key.
            k = kind < 0 ? kind : key;
            return;
        } else if (kind == 3 && !evstate.held) {
            continue;  // a free move changes nothing
        } else if (kind == 1) {
            evstate.downmark = 1;
            if (evstate.released) {
                evstate.held = 1;
                evstate.released = 0;
                evstate.relpend = 0;
                evstate.fresh = 1;
                keep = 0;
                evstate.ptime = now;
                // The first repeat waits 20 hundredths, twice the later interval, so a short click
                // gives one step.
                evstate.interval = 20;
                // A drag can start only with a press inside the drawing area; moving there with
                // the button already down starts none.
                if (evdrag.enabled && insideDrawing(x, y)) {
                    evdrag.px = x;
                    evdrag.py = y;
                    evdrag.savedstyle = g_drag().begin();
                    evdrag.drag = 1;
                    evdrag.moved = 1;
                }
            } else {
                int p = evstate.pressed;
                if (p >= 1 && p <= kMaxControls && ctltab.repeat[p] == 1) {
                    if (now - evstate.ptime < evstate.interval) continue;
                    repeatStep(now);
                    keep = 0;
                } else {
                    if (evdrag.drag) evdrag.moved = 1;
                    repeatStep(now);
                    keep = 0;
                }
            }
        } else if (kind == 3) {  // button up while a press is held
            evstate.downmark = 0;
            if (insideDrawing(x, y)) {
                if (xhstate.sw && xhstate.mode != 0) {
                    int hk = 1;
                    xhair(hk);
                }
                // A drag that ends over the drawing area gives the model its style back.
                if (evdrag.savedstyle != 0) g_drag().restore(evdrag.savedstyle);
            }
            if (evdrag.drag) g_drag().end();
            evdrag.drag = 0;
            keep = 0;
            evstate.held = 0;
            evstate.released = 1;
            // Lets the search below act on the release, which is when ordinary controls answer.
            evstate.relpend = 1;
            evstate.interval = 10;
            evstate.fresh = 0;
            evstate.ptime = now;
        }
        if (keep == 1 || (evstate.downmark == 0 && !evstate.relpend)) continue;

        int c = 0;
        // The edges themselves do not count as a hit, and where rectangles overlap the lowest
        // number wins.
        for (int n = first; n <= last; ++n) {
            if (ctltab.active[n] != 0 && ctltab.x1[n] < x && x < ctltab.x2[n] && ctltab.y1[n] < y &&
                y < ctltab.y2[n]) {
                c = n;
                break;
            }
        }
        if (c > 0) {
            evdrag.moved = 0;
            // The pressed look stays while the button is held on the same control; a release or a
            // move to another control takes it away.
            if (!(!evstate.relpend && c == evstate.lasthit)) {
                if (evstate.looked > 0) hovmark(-evstate.looked);
                evstate.pressed = evstate.lasthit = evstate.looked = 0;
            }
            if (evstate.fresh || (evstate.looked == 0 && !evstate.relpend)) {
                if (ctltab.pressed[c] == 1) {
                    hovmark(c);
                    evstate.looked = c;
                } else if (ctltab.tabstop[c] == 1) {
                    focmark(c);
                }
                evstate.pressed = evstate.lasthit = c;
            }
            k = c - base;
            // Repeating controls answer while held, ordinary ones on release, and those with
            // active -1 in either case. The control under the release counts: a press on 5 that
            // slides to 7 and ends there returns 7.
            if ((ctltab.repeat[c] == 1 && !evstate.relpend) || (evstate.relpend && ctltab.repeat[c] != 1) ||
                ctltab.active[c] == -1)
                return;
            if (kind == 0) idle("evwait", evstate.ptime + evstate.interval);
            continue;
        }
        if (evstate.looked > 0) hovmark(-evstate.looked);
        evstate.looked = evstate.pressed = evstate.lasthit = 0;
        if (evdrag.drag) {
            // A held drag returns 0 only when the pointer has moved since the last return; x and y
            // carry the new place.
            if (x == evdrag.lx && y == evdrag.ly) {
                if (kind == 0) idle("evwait", -1);  // a held drag that stands still
                continue;
            }
            evdrag.moved = 1;
            evdrag.lx = x;
            evdrag.ly = y;
            k = 0;
            return;
        }
        // A release that hits no control is returned as 0.
        if (evstate.relpend) {
            k = 0;
            return;
        }
        if (kind == 0) idle("evwait", -1);
    }
}

}  // namespace zix::screen
