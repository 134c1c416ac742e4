/*
 * Runs the model window from loading the atoms to the end of the session. molwin sets up style,
 * view state and drawing area, then nests two loops: the outer one loads geometry and bonds, the
 * inner one fits the view and hands control to the installed session, whose return word picks the
 * loop to repeat. The drag hooks work apart from that path and share the sign of the display radii
 * and the draghid marks.
 */
#include "model/window.h"

#include <algorithm>
#include <cmath>

#include "control/seams.h"
#include "lists/peak_list.h"
#include "model/draw.h"
#include "model/fit.h"
#include "model/load.h"
#include "model/store.h"
#include "model/transforms.h"
#include "model/view.h"
#include "platform/seam.h"
#include "screen/calls.h"
#include "screen/screen.h"
#include "screen/window.h"

namespace zix::model {

namespace {

// Without a session the driver's picture is drawn once and the session
// ends with the mode word as it came.
void batchSession(std::array<double, 9>& /*m*/, int& /*ret*/) { redraw(); }
const SessionServices kBatchSession{batchSession};
platform::Seam<SessionServices> g_session{kBatchSession};

// A mouse drag over the model: sticks, and only the unexpanded model while
// the button is held.
int dragBegin() {
    const int saved = molbnd.pstyle;
    molbnd.pstyle = 1;
    if (molat.natoms > 0) {
        for (int i = molsym.natoms0 + 1; i <= molat.natoms; ++i) {
            // Only positive radii are flipped and marked, say 1.5 to -1.5, so copies hidden before
            // the drag stay hidden after it.
            if (molat.disprad[i] > 0.0) {
                molat.disprad[i] = -molat.disprad[i];
                molwrk.draghid[i] = 1;
                molwrk.dragging = 1;
            }
        }
        // Hiding comes first, so that box, scale and projection are worked out from the changed
        // radii.
        molbox();
        molview.fitmode = 5;
        winscl(5);
        project();
    }
    return saved;
}

void dragRestore(int style) { molbnd.pstyle = style; }

// Every release: the copies hidden by the drag are shown again, wherever
// the button went up.
void dragEnd() {
    if (!molwrk.dragging) return;
    // The scan covers the whole table, so no mark outlives the drag even if the model shrank
    // meanwhile. The sign test leaves a radius alone that has become positive again.
    for (int i = 1; i <= kMaxEntries; ++i) {
        if (!molwrk.draghid[i]) continue;
        molwrk.draghid[i] = 0;
        if (i <= molat.natoms + molat.nadd && molat.disprad[i] < 0.0) molat.disprad[i] = -molat.disprad[i];
    }
    molwrk.dragging = 0;
}

}  // namespace

void installSessionServices(const SessionServices* services) { g_session.install(services); }

void molmenu(std::array<double, 9>& m, int& ret) { g_session().molmenu(m, ret); }

void molwin(int mode) {
    if (screen::grfgeom.wmode != 1) return;
    const int saved = molview.retword;
    molview.retword = 0;
    molbnd.pi = 4.0 * std::atan(1.0);
    // Modes up to 2 are themselves the style; higher modes keep the current style, with 2 standing
    // in for an unset 0.
    if (mode <= 2) {
        molbnd.pstyle = mode;
        molview.drawonly = 1;
    } else {
        if (molbnd.pstyle == 0) molbnd.pstyle = 2;
        molview.drawonly = 0;
    }
    molview.perspd = kNoPerspective;
    molview.savstyle = molbnd.pstyle;
    const int L = std::clamp(screen::dlglev.level, 1, screen::kMaxLevels);
    if (molview.drawonly)
        screen::fillrect(screen::dlglev.ix1[L], screen::dlglev.iy1[L], screen::dlglev.ix2[L],
                         screen::dlglev.iy2[L] - (L == 1 ? screen::dlglev.foot : 0), 0, 0);
    const double w = screen::dlglev.ix2[L] - screen::dlglev.ix1[L];
    const double h = screen::dlglev.iy2[L] - screen::dlglev.iy1[L];
    molbnd.area = {static_cast<double>(screen::dlglev.ix1[L]), static_cast<double>(screen::dlglev.iy1[L]),
                   static_cast<double>(screen::dlglev.ix2[L]), static_cast<double>(screen::dlglev.iy2[L]), w, h};
    // An area without width or height gets aspect 1, which avoids a division by zero.
    molview.aspect = w > 0.0 && h > 0.0 ? w / h : 1.0;
    Mat3 m = kIdentity;
    for (;;) {  // load
        if (!cellgeo()) return;
        prinax(1);
        if (lists::connls.count == -1)
            bonddst(1);
        else
            bondcon(1);
        int ret = 0;
        for (;;) {  // fit
            molbnd.bbox = kEmptyBox;
            // A 4 found on entry is handed to the session on each pass; otherwise it gets the word
            // stored by the pass before.
            ret = saved == 4 ? 4 : molview.retword;
            if (viewOrientation().set) {
                viewset();
            } else {
                storeViewOrientation(kIdentity);
                viewini(m, 0, 1);
            }
            molmenu(m, ret);
            molview.retword = ret;
            // Word 1 repeats the fit alone, 2 leaves this loop to load again, and the rest end the
            // driver. The batch session returns its 0 or 4 unchanged and so ends after one
            // picture.
            if (ret != 1) break;
        }
        if (ret != 2) return;
    }
}

void unsetModelDisplay() {
    molview.frameon = 0;
    setPackingWord(0);
}

void resetDisplayDefaults() {
    setPackingWord(0);
    plotopt.balmode = 1;
    plotopt.probab = 0.5;
}

void connectModelWindow() {
    // Both tables are static because the installers receive their addresses.
    static const control::ModelWindowServices kModelWindow{&molwin, &unsetModelDisplay};
    control::installModelWindowServices(&kModelWindow);
    static const screen::ModelDrag kDrag{dragBegin, dragRestore, dragEnd};
    screen::installModelDrag(&kDrag);
}

}  // namespace zix::model
