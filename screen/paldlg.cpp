// The palette dialog "Define Palette ...".
#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "screen/colourkit.h"
#include "screen/dialogkit.h"
#include "screen/dlglevel.h"
#include "screen/dlgparts.h"
#include "screen/palette.h"
#include "screen/pickers.h"
#include "screen/screen.h"
#include "screen/xwstate.h"

namespace zix::screen {

namespace {

constexpr int kLeft = 160, kTop = 60;  // top left corner of the dialog
// These numbers follow from the order in draw(): the title bar is 1, the three spin boxes take
// 2..10, then come swatches, palettes and buttons. Adding or moving a control there shifts all of
// them.
constexpr int kFirstSwatch = 11;        // controls 11..26: colours 0..15
constexpr int kFirstPalette = 27;       // controls 27..30: palettes 1..4
constexpr int kOk = 31, kCancel = 32, kSave = 33, kDefault = 34;

// Edits a working copy of the current palette's colours. Spin steps reach the screen through
// palbld at once, but palette.disp only through keep(), while takeDefaults() writes to
// palette.disp directly.
class PaletteDialog {
public:
    explicit PaletteDialog(int level) : L_(level) {
        // The palette tables count colours from 1 and work_ from 0, hence the shift by one here
        // and in the copies below.
        for (int i = 0; i < 256; ++i) work_[static_cast<size_t>(i)] = palette.disp[palette.cur][i + 1];
    }

    // Draws the dialog in the colours of the current palette and registers its controls.
    void draw() {
        const int h = ctltab.lineh, b = dlglev.border[L_], t = dlglev.titleh[L_];
        const int c = static_cast<int>(fontmet.charw);
        const int label = textWidth("Green") + 2 * c + b;
        const int x2 = kLeft + label + 19 * h, y2 = kTop + static_cast<int>(11.5 * h) + 2 * b + t;
        int n = 0;
        dlgframe(kLeft, kTop, x2, y2, " Define Palette ...", 19, 0, n);
        const int sx = kLeft + label, top = dlglev.iy1[L_] + h / 2;
        const char* const names[3] = {"Red", "Green", "Blue"};
        for (int i = 0; i < 3; ++i) {
            spinbox(sx, top + 3 * i * h, n);
            drawText(90, kLeft + b + c, top + 3 * i * h + h / 2 + 3, names[i], role(kBodyFore), 0);
        }
        const double S = (x2 - b - h / 2) - (sx + 5 * h);
        drawSwatches(paletteSwatchGrid(sx + 5 * h, top, S, h), n);
        const int gx1 = static_cast<int>(sx + 5 * h), gy1 = static_cast<int>(top + 4.6 * h);
        paletteOptions(gx1, gy1, x2 - b - h / 2, gy1 + 3 * h, n);
        // OK is marked as the default only while no control has the focus; a redraw after a
        // palette change keeps a selected swatch instead.
        const bool noDefault = ctltab.defctl[L_] == 0;
        buttonRow({"   OK", " Cancel", "  Save", "Default"}, noDefault ? 1 : 0, n);
        dlglev.last[L_] = n;
        if (selected() > 0) focmark(levelBase(L_) + selected());
        showValues();
    }

    // The swatch holding the focus (its relative control), 0 when none does.
    int selected() const {
        const int d = ctltab.defctl[L_];
        return d >= kFirstSwatch && d < kFirstSwatch + 16 ? d : 0;
    }

    // The value boxes show the selected colour's components, blank without one.
    void showValues() {
        const int s = selected();
        int rgb[3] = {0, 0, 0};
        if (s > 0) rgbunp(work_[static_cast<size_t>(s - kFirstSwatch)], rgb[0], rgb[1], rgb[2]);
        for (int i = 0; i < 3; ++i)
            numfield(levelBase(L_) + 4 + 3 * i, "(I3)", 4, s > 0 ? 3 : 0, 0.0, rgb[i], 0);
    }

    // Spin arrow of relative control k: one step of the component.
    void spin(int k) {
        const int s = selected();
        if (s == 0) return;
        // Each component owns three controls: up, down and value box. Control 5 gives component 1,
        // green, up; control 6 gives green, down.
        const int comp = (k - 2) / 3, up = (k - 2) % 3 == 0;
        int rgb[3];
        int& word = work_[static_cast<size_t>(s - kFirstSwatch)];
        rgbunp(word, rgb[0], rgb[1], rgb[2]);
        // Components stay within 0..63, so a step at either end changes nothing.
        rgb[comp] = std::clamp(rgb[comp] + (up ? 1 : -1), 0, 63);
        word = rgbpak(rgb[0], rgb[1], rgb[2]);
        palbld(work_.data());
        showValues();
    }

    // Steps not yet kept are lost here, since the working copy is reloaded from palette p. The
    // whole dialog is drawn again in the new palette's colours.
    void switchTo(int p) {
        switchPalette(levelBase(L_) + kFirstPalette, p);
        loadWork(palette.disp[p]);
        draw();
    }

    // Overwrites the displayed colours of the current palette straight away, without waiting for
    // Save or OK.
    void takeDefaults() {
        const int p = palette.cur;
        std::copy(palette.defc[p] + 1, palette.defc[p] + 257, palette.disp[p] + 1);
        loadWork(palette.disp[p]);
        if (selected() > 0) focmark(levelBase(L_) + selected());
        showValues();
    }

    // The working copy becomes the current palette's displayed colours.
    void keep() {
        std::copy(work_.begin(), work_.end(), palette.disp[palette.cur] + 1);
        if (selected() > 0) focmark(levelBase(L_) + selected());
    }

private:
    void loadWork(const int* disp) {
        for (int i = 0; i < 256; ++i) work_[static_cast<size_t>(i)] = i < 16 ? disp[i + 1] : 0;
        palbld(work_.data());
    }

    int L_;
    std::array<int, 256> work_{};
};

}  // namespace

// Runs the dialog until OK, Cancel or an end reported by nextSettingsEvent. Save only copies into
// palette.disp and leaves the dialog open; palsave is called on OK alone.
void paldlg(int& result) {
    runColourDialog(0, 0, grfgeom.width, grfgeom.height, [&](ColourDialogScreen& screen) {
        const int L = screen.level();
        ctltab.defctl[L] = 0;
        PaletteDialog dlg(L);
        dlg.draw();
        int px = 0, py = 0, k = 0;
        while (nextSettingsEvent(px, py, k, result)) {
            if (k >= 2 && k <= 10) {
                // Controls 4, 7 and 10 are the value boxes; a click on them is ignored without a
                // beep.
                if (k % 3 != 1) dlg.spin(k);
                continue;
            }
            if (k >= kFirstSwatch && k < kFirstSwatch + 16) {
                focmark(levelBase(L) + k);
                dlg.showValues();
                continue;
            }
            if (k >= kFirstPalette && k < kFirstPalette + 4) {
                dlg.switchTo(k - kFirstPalette + 1);
                continue;
            }
            if (k == kDefault) {
                dlg.takeDefaults();
                continue;
            }
            if (k == kSave) {
                dlg.keep();
                continue;
            }
            if (k == kCancel) {
                result = -27;
                int status = 0;
                // Save and Default may already have changed palette.disp, so dropping the working
                // copy is not enough and the palettes are read again.
                palread(status);
                ctltab.defctl[L] = 0;
                return status >= 0 ? ColourDialogEnd::normal : ColourDialogEnd::fileFailed;
            }
            if (k == kOk) {
                result = -13;
                // Must come before palsave, or the last spin steps would be missing from what is
                // saved.
                dlg.keep();
                int status = 0;
                palsave(status);
                // After a failed save the roles are not applied and the focus is not cleared.
                if (status < 0) return ColourDialogEnd::fileFailed;
                applyPaletteRoles();
                ctltab.defctl[L] = 0;
                return status == 1 ? ColourDialogEnd::screenRestored : ColourDialogEnd::normal;
            }
            beep(100, 100);
        }
        return ColourDialogEnd::normal;
    });
}

}  // namespace zix::screen
