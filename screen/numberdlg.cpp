/*
 * Lets the user step a number in a modal loop that works directly on the caller's variable, so box
 * and variable agree after each click. Cancel and -12 therefore have to write the entry value
 * back. Controls are registered in the order frame, box, arrows, buttons, and their numbers are
 * noted as they arise, relative to the level, because evwait reports them that way.
 */
#include "screen/numberdlg.h"

#include <algorithm>
#include <string>

#include "screen/dialogkit.h"
#include "screen/dlglevel.h"
#include "screen/dlgparts.h"
#include "screen/screen.h"
#include "screen/xwstate.h"

namespace zix::screen {

void numberDialog(int x1, int y1, int x2, int y2, std::string_view title, std::string_view caption, int minimum,
                  int& value, int& result) {
    if (!windowOpen()) return;
    const int entry = value;
    runScreen([&] {
        DialogLevel level(0, 0, grfgeom.width, grfgeom.height);
        const int L = level.level();
        int n = 0;
        dlgframe(x1, y1, x2, y2, title, static_cast<int>(title.size()), 0, n);
        const int lh = ctltab.lineh;
        const int ix = dlglev.ix1[L], iy = dlglev.iy1[L];
        drawText(90, ix + lh / 2, iy + lh / 2 + 3, std::string(caption), role(kBodyFore), 0);
        const int boxX = ix + lh / 2, boxY = iy + 2 * lh, boxW = 5 * lh / 2;
        addControl(n, boxX, boxY, boxX + boxW, boxY + lh, 0, 0, 0, 0);
        // Kept as the absolute number for numfield, unlike the arrow and button numbers below.
        const int box = n;
        sunkbox(boxX, boxY, boxX + boxW, boxY + lh, 1, 1);
        numfield(box, "(i3)", 4, 3, 0.0, value, 2);
        const int ax = boxX + boxW + 4;
        addControl(n, ax, boxY, ax + lh, boxY + lh, 1, 1, 1, 0);
        arrowbtn(ax, boxY, ax + lh, boxY + lh, 3, n);
        const int up = n - levelBase(L);
        addControl(n, ax + lh + 2, boxY, ax + 2 * lh + 2, boxY + lh, 1, 1, 1, 0);
        arrowbtn(ax + lh + 2, boxY, ax + 2 * lh + 2, boxY + lh, 4, n);
        const int down = n - levelBase(L);
        buttonRow({"  OK", "Cancel"}, 1, n);
        // buttonRow leaves n at its last button, Cancel, so OK is the one before.
        const int ok = n - 1 - levelBase(L), cancel = n - levelBase(L);
        dlglev.last[L] = n;
        int x = 0, y = 0, k = 0;
        for (;;) {
            evwait(x, y, k);
            if (k == -12) {
                value = entry;
                result = -12;
                return;
            }
            if (k == -1) continue;
            if (k == up || k == down) {
                // Only the downward step is held at the minimum: with minimum 1 a value of 1 stays
                // 1.
                value = k == up ? value + 1 : std::max(minimum, value - 1);
                numfield(box, "(i3)", 4, 3, 0.0, value, 2);
            } else if (k == ok) {
                result = 1;
                return;
            } else if (k == cancel) {
                value = entry;
                result = 2;
                return;
            } else {
                refuseBeep();
            }
        }
    });
}

}  // namespace zix::screen
