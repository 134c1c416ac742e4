// The window colour dialog "Define Window Colours ...".
#include <algorithm>
#include <string>

#include "screen/colourdlg.h"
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

constexpr int kLeft = 160, kTop = 40;  // top left corner of the dialog
constexpr int kRoleUp = 3, kRoleDown = 4;  // control 2 is the role box
constexpr int kFirstSwatch = 5;        // controls 5..20: colours 0..15
constexpr int kMainWindow = 21, kDialogWindow = 22;
constexpr int kFirstPalette = 23;      // controls 23..26: palettes 1..4
constexpr int kOk = 27, kCancel = 28, kSave = 29, kDefault = 30;
constexpr int kMainSample = 3, kDialogSample = 4;  // window kinds of the sample

constexpr const char* kRoleCaptions[11] = {
    "HighLight        ", "Normal           ", "Shadow           ", "Body Background  ",
    "Body Foreground  ", "Title Background ", "Title Foreground ", "Button HighLight ",
    "Button Face      ", "Button Shadow    ", "Button Foreground"};

// The sample window of the main (kind 3) or the dialog window (kind 4) in
// its own colours, below the dialog.
void drawSample(int kind) {
    const int h = ctltab.lineh;
    DialogLevel level(0, 0, grfgeom.width, grfgeom.height, LevelPicture::callerKeeps, kind);
    const int L = level.level();
    const int b = dlglev.border[L], t = dlglev.titleh[L];
    const int x1 = 210, y1 = 428 - 2 * b - 3 * h - t, x2 = 340, y2 = 440;
    int n = 0;
    dlgframe(x1, y1, x2, y2, "Example", 7, 100, n);
    sunkbox(x1 + 20, y1 + 30, x1 + 80, y1 + 50, 1, 1);
    drawText(90, x1 + 25, y1 + 33, "Text", role(kBodyFore), 0);
    const int bx = (x1 + x2) / 2 - 35, by = static_cast<int>(y2 - b - 1.5 * h);
    addControl(n, bx, by, bx + 70, by + h, 0, 0, 0, 0, "Button");
    button(n, 1, "Button", 6);
    dlglev.last[L] = n;
}

class WindowColourDialog {
public:
    explicit WindowColourDialog(ColourDialogScreen& screen) : screen_(screen), L_(screen.level()) {}

    // Takes the sample colours from the current palette and draws the
    // dialog and the sample; the role shown is the first.
    void draw() {
        const int p = palette.cur;
        for (int r = 1; r <= 11; ++r) {
            colrole.c[1][r] = colrole.c[kMainSample][r] = palette.roles[p][r];
            colrole.c[2][r] = colrole.c[kDialogSample][r] = palette.roles[p + 4][r];
        }
        const int h = ctltab.lineh, H = h + 4, b = dlglev.border[L_], t = dlglev.titleh[L_];
        const int c = static_cast<int>(fontmet.charw);
        const int x2 = static_cast<int>(kLeft + 18.5 * H), y2 = kTop + static_cast<int>(11.5 * h) + 2 * b + t;
        int n = 0;
        dlgframe(kLeft, kTop, x2, y2, " Define Window Colours ...", 26, 0, n);
        box_[0] = kLeft + 10;
        box_[1] = dlglev.iy1[L_] + h;
        box_[2] = box_[0] + textWidth("Button Foreground") + c;
        box_[3] = box_[1] + h + 4;
        addControl(n, box_[0], box_[1], box_[2], box_[3], 0, 0, 0, 0);
        sunkbox(box_[0], box_[1], box_[2], box_[3], 1, 1);
        const int ax = (box_[0] + box_[2] - h) / 2;
        arrowbtn(ax, box_[1] + 2 * h, ax + h, box_[1] + 3 * h, 3, n + 1);
        arrowbtn(ax, box_[1] + 3 * h + 3, ax + h, box_[1] + 4 * h + 3, 4, n + 2);
        n += 2;
        const int sx = box_[2] + H, top = box_[1];
        drawSwatches(paletteSwatchGrid(sx, top, (x2 - b - H / 2) - sx, H), n);
        radgrp(h, box_[0], top + 5 * H, box_[2], top + 7 * H, sample_ == kMainSample ? 1 : 2,
               {"Main window  ", "Dialog window"}, 13, n, 1, 1);
        const int gy = static_cast<int>(top + 4.6 * H);
        paletteOptions(sx, gy, sx + 10 * H, gy + 3 * h, n);
        buttonRow({"   OK", " Cancel", "  Save", "Default"}, ctltab.defctl[L_] == 0 ? 1 : 0, n);
        dlglev.last[L_] = n;
        drawSample(sample_);
        showRole(1);
    }

    // The role box shows role r and the focus mark goes to its colour.
    void showRole(int r) {
        shown_ = r;
        const int back = role(kBodyBack);
        fillrect(box_[0] + 2, box_[1] + 2, box_[2] - 2, box_[3] - 2, back, back);
        drawText(90, box_[0] + 4, box_[1] + 5, kRoleCaptions[r - 1], role(kBodyFore), 0);
        focmark(levelBase(L_) + kFirstSwatch + std::clamp(colrole.c[sample_][r], 0, 15));
    }
    void nextRole() { showRole(shown_ % 11 + 1); }
    void previousRole() { showRole(shown_ == 1 ? 11 : shown_ - 1); }

    void colour(int c) {
        colrole.c[sample_][shown_] = c;
        drawSample(sample_);
    }

    void chooseWindow(int kind) {
        const int base = levelBase(L_);
        drawOptionMark(base + (sample_ == kMainSample ? kMainWindow : kDialogWindow), role(kBodyBack));
        sample_ = kind;
        drawOptionMark(base + (kind == kMainSample ? kMainWindow : kDialogWindow), role(kBodyFore));
        drawSample(sample_);
    }

    void switchTo(int p) {
        switchPalette(levelBase(L_) + kFirstPalette, p);
        screen_.putBack();
        draw();
    }

    void takeDefaults() {
        const int p = palette.cur;
        for (int r = 1; r <= 11; ++r) {
            colrole.c[1][r] = colrole.c[kMainSample][r] = palette.defroles[p][r];
            colrole.c[2][r] = colrole.c[kDialogSample][r] = palette.defroles[p + 4][r];
        }
        drawSample(sample_);
    }

    // The sample colours become the windows' and the current palette's.
    void keep() {
        const int p = palette.cur;
        for (int r = 1; r <= 11; ++r) {
            colrole.c[1][r] = palette.roles[p][r] = colrole.c[kMainSample][r];
            colrole.c[2][r] = palette.roles[p + 4][r] = colrole.c[kDialogSample][r];
        }
    }

private:
    ColourDialogScreen& screen_;
    int L_;
    int box_[4] = {};
    int shown_ = 1;
    int sample_ = kDialogSample;
};

}  // namespace

void wcoldlg(int& result) {
    runColourDialog(0, 0, grfgeom.width, grfgeom.height, [&](ColourDialogScreen& screen) {
        const int L = screen.level();
        ctltab.defctl[L] = 0;
        WindowColourDialog dlg(screen);
        dlg.draw();
        int px = 0, py = 0, k = 0;
        while (nextSettingsEvent(px, py, k, result)) {
            if (k == kRoleUp) {
                dlg.nextRole();
            } else if (k == kRoleDown) {
                dlg.previousRole();
            } else if (k >= kFirstSwatch && k < kFirstSwatch + 16) {
                dlg.colour(k - kFirstSwatch);
            } else if (k == kMainWindow || k == kDialogWindow) {
                dlg.chooseWindow(k == kMainWindow ? kMainSample : kDialogSample);
            } else if (k >= kFirstPalette && k < kFirstPalette + 4) {
                dlg.switchTo(k - kFirstPalette + 1);
            } else if (k == kDefault) {
                dlg.takeDefaults();
            } else if (k == kSave) {
                dlg.keep();
            } else if (k == kOk) {
                result = -13;
                dlg.keep();
                int status = 0;
                palsave(status);
                if (status < 0) return ColourDialogEnd::fileFailed;
                ctltab.defctl[L] = 0;
                return status == 1 ? ColourDialogEnd::screenRestored : ColourDialogEnd::normal;
            } else if (k == kCancel) {
                result = kCancel - 1;  // 27, as the callers know it
                int status = 0;
                palread(status);
                if (status < 0) return ColourDialogEnd::fileFailed;
                ctltab.defctl[L] = 0;
                return ColourDialogEnd::normal;
            } else {
                beep(100, 100);
            }
        }
        // The event that ended it: the redraw key or a navigation key.
        result = k;
        return ColourDialogEnd::normal;
    });
}

}  // namespace zix::screen
