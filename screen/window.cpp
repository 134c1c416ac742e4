#include "screen/window.h"

#include "screen/startdlg.h"

namespace zix::screen {

GrfGeom grfgeom;
FontMet fontmet;
ColRole colrole;
StatText stattext;
PlanBox planbox;
DlgLev dlglev;
CtlTab ctltab;
WaitTime waittime;
MenuAct menuact;


void setWindowWanted(bool wanted) { grfgeom.wmode = wanted ? 1 : 0; }

void setWindowSize(int width, int height) {
    grfgeom.width = width;
    grfgeom.height = height;
}

void keepStartSize() {
    grfgeom.startw = grfgeom.width;
    grfgeom.starth = grfgeom.height;
}

void offerAllMenuActions() { menuact.hint = menuact.help = menuact.third = 1; }

void setStatusText(const std::string& text, int length) {
    stattext.text = text;
    stattext.len = length;
    stattext.mark = 1;
}

namespace {
bool helpOpen = false;
bool hardCopyRedraw = false;
}  // namespace

// The About box without a time-out.
void about() { aboutBox(0); }

bool helpBusy() { return helpOpen; }
void setHelpBusy(bool busy) { helpOpen = busy; }
bool hardCopyDrawing() { return hardCopyRedraw; }
void setHardCopyDrawing(bool drawing) { hardCopyRedraw = drawing; }
void clearWindowFlags() { helpOpen = hardCopyRedraw = false; }

bool registerControl(int n, int x1, int y1, int x2, int y2, int active, int pressed, int repeat,
            int tabstop) {
    if (n < 1 || n > kMaxControls) return false;
    ctltab.x1[n] = x1;
    ctltab.y1[n] = y1;
    ctltab.x2[n] = x2;
    ctltab.y2[n] = y2;
    ctltab.active[n] = active;
    ctltab.pressed[n] = pressed;
    ctltab.repeat[n] = repeat;
    ctltab.tabstop[n] = tabstop;
    ctltab.id[n] = n;
    ctltab.caption[n].clear();
    return true;
}

}  // namespace zix::screen
