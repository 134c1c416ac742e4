// The window colour dialog and the drawing and polyhedra colour dialogs:
// each gives its items one of the 16 base colours of the current palette.
#pragma once

#include <functional>
#include <span>
#include <string>

namespace zix::screen {

// "Define Window Colours ...": gives each of the 11 colour roles of the main
// and of the dialog window a base colour, shown at once in a sample window.
// result: -13 after OK (the palette file written), the Cancel button's
// number within the level (27) after Cancel (everything reloaded from the
// file), -12 after the redraw key (the caller opens the dialog again), or
// the event code below -99 that ended it. A dialog whose palette file
// cannot be written or read back closes and leaves the palette as it found
// it; the result then tells which button was pressed.
void wcoldlg(int& result);

// What the drawing colour dialog needs of the model: the symbols of its
// species (at most 8 are shown) and what follows a new colour of the cell
// edges (the model colours the points of its cell frame).
struct DrawingColourModel {
    std::span<const std::string> species;
    std::function<void(int colour)> cellEdges;
};

// "Define Drawing Colours ...": the drawing colours in use of the species,
// the ghost atoms, bonds, labels, cell edges and highlights. It reloads the
// palette file first. result: -13 after OK (the file written), -27 after
// Cancel (the file reloaded), -12 after the redraw key; unchanged when a
// navigation key ended it. A dialog whose palette file cannot be read or
// written closes and leaves the palette as it found it.
void dcoldlg(const DrawingColourModel& model, int& result);

// "Define Polyhedra Colours ...": one colour per polyhedron, item i being
// colours[i - 1] and captioned with the label of its central atom (at most
// 10). The caller's colours change as the user clicks; result: -13 after
// OK, -27 after Cancel (the caller decides what Cancel means for them).
// The palette file is reloaded first.
void pcoldlg(std::span<int> colours, std::span<const std::string> centres, int& result);

}  // namespace zix::screen
