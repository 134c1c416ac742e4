// The two small modal dialogs that other screens open at a place of their
// choosing: the colour picker and the choice among captions.
#pragma once

#include <span>
#include <string>

namespace zix::screen {

// Colour picker " Select a Colour ..." with its top left at (x, y); x2, y2
// return its bottom right. colour: in, the colour offered; out, the colour
// picked (0..15) after OK, -1 after Cancel, unchanged after Reset, which
// sets reset to 1 (else 0). Without a window, or when the picker cannot be
// shown, the colour stays as it was.
void colpick(int x, int y, int& x2, int& y2, int& colour, int& reset);

// Choice dialog "Make Choice ..." with its top left at (x, y): captions
// 1..count (each caplen characters) as option buttons with `chosen` marked;
// chosen returns the marked caption, or its value on entry after Cancel.
// result: the number of the ending button within the level minus 1 (count
// + 1 OK, count + 2 Cancel), or -12 for a redraw. Without a window the
// choice stands as given (result count + 1); a dialog that cannot be shown
// answers as Cancel.
void choice(int x, int y, std::span<const std::string> captions, int caplen, int count, int& chosen, int& result);

// The mark of the option button registered as control n, drawn in the colour.
void drawOptionMark(int n, int colour);

}  // namespace zix::screen
