// The drawing colour dialog "Define Drawing Colours ..." and the polyhedra
// colour dialog "Define Polyhedra Colours ...": one item shown at a time,
// cycled with two arrows, and the swatches of the base colours.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/text.h"
#include "screen/colourdlg.h"
#include "screen/colourkit.h"
#include "screen/dialogkit.h"
#include "screen/dlglevel.h"
#include "screen/dlgparts.h"
#include "screen/palette.h"
#include "screen/screen.h"
#include "screen/xwstate.h"

namespace zix::screen {

namespace {

// Every position in draw() and in the edge functions below is counted from this corner, and
// runItemDialog saves the picture from it, so frame, contents and saved rectangle move together.
constexpr int kLeft = 160, kTop = 100;  // top left corner of both dialogs
constexpr int kItemUp = 3, kItemDown = 4;  // control 2 is the item box
// These numbers count from the level's first control and depend on the order in which draw()
// registers things. A control added or moved there shifts all that follow it. Absolute numbers
// need levelBase(L_) added.
constexpr int kFirstSwatch = 5;         // controls 5..20: colours 0..15
constexpr int kFirstPalette = 21;       // controls 21..24: palettes 1..4
constexpr int kOk = 25, kCancel = 26, kSave = 27, kDefault = 28;
const std::string kEmptyItem = "~";

// One of the two dialogs: its items, where it draws and what a colour does.
struct ItemDialogShape {
    bool drawing;                      // the drawing colour dialog, else the polyhedra one
    std::vector<std::string> captions; // "~" for an item not offered
    std::function<int&(int item)> colourOf;
};

// The text `s` cut or blank-padded to n characters.
std::string fixed(std::string s, size_t n) {
    s.resize(n, ' ');
    return s;
}

// Holds only the view: the item shown and where its box lies. The colours live behind
// shape_.colourOf. Both screen and shape are kept as references and must outlive the object.
class ItemColourDialog {
public:
    ItemColourDialog(ColourDialogScreen& screen, const ItemDialogShape& shape)
        : screen_(screen), L_(screen.level()), shape_(shape) {}

    // The dialog's right and lower edges on level L.
    static int right(int L) {
        // The edges take L as a parameter because the caller needs them before the level is open,
        // to know which rectangle to save; draw() later uses the same functions.
        const int h = ctltab.lineh, b = dlglev.border[L];
        return kLeft + textWidth("Ghost") + 2 * static_cast<int>(fontmet.charw) + 2 * b + 19 * h;
    }
    static int polyhedraRight(int L) {
        const int h = ctltab.lineh, b = dlglev.border[L];
        // Leaves room for the item box and eight fixed swatches. With h = 16 a swatch is 20 wide
        // and the row 8·20 + 7·5 = 195; it starts 13 right of the item box, and 25 pixels remain
        // before the right border.
        return kLeft + 14 * textWidth("A") + 2 * static_cast<int>(fontmet.charw) + 2 * b + 9 * (h + 4) + h + 45;
    }
    static int bottom(int L) {
        return kTop + static_cast<int>(11.5 * ctltab.lineh) + 2 * dlglev.border[L] + dlglev.titleh[L];
    }

    void draw() {
        const int h = ctltab.lineh, H = h + 4, b = dlglev.border[L_];
        const int c = static_cast<int>(fontmet.charw);
        const int x2 = shape_.drawing ? right(L_) : polyhedraRight(L_);
        // The count restarts at each call, so a redraw after a palette switch gives the controls
        // the same numbers again.
        int n = 0;
        if (shape_.drawing)
            dlgframe(kLeft, kTop, x2, bottom(L_), " Define Drawing Colours ...", 27, 0, n);
        else
            dlgframe(kLeft, kTop, x2, bottom(L_), " Define Polyhedra Colours ...", 29, 0, n);
        if (shape_.drawing) {
            box_[0] = kLeft + b + c;
            box_[1] = dlglev.iy1[L_] + h;
            box_[2] = box_[0] + 130;
            box_[3] = box_[1] + h;
        } else {
            box_[0] = kLeft + b + h / 2;
            box_[1] = kTop + 40;
            box_[2] = box_[0] + 14 * textWidth("A") + 2 * c;
            box_[3] = kTop + 60;
        }
        // Registered as inactive, yet it must take its number, or the arrows would not become
        // controls 3 and 4.
        addControl(n, box_[0], box_[1], box_[2], box_[3], 0, 0, 0, 0);
        sunkbox(box_[0], box_[1], box_[2], box_[3], 1, 1);
        const int ay = shape_.drawing ? box_[1] + 45 : kTop + 85;
        arrowbtn(kLeft + 65, ay, kLeft + 65 + h, ay + h, 3, n + 1);
        // The second arrow starts h + 1 lower, so the two squares touch without sharing a pixel
        // row: with h = 16 they cover ay..ay+16 and ay+17..ay+33.
        arrowbtn(kLeft + 65, ay + h + 1, kLeft + 65 + h, ay + 2 * h + 1, 4, n + 2);
        // arrowbtn leaves n alone, so the two numbers just used are counted here.
        n += 2;
        int sx = 0;
        const int top = box_[1];
        if (shape_.drawing) {
            sx = kLeft + 10 * h;
            // The inert colours 0 and 3 still take control numbers, which keeps the colour equal
            // to the control number less kFirstSwatch.
            drawSwatches(paletteSwatchGrid(sx, top, (x2 - b - H / 2) - sx, H), n, {0, 3});
        } else {
            sx = box_[2] + h / 2 + 5;
            drawSwatches(fixedSwatchGrid(sx, top, H), n, {0, 3});
        }
        // The options go below the second swatch row. Two rows 2.3·H apart make 4.6·H; the fixed
        // swatches end at 4·H + 5, so 4·H + 15 leaves 10 pixels.
        const int gy = shape_.drawing ? static_cast<int>(top + 4.6 * H) : top + 4 * H + 15;
        paletteOptions(sx, gy, std::min(sx + 10 * H, x2 - b - H / 2), gy + 3 * h, n);
        if (shape_.drawing)
            buttonRow({"   OK", " Cancel", "  Save", "Default"}, ctltab.defctl[L_] == 0 ? 1 : 0, n);
        else
            buttonRow({"   OK", " Cancel"}, ctltab.defctl[L_] == 0 ? 1 : 0, n);
        // Ends the level's control range: levelControl refuses numbers beyond it, and a level
        // opened above this one counts its controls from here.
        dlglev.last[L_] = n;
        // A redraw therefore returns to the first item offered, whichever item was shown before.
        show(firstItem());
    }

    // The item box shows item i and the focus mark goes to its colour.
    void show(int i) {
        shown_ = i;
        const int back = role(kBodyBack);
        // The inset of 2 pixels wipes the old caption but spares the sunken edge. For item 0 the
        // box stays empty and no swatch is marked.
        fillrect(box_[0] + 2, box_[1] + 2, box_[2] - 2, box_[3] - 2, back, back);
        if (i >= 1) drawText(90, box_[0] + 4, box_[1] + 3, caption(i), role(kBodyFore), 0);
        // The clamp concerns the mark alone: a stored colour of 17 marks control 20 (colour 15)
        // rather than a palette button, and the stored value stays as it is.
        if (i >= 1) focmark(levelBase(L_) + kFirstSwatch + std::clamp(shape_.colourOf(i), 0, 15));
    }

    // The next (step 1) or previous (step -1) item offered, cycling.
    void cycle(int step) {
        const int count = items();
        int i = shown_;
        // At most one full round, so the loop ends even when no item is offered. With two species,
        // a step up from item 2 passes the empty 3..8 and stops at 9; from 13 it wraps to 1.
        for (int tries = 0; tries < count; ++tries) {
            i = i + step;
            if (i > count) i = 1;
            if (i < 1) i = count;
            if (offered(i)) break;
        }
        if (offered(i)) show(i);
    }

    int shown() const { return shown_; }

    void switchTo(int p) {
        // The order matters: switchPalette makes p current, the picture beneath is restored,
        // takePalette reads the roles of the now current palette, and only then does draw() use
        // them.
        switchPalette(levelBase(L_) + kFirstPalette, p);
        screen_.putBack();
        takePalette();
        draw();
    }

    // The dialog's colours of the current palette: its window roles and, in
    // the drawing colour dialog, the drawing colours in use.
    void takePalette() const {
        const int p = palette.cur;
        // Palette p keeps the main window's roles in row p and the dialog's in row p + 4, so
        // palette 3 uses rows 3 and 7.
        for (int r = 1; r <= 11; ++r) {
            colrole.c[1][r] = palette.roles[p][r];
            colrole.c[2][r] = palette.roles[p + 4][r];
        }
        // Entries 1..15 are copied; entry 0 is left alone. The polyhedra dialog does not touch the
        // drawing colours here.
        if (shape_.drawing) std::copy(palette.draw[p] + 1, palette.draw[p] + 16, palette.drawuse + 1);
    }

private:
    int items() const { return static_cast<int>(shape_.captions.size()); }
    // The range test comes first, so item 0, meaning none, is refused before the index i - 1 is
    // formed.
    bool offered(int i) const { return i >= 1 && i <= items() && shape_.captions[static_cast<size_t>(i - 1)] != kEmptyItem; }
    int firstItem() const {
        for (int i = 1; i <= items(); ++i)
            if (offered(i)) return i;
        return 0;
    }
    const std::string& caption(int i) const { return shape_.captions[static_cast<size_t>(i - 1)]; }

    ColourDialogScreen& screen_;
    int L_;
    const ItemDialogShape& shape_;
    // Left, top, right and lower edge of the item box, set by draw(); show() relies on them.
    int box_[4] = {};
    // Counted from 1; 0 when no item is offered.
    int shown_ = 0;
};

// The level a dialog opened now gets.
int nextLevel() { return std::min(dlglev.level + 1, kMaxLevels); }

// Runs one of the two dialogs over its saved rectangle.
void runItemDialog(const ItemDialogShape& shape, int x2, int y2, bool wholeWindow, int& result,
                   const std::function<void(int item, int colour)>& coloured) {
    const int sx2 = wholeWindow ? grfgeom.width : x2, sy2 = wholeWindow ? grfgeom.height : y2;
    const int sx1 = wholeWindow ? 0 : kLeft, sy1 = wholeWindow ? 0 : kTop;
    runColourDialog(sx1, sy1, sx2, sy2, [&](ColourDialogScreen& screen) {
        const int L = screen.level();
        int status = 0;
        palread(status);
        if (status < 0) return ColourDialogEnd::fileFailed;
        // Must precede draw(), which looks at this value when it lays out the button row.
        ctltab.defctl[L] = 0;
        ItemColourDialog dlg(screen, shape);
        dlg.takePalette();
        dlg.draw();
        int px = 0, py = 0, k = 0;
        for (;;) {
            evwait(px, py, k);
            // This way out leaves result as the caller set it.
            if (k < -99) return ColourDialogEnd::normal;
            if (k == -1) continue;
            if (k == -12 && shape.drawing) {
                result = -12;
                return ColourDialogEnd::normal;
            }
            if (k == kItemUp || k == kItemDown) {
                dlg.cycle(k == kItemUp ? 1 : -1);
            } else if (k >= kFirstSwatch && k < kFirstSwatch + 16) {
                if (dlg.shown() >= 1) {
                    // Written at once through the reference, into the drawing colours in use or
                    // the caller's span, so the callback on the next line already finds the new
                    // colour in place.
                    shape.colourOf(dlg.shown()) = k - kFirstSwatch;
                    coloured(dlg.shown(), k - kFirstSwatch);
                }
            } else if (k >= kFirstPalette && k < kFirstPalette + 4) {
                dlg.switchTo(k - kFirstPalette + 1);
            } else if (shape.drawing && k == kDefault) {
                const int p = palette.cur;
                // Changes only the colours in use; the palette's own set follows with Save or OK.
                // The item is shown again to move the mark to its new colour.
                std::copy(palette.defdraw[p] + 1, palette.defdraw[p] + 16, palette.drawuse + 1);
                dlg.show(dlg.shown());
            } else if (shape.drawing && k == kSave) {
                // Save keeps the colours in the palette table in memory; the file is written only
                // by OK.
                std::copy(palette.drawuse + 1, palette.drawuse + 16, palette.draw[palette.cur] + 1);
            } else if (k == kCancel) {
                result = -27;
                ctltab.defctl[L] = 0;
                if (!shape.drawing) return ColourDialogEnd::normal;
                palread(status);
                if (status < 0) return ColourDialogEnd::fileFailed;
                return ColourDialogEnd::normal;
            } else if (k == kOk) {
                result = -13;
                ctltab.defctl[L] = 0;
                if (!shape.drawing) return ColourDialogEnd::normal;
                // Must come before palsave, so that colours chosen without pressing Save reach the
                // file too.
                std::copy(palette.drawuse + 1, palette.drawuse + 16, palette.draw[palette.cur] + 1);
                palsave(status);
                if (status < 0) return ColourDialogEnd::fileFailed;
                // Status 1 has to be passed on, or the picture would be put back a second time.
                return status == 1 ? ColourDialogEnd::screenRestored : ColourDialogEnd::normal;
            } else {
                // Also reached by -12 in the polyhedra dialog, which handles that code only for
                // drawing colours.
                beep(100, 100);
            }
        }
    });
}

}  // namespace

void dcoldlg(const DrawingColourModel& model, int& result) {
    // The item number is the index into drawuse, so the order of the captions below must follow
    // the order of that table.
    ItemDialogShape shape{true, {}, [](int item) -> int& { return palette.drawuse[item]; }};
    const int nspecies = std::min(static_cast<int>(model.species.size()), 8);
    // Absent species still get a placeholder, which keeps ghost atoms at item 9 and highlights at
    // 13. Captions are 17 characters long, like the fixed ones below.
    for (int s = 1; s <= 8; ++s)
        shape.captions.push_back(s <= nspecies ? fixed("Specie: " + fixed(model.species[static_cast<size_t>(s - 1)], 2), 17)
                                               : kEmptyItem);
    for (const char* c : {"Ghost atoms      ", "Bonds            ", "Labels           ", "Cell edges       ",
                          "Highlights       "})
        shape.captions.push_back(c);
    runItemDialog(shape, ItemColourDialog::right(nextLevel()), ItemColourDialog::bottom(nextLevel()), true, result,
                  [&](int item, int colour) {
                      if (item == kCellEdges && model.cellEdges) model.cellEdges(colour);
                  });
}

void pcoldlg(std::span<int> colours, std::span<const std::string> centres, int& result) {
    // An offered item thus has both a centre and a colour, and colourOf can index the span without
    // a check of its own.
    const int count = std::min({static_cast<int>(centres.size()), static_cast<int>(colours.size()), 10});
    ItemDialogShape shape{false, {}, [&](int item) -> int& { return colours[static_cast<size_t>(item - 1)]; }};
    for (int i = 1; i <= 10; ++i)
        shape.captions.push_back(i <= count ? "site: " + fixed(centres[static_cast<size_t>(i - 1)], 8) : kEmptyItem);
    runItemDialog(shape, ItemColourDialog::polyhedraRight(nextLevel()), ItemColourDialog::bottom(nextLevel()), false, result,
                  [](int, int) {});
}

}  // namespace zix::screen
