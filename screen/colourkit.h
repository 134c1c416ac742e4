// Private to screen/: the pieces that the colour dialogs share: the 16
// swatches of the base colours, the option group of the four palettes with
// the switch to another palette, and the run of a colour dialog that puts
// the palette back when its file fails it.
#pragma once

#include <functional>
#include <initializer_list>

namespace zix::screen {

// Where the 16 swatches lie. Swatch k (colour k, 0..15) stands in column
// k % 8 and row k / 8; its left edge is left + column·colRatio·colUnit and
// its top top + row·rowRatio·rowUnit, each truncated to a pixel; it is
// `width` wide and `height` high (its upper half shows the colour's first
// darker shade).
struct SwatchGrid {
    double left = 0.0, top = 0.0;
    double colRatio = 1.0, colUnit = 0.0;
    double rowRatio = 1.0, rowUnit = 0.0;
    double width = 0.0;
    int height = 0;
};

// The swatches as the palette dialog lays them out: eight swatches with gaps
// of 0.3 swatch widths fill `freeWidth` exactly; 2·unit high, rows 2.3·unit apart.
SwatchGrid paletteSwatchGrid(int left, int top, double freeWidth, int unit);
// Swatches of a fixed size: `size` wide, 2·size high, size + 5 apart across
// and 2·size + 5 down.
SwatchGrid fixedSwatchGrid(int left, int top, int size);

// Registers and draws the 16 swatches as controls n+1..n+16 (n advances by
// 16): clickable Tab stops, except the colours listed as inert.
void drawSwatches(const SwatchGrid& grid, int& n, std::initializer_list<int> inert = {});

// The option buttons of palettes 1..4 ("Palette 1" ...) in a sunken box
// over (x1, y1)-(x2, y2): 1 and 2 in the left column, 3 and 4 in the right
// one starting half way across; the current palette is marked. Controls
// n+1..n+4.
void paletteOptions(int x1, int y1, int x2, int y2, int& n);

// Makes palette p current: the option mark moves from the current palette's
// button to p's (the option buttons of palettes 1..4 are the absolute
// controls firstOption..firstOption+3), the display palette is loaded from
// p's base colours (the rest of the 256 entries 0) and the colour roles of
// the main and the dialog window (kinds 1 and 2) are taken from p.
void switchPalette(int firstOption, int p);

// How a colour dialog ended.
enum class ColourDialogEnd {
    normal,          // its own way: the picture under it is put back
    screenRestored,  // the read-only warning of the save has put the picture back
    fileFailed,      // the palette file could not be written or read back
};

// The level of a running colour dialog and the picture saved under it.
class ColourDialogScreen {
public:
    ColourDialogScreen(int level, int x1, int y1, int x2, int y2);
    ~ColourDialogScreen();
    ColourDialogScreen(const ColourDialogScreen&) = delete;
    ColourDialogScreen& operator=(const ColourDialogScreen&) = delete;
    int level() const { return level_; }
    // Puts the saved picture back and saves it again (before a redraw).
    void putBack();

private:
    friend bool runColourDialog(int, int, int, int, const std::function<ColourDialogEnd(ColourDialogScreen&)>&);
    int level_;
    int x1_, y1_, x2_, y2_;
    bool held_ = false;
};

// Runs a colour dialog: a level over the whole window and the rectangle
// (x1, y1)-(x2, y2) saved on the picture stack; `body` draws and runs the
// dialog on that level and tells how it ended. When the palette file failed
// it or the screen could not be shown, the level and the picture are closed
// all the same and the palette, the colour roles and the display palette are
// put back as the dialog found them. False when the dialog did not run to
// one of its own ends.
bool runColourDialog(int x1, int y1, int x2, int y2,
                     const std::function<ColourDialogEnd(ColourDialogScreen&)>& body);

}  // namespace zix::screen
