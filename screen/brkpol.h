// The poll of the "Break" button that long computations make between their
// steps; the kernels take breakRequested as their poll function.
#pragma once

namespace zix::screen {

// 1 when a left click since the last poll hit the "Break" button (control 1
// of the current dialog level): the button is drawn pressed and the cursor
// set busy. 0 otherwise, and always 0 without a window. Ctrl-C is honoured
// here, with a window or without.
int brkpol();

// brkpol() == 1: the poll function of the kernels.
bool breakRequested();

// Draws the "Break" button at the foot of the current dialog level as
// control 1; mode 2 clears the level's inner area first and shows the arrow
// cursor (window mode only).
void drawBreakButton(int mode);

// Takes the "Break" button off the screen when it is up: its place is
// cleared and the control no longer answers a click.
void removeBreakButton();

}  // namespace zix::screen
