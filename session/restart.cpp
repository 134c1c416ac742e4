// The Restart dialog of the model session: the Fourier recycling queued
// again from a chosen set of phases, in front of the running "%menu".
#include <algorithm>
#include <string>
#include <vector>

#include "control/autocont.h"
#include "control/msgout.h"
#include "control/runctl.h"
#include "lists/peak_list.h"
#include "lists/refl_lists.h"
#include "lists/strfile.h"
#include "platform/format.h"
#include "platform/text.h"
#include "platform/word.h"
#include "screen/dialogkit.h"
#include "screen/dlglevel.h"
#include "screen/pickers.h"
#include "screen/screen.h"
#include "screen/sessionkit.h"
#include "session/restart.h"
#include "session/session.h"

namespace zix::session {

namespace {
// Lets the user pick a set of phases and a number of cycles, and queues a Fourier section for them
// ahead of the running one. ManRestart checks that list 16 holds sets, runs the dialog and, once
// that has closed, hands the choice to queueRestart, which queues the lines from restartLines and
// sets the restart word. The mode given back is 0 when the section was queued and 4 otherwise.
constexpr int kMaxCycles = 100;
constexpr int kMaxSets = 1000;
}  // namespace

std::vector<std::string> restartLines(int set, int cycles) {
    // Set 3 gives "set" padded to 7 characters and then "    3". A negative cycles leaves out the
    // recycle line, while 0 is written as a count.
    std::vector<std::string> lines{"%fourier      ", platform::formatText("(7hset    ,i5)", {set})};
    if (cycles >= 0) lines.push_back(platform::formatText("(7hrecycle,i5)", {cycles}));
    return lines;
}

bool queueRestart(int set, int cycles) {
    if (!control::queueBeforeRunning(restartLines(set, cycles))) {
        int answer = 0;
        const std::string text = "No room in the job for the Fourier section: nothing was queued";
        screen::msgbox("      W A R N I N G . . ", 24, text, static_cast<int>(text.size()), 0, answer);
        return false;
    }
    // Set only after the lines are queued, so a full job leaves the restart word as it was.
    control::setRestartWord(2);
    return true;
}

void ManRestart(int& mode) {
    // Set first, so that each early return and each cancel reports 4, on which restartAction keeps
    // the session going.
    mode = 4;
    int times = 0, first = 0, last = 0, hdr = 0, len = 0;
    lists::dirget(16, times, first, last, hdr, len);
    if (first <= 0) {
        screen::scrsave(0, 0, screen::grfgeom.width, screen::grfgeom.height, 1);
        const std::string text = "Cannot restart. No sets of phases available";
        control::msgout(0, text, static_cast<int>(text.size()), 1);
        screen::scrsave(0, 0, 0, 0, 2);
        return;
    }
    std::vector<platform::Word> a1(kMaxSets), a2(kMaxSets);
    int nsets = 0;
    if (lists::opnl16(a1, a2, nsets) != 0 || nsets < 1) return;
    int choice = 1, cycles = 0;
    // std::clamp needs an upper limit of at least 1, which the nsets test above ensures.
    int set = std::clamp(lists::pkrun.setch, 1, nsets);
    if (!screen::windowOpen() || !screen::roomForLevel()) return;
    const screen::MenuAct keptAct = screen::menuact;
    screen::MenuAct act = keptAct;
    // The hint is off only while the dialog runs; no return lies between this change and the
    // restoring call after runScreen.
    act.hint = 0;
    screen::setMenuActions(act);
    bool ok = false;
    screen::runScreen([&] {
        using screen::dlglev;
        screen::DialogLevel level(0, 0, screen::grfgeom.width, screen::grfgeom.height);
        const int L = level.level();
        const int Lh = screen::ctltab.lineh, b = dlglev.border[L], T = dlglev.titleh[L];
        const int x1 = 140, y1 = 30, x2 = 20 * Lh + 220, y2 = T + 2 * b + 8 * Lh + 30;
        int n = 0;
        const std::string title = "Restart Fourier/Least-Squares refinement";
        screen::dlgframe(x1, y1, x2, y2, title, static_cast<int>(title.size()), 0, n);
        const int top = dlglev.iy1[L] + Lh;
        const int base = screen::levelBase(L);
        screen::optbtn(x1 + Lh, top, "Default     ", 12, 12, Lh, 1, 1, n);
        screen::optbtn(x1 + Lh, top + Lh + 4, "User defined", 12, 12, Lh, 0, 1, n);
        const int sx = x2 - 5 * Lh - b;
        const int cy = top, sy = top + static_cast<int>(2.5 * Lh);
        // A spin box takes three controls: up, down and its field. That makes 4 to 6 the cycles, 7
        // to 9 the set, 10 OK and 11 Cancel.
        const int cycleBox = n + 3;
        screen::spinbox(sx, cy, n);
        const int setBox = n + 3;
        screen::spinbox(sx, sy, n);
        auto captions = [&] {
            if (!screen::windowOpen()) return;
            const int grey = choice == 1 ? screen::colrole.c[2][screen::kHighLight] : screen::colrole.c[2][screen::kBodyFore];
            int xs[1] = {sx - 21 * static_cast<int>(screen::fontmet.charw)}, ys[1] = {cy + 2}, op = 90;
            screen::xwin(xs, ys, 20, op, "Number of cycle(s)  ", 20, grey, 0);
            ys[0] = sy + 2;
            op = 90;
            screen::xwin(xs, ys, 20, op, "Set #               ", 20, screen::colrole.c[2][screen::kBodyFore], 0);
        };
        auto fields = [&] {
            // Under "Default" the field shows 100, but cycles keeps the user's own count, which
            // appears again with "User defined".
            screen::numfield(cycleBox, "(I4)", 4, 4, 0.0, choice == 1 ? kMaxCycles : cycles, 0);
            screen::numfield(setBox, "(I4)", 4, 4, 0.0, set, 0);
        };
        captions();
        fields();
        const int by = static_cast<int>(y2 - b - 1.5 * Lh);
        const int okx = x1 + (x2 - x1) / 2 - 80;
        screen::addControl(n, okx, by, okx + 70, by + Lh, 1, 1, 0, 1, "OK");
        screen::button(n, 2, "   OK", 5);
        screen::addControl(n, okx + 90, by, okx + 160, by + Lh, 1, 1, 0, 1, "Cancel");
        screen::button(n, 1, " Cancel", 7);
        // OK was added just before Cancel, so n - 1 - base is its number within this level.
        screen::endControls(n, n - 1 - base);
        for (;;) {
            int px = 0, py = 0, k = 0;
            screen::evwait(px, py, k);
            if (k < -99 || k == -12) return;
            if (k == -1) continue;
            if (k <= 1) {
                screen::beep(100, 100);
                continue;
            }
            if (k == 2 || k == 3) {
                // The old mark is painted out before the new one is drawn; in the other order, a
                // click on the option already chosen would wipe its mark.
                screen::drawOptionMark(base + 1 + choice, screen::colrole.c[2][screen::kBodyBack]);
                choice = k - 1;
                screen::drawOptionMark(base + k, screen::colrole.c[2][screen::kBodyFore]);
                captions();
                fields();
                continue;
            }
            if (k == 4 || k == 5) {
                // The arrows change the count, within 0 to 100, only for "User defined"; under
                // "Default" they just redraw the fields.
                if (choice == 2) cycles = k == 4 ? std::min(cycles + 1, kMaxCycles) : std::max(cycles - 1, 0);
                fields();
                continue;
            }
            if (k == 7 || k == 8) {
                set = k == 7 ? std::min(set + 1, nsets) : std::max(set - 1, 1);
                fields();
                continue;
            }
            if (k == 10) {
                ok = true;
                return;
            }
            if (k == 11) return;
        }
    });
    screen::setMenuActions(keptAct);
    // The queue is tried only after OK and after the dialog level is gone, so a warning box from
    // queueRestart does not open on top of it. The -1 stands for "Default".
    if (ok && queueRestart(set, choice == 2 ? cycles : -1)) mode = 0;
}

}  // namespace zix::session
