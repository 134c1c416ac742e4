// The Tetrahedron action of the model window: the central atom and two of
// its neighbours picked on a button bar, then the tetrahedron completed.
#include <string>

#include "model/build.h"
#include "model/draw.h"
#include "model/picks.h"
#include "model/select.h"
#include "model/store.h"
#include "screen/dlglevel.h"
#include "screen/menus.h"
#include "screen/menutab.h"
#include "screen/screen.h"
#include "screen/window.h"

namespace zix::model {

namespace {

const std::string kWarning = "      W A R N I N G . . ";

// One pick step on the OK/Cancel bar: the status text, then clicks pick up
// to `wanted` atoms. true after OK with the atoms picked, false after
// Cancel (the bar closed then).
bool pickStep(const std::string& prompt, int wanted, const std::string& tooFew) {
    for (;;) {
        setModelStatus(prompt);
        screen::setCurrentMenu(14);
        screen::menubar();
        screen::statline();
        clearPicks();
        int x = 0, y = 0, k = 0;
        bool again = false;
        for (;;) {
            screen::evwait(x, y, k);
            if (k == 0) {
                if (picks.npick < wanted) {
                    pickat(x, y, 1);
                    screen::statline();
                } else {
                    screen::beep(100, 100);
                }
            } else if (k == -12) {
                screen::rubband(screen::dlglev.ix1[1], screen::dlglev.iy1[1], 0, 0, 0);
                screen::menuend();
                again = true;
                break;
            } else if (k == 1) {
                if (picks.npick >= wanted) break;
                int answer = 0;
                screen::msgbox(kWarning, static_cast<int>(kWarning.size()), tooFew, static_cast<int>(tooFew.size()), 1,
                               answer);
            } else if (k == 2) {
                screen::menuend();
                return false;
            }
        }
        if (again) continue;
        screen::menuend();
        return true;
    }
}

}  // namespace

void tetra(int& result) {
    result = 1;
    const int menu = screen::menutab.current;
    if (!pickStep("Click on central atom", 1, "The central atom of the tetrahedron must be selected !")) {
        screen::setCurrentMenu(menu);
        return;
    }
    const int a = picks.picked[1];
    if (!pickStep("Click on a couple of atoms", 2, "Two atoms must be selected !")) {
        screen::setCurrentMenu(menu);
        return;
    }
    tetraBuild(a, picks.picked[1], picks.picked[2], result);
    screen::setCurrentMenu(menu);
    if (result == 0) redraw();
}

}  // namespace zix::model
