// Pieces that several dialogs share.
#pragma once

#include <string>
#include <vector>

namespace zix::screen {

// Registers and draws a row of buttons at the foot of the current level:
// 70 pixels wide and one line height high, their top 1.5 line heights above
// the lower border, with equal gaps before, between and after them across
// the level's inner width. `defaultButton` (1-based in the row, 0 none)
// becomes the level's default control and is drawn as the default button.
// n is the control counter (in and out).
void buttonRow(const std::vector<std::string>& captions, int defaultButton, int& n);

// The next event of a settings dialog's loop into k, passing over -1
// (nothing happened). False when the loop ends: on a navigation key (a code
// below -99, result unchanged) or on the redraw key (result -12).
bool nextSettingsEvent(int& x, int& y, int& k, int& result);

// Beep of a key or click that the dialog does not use.
void refuseBeep();

}  // namespace zix::screen
