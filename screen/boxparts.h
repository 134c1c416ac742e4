// Private to screen/
// The parts that the message boxes and the notice panel share: the word
// wrap of a message and the icon at the left of the box.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zix::screen {

// Cuts a message into at most maxLines lines of at most maxChars characters
// whose pixel width fits `width`, each broken at its last blank (the rest
// continues left-adjusted on the next line). A word longer than a whole
// line is broken where the line is full, so no line is wider than `width`.
std::vector<std::string> wrapMessage(std::string_view text, int width, int maxChars, int maxLines);

// The icon of a message box of button set `set` on a circle of radius r
// centred at (cx, cy): an exclamation mark for set 0, an "i" for set 9, a
// question mark for the others.
void drawMessageIcon(int set, int cx, int cy, int r);

}  // namespace zix::screen
