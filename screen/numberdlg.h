// A small dialog that chooses a whole number with two arrow buttons.
#pragma once

#include <string_view>

namespace zix::screen {

// The dialog over (x1, y1)-(x2, y2) with the title, the caption in the body
// foreground colour and below it a sunken box showing the value "(i3)" with
// an up and a down arrow beside it (up adds 1, down subtracts 1 but not
// below `minimum`), and "OK" and "Cancel" at its foot; other clicks beep.
// result 1 after OK (value the number shown), 2 after Cancel, -12 after
// Ctrl-L (value as it came then); unchanged without a window.
void numberDialog(int x1, int y1, int x2, int y2, std::string_view title, std::string_view caption, int minimum,
                  int& value, int& result);

}  // namespace zix::screen
