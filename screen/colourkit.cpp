// The swatches, the palette options and the run of the colour dialogs.
#include "screen/colourkit.h"

#include <algorithm>
#include <cstdio>

#include "screen/dialogkit.h"
#include "screen/dlglevel.h"
#include "screen/palette.h"
#include "screen/pickers.h"
#include "screen/screen.h"
#include "screen/xwstate.h"

namespace zix::screen {

// Eight columns 1.3 widths apart span 7 * 1.3 + 1 = 10.1 widths, so dividing by 10.1 makes the row
// fill freeWidth exactly.
SwatchGrid paletteSwatchGrid(int left, int top, double freeWidth, int unit) {
    const double w = freeWidth / 10.1;
    return SwatchGrid{static_cast<double>(left), static_cast<double>(top), 1.3, w, 2.3, static_cast<double>(unit),
                      w, 2 * unit};
}

// The pitch is the swatch plus a 5-pixel gap both ways: size 20 puts columns 25 and rows 45 pixels
// apart.
SwatchGrid fixedSwatchGrid(int left, int top, int size) {
    return SwatchGrid{static_cast<double>(left), static_cast<double>(top), 1.0, static_cast<double>(size + 5), 1.0,
                      static_cast<double>(2 * size + 5), static_cast<double>(size), 2 * size};
}

// Colour k sits in column k % 8 of row k / 8, so 11 is the fourth swatch of the second row. Inert
// colours are still drawn and registered, only with their flags at 0.
void drawSwatches(const SwatchGrid& g, int& n, std::initializer_list<int> inert) {
    for (int k = 0; k < 16; ++k) {
        const int x = static_cast<int>(g.left + (k % 8) * g.colRatio * g.colUnit);
        const int y = static_cast<int>(g.top + (k / 8) * g.rowRatio * g.rowUnit);
        const int xe = static_cast<int>(x + g.width);
        const bool off = std::find(inert.begin(), inert.end(), k) != inert.end();
        addControl(n, x, y, xe, y + g.height, off ? 0 : 1, 0, 0, off ? 0 : 1);
        fillrect(x, y, xe, y + g.height, role(kShadow), k);
        // Repaints the upper half inside the outline in entry k + 16; the lower half keeps base
        // colour k.
        fillrect(x + 1, y + 1, xe - 1, y + g.height / 2, k + 16, k + 16);
    }
}

// Options 1 and 2 fill the left column, 3 and 4 the right. They are created in palette order
// because switchPalette finds an option's control as firstOption + p - 1.
void paletteOptions(int x1, int y1, int x2, int y2, int& n) {
    const int h = ctltab.lineh;
    sunkbox(x1, y1, x2, y2, 1, 1);
    for (int p = 1; p <= 4; ++p) {
        char cap[16];
        std::snprintf(cap, sizeof cap, "Palette%2d", p);
        const int x = (p <= 2 ? x1 : (x1 + x2) / 2) + h;
        const int y = y1 + h / 2 + ((p - 1) % 2) * (3 * h / 2);
        optbtn(x, y, cap, 9, 9, h, p == palette.cur ? 1 : 0, 1, n);
    }
}

void switchPalette(int firstOption, int p) {
    // The old mark must be wiped before palette.cur changes, since its control number is derived
    // from it.
    drawOptionMark(firstOption + palette.cur - 1, role(kBodyBack));
    drawOptionMark(firstOption + p - 1, role(kBodyFore));
    palette.cur = p;
    loadCurrentBaseColours();
    for (int r = 1; r <= 11; ++r) {
        // Role sets p and p + 4 belong together: palette 2 takes sets 2 and 6.
        colrole.c[1][r] = palette.roles[p][r];
        colrole.c[2][r] = palette.roles[p + 4][r];
    }
}

ColourDialogScreen::ColourDialogScreen(int level, int x1, int y1, int x2, int y2)
    : level_(level), x1_(x1), y1_(y1), x2_(x2), y2_(y2) {
    // Remembers whether a picture was really pushed, so that the destructor never pops one
    // belonging to someone else.
    held_ = pushPicture(x1, y1, x2, y2);
}

ColourDialogScreen::~ColourDialogScreen() {
    if (held_) popPicture(x1_, y1_);
}

// Pushes the picture again after showing it, which leaves one for the destructor or the next call.
void ColourDialogScreen::putBack() {
    if (held_) popPicture(x1_, y1_);
    held_ = pushPicture(x1_, y1_, x2_, y2_);
}

bool runColourDialog(int x1, int y1, int x2, int y2,
                     const std::function<ColourDialogEnd(ColourDialogScreen&)>& body) {
    if (!windowOpen() || !roomForLevel()) return false;
    // Taken before the body runs, as the dialog changes both globals in place.
    const Palette before = palette;
    const ColRole keepRoles = colrole;
    bool clean = false;  // ended by one of its own ways, not by a failure
    const bool shown = runScreen([&] {
        // Declared before the screen, so the picture is put back while the level still exists.
        DialogLevel level(0, 0, grfgeom.width, grfgeom.height, LevelPicture::callerKeeps);
        ColourDialogScreen screen(level.level(), x1, y1, x2, y2);
        const ColourDialogEnd end = body(screen);
        // The read-only warning has put the picture back already.
        if (end == ColourDialogEnd::screenRestored) screen.held_ = false;
        // Stays false if the body never gets this far, which leads to the rollback below.
        clean = end != ColourDialogEnd::fileFailed;
    });
    if (shown && clean) return true;
    // A failed screen, a file that could not be read back or written: the
    // palette in memory and on the display is the one the dialog found.
    palette = before;
    colrole = keepRoles;
    if (windowOpen()) palbld(palette.load);
    return false;
}

}  // namespace zix::screen
