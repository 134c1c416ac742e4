// The four colour schemes of the window and the palette file Korvane.pal.
//
// Korvane.pal is a text file of right-justified three-column integers in two
// blocks of 89 lines (681 integers) each: this program's block, then the
// block of another program of the family that shares the file, carried
// through unchanged. Block layout: the current palette number; then for each
// of the four palettes 22 lines: the 15 default drawing colours, the 15
// drawing colours, the 11 default role colours of the main and of the
// dialog window, the 11 role colours of the main and of the dialog window,
// and 16 lines "default r g b, displayed r g b" (components 0..63) for the
// base colours 0..15.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace zix::screen {

struct Palette {
    int cur = 1;                 // palette in use, 1..4
    int disp[5][257] = {};       // [palette][1..256] displayed colours (packed)
    int defc[5][257] = {};       // default colours
    int draw[5][16] = {};        // [palette][1..15] drawing colours
    int defdraw[5][16] = {};
    int roles[9][12] = {};       // rows 1..4 main window, 5..8 dialog window; [row][1..11]
    int defroles[9][12] = {};
    int drawuse[16] = {};        // drawing colours in use [1..15]
    int load[256] = {};          // array handed to palbld (entries 1..256 at 0..255)
    std::vector<int> foreign;    // the second block of the file, as read (681 integers)
    int damaged = 0;             // 1 when the file could not be understood: never written
    int beforeMono = 1;          // the palette in use when monochrome drawing was switched on
};
extern Palette palette;

// Positions of the drawing colours (palette.drawuse and each palette's
// draw): species 1..8 of the model, then these roles; 14 and 15 are carried
// in the file only.
enum DrawingColourRole {
    kSpeciesColour = 1,  // species s (1..8) at kSpeciesColour + s - 1
    kGhostAtoms = 9,
    kBondColour = 10,
    kLabelColour = 11,
    kCellEdges = 12,
    kHighlights = 13,
};
// The drawing colour in use at a position 1..15 (colour 0 outside).
inline int drawingColour(int position) { return position >= 1 && position <= 15 ? palette.drawuse[position] : 0; }

// Loads Korvane.pal; status negative when the file cannot be opened. A file
// that cannot be understood gives a message and the built-in palettes.
void palread(int& status);
// Writes Korvane.pal; status negative on an open error, 1 when the file is
// read-only or damaged (nothing written, warning shown), else 0.
void palsave(int& status);

// Puts the built-in palettes into the palette block.
void setDefaultPalettes();
// The load array takes the current palette's 16 base colours (the other
// entries 0) and, while the window is open, the display palette is built
// from it.
void loadCurrentBaseColours();
// Sets the colour roles of window kinds 1 and 2 and the drawing colours in
// use from the current palette.
void applyPaletteRoles();

// Monochrome drawing has palette 3 of its own. Switched on, the palette in
// use is kept and palette 3 made current; switched off, the kept palette is
// current again when it is 1 or 2, else palette 1. The file is written at
// once (status as palsave's) and the display palette, the colour roles of
// the main and dialog windows and the drawing colours in use are taken from
// the new current palette.
void switchMonochromePalette(bool on, int& status);

// The palette block as the text of Korvane.pal (this program's block and
// the foreign block; a missing foreign block is written as a copy of ours).
std::string paletteFileText();
// Reads the text of Korvane.pal into the palette block; false (and the block
// unchanged) when the text is not a palette file.
bool parsePaletteText(const std::string& text);

// Name of the palette file.
std::string paletteFileName();

}  // namespace zix::screen

namespace zix::screen {

// The "Define Palette ..." dialog: edits the 16 base colours of the current
// palette and switches among the four. result: -13 after OK (the file
// written), -27 after Cancel (everything reloaded from the file), -12 after
// the redraw key; unchanged when the dialog ends otherwise. A dialog that
// fails on the way leaves the palette, the file and the screen as they were.
void paldlg(int& result);

}  // namespace zix::screen
