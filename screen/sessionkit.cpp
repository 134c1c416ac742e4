/*
 * Small setters through which a session changes the window layer's shared cells without touching
 * them directly. They only store values and draw nothing, so a change shows when later code reads
 * the cells.
 */
#include "screen/sessionkit.h"

#include <algorithm>

#include "screen/palette.h"
#include "screen/screen.h"

namespace zix::screen {

void selectMainLevel(int noborder) {
    dlglev.level = 1;
    dlglev.kind[1] = 1;
    dlglev.curkind = 1;
    dlglev.noborder[1] = noborder;
}

void mainLevelFillsWindow() {
    dlglev.x1[1] = dlglev.ix1[1] = 0;
    dlglev.y1[1] = dlglev.iy1[1] = 0;
    dlglev.x2[1] = dlglev.ix2[1] = grfgeom.width;
    dlglev.y2[1] = dlglev.iy2[1] = grfgeom.height;
}

// Both the level and n are clamped to their tables, as last[L] also fixes where the next level's
// controls begin; rel is stored unchecked.
void endControls(int n, int rel) {
    const int L = std::clamp(dlglev.level, 1, kMaxLevels);
    dlglev.last[L] = std::clamp(n, 0, kMaxControls);
    ctltab.defctl[L] = rel;
}

void setMenuActions(const MenuAct& words) { menuact = words; }

void enableDrag(int on) { evdrag.enabled = on; }

void moveDragOrigin(int x, int y) {
    evdrag.px = x;
    evdrag.py = y;
}

void setCrosshairSwitch(int on) { xhstate.sw = on; }

// A kind or role out of range is ignored, leaving the table as it was.
void setRoleColour(int kind, int role, int colour) {
    if (kind >= 1 && kind <= 4 && role >= 1 && role <= 11) colrole.c[kind][role] = colour;
}

void setDrawingColour(int position, int colour) {
    if (position >= 1 && position <= 15) palette.drawuse[position] = colour;
}

void coverMainLevel() {
    const int L = std::clamp(dlglev.level, 1, kMaxLevels);
    if (L == 1) return;
    dlglev.x1[L] = dlglev.x1[1], dlglev.y1[L] = dlglev.y1[1], dlglev.x2[L] = dlglev.x2[1], dlglev.y2[L] = dlglev.y2[1];
    dlglev.ix1[L] = dlglev.ix1[1], dlglev.iy1[L] = dlglev.iy1[1];
    dlglev.ix2[L] = dlglev.ix2[1], dlglev.iy2[L] = dlglev.iy2[1];
    // L is at least 2 here, so L - 1 is a real level.
    dlglev.noborder[L] = dlglev.noborder[L - 1];
}
}  // namespace zix::screen
