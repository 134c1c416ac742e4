// General dialogs that other screens open with their own texts: one value
// chosen with a scroll bar, a set of options, and a form of labelled text
// fields under a message.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "screen/calls.h"

namespace zix::screen {

// The one-value dialog over the rectangle: a scroll bar from minimum to
// maximum moving the value (in/out) by the small and the page step, the
// value shown "(f10.3)" beside the label. result 1 after OK, 2 after
// Cancel (the value as it was on entry); unchanged after Ctrl-L or a key
// that closes the dialog.
void valdlg(int x1, int y1, int x2, int y2, std::string_view title, int titlelen, std::string_view label,
            int labellen, double minimum, double maximum, double& value, double step, double page, int& result);

// Perspective distance that means no perspective.
constexpr double kNoPerspective = 9.0e33;

// The "Set options ..." dialog over the rectangle: the first `count` items
// of the current menu as check boxes marked from flags (in/out, 1 checked),
// the others as buttons; only the boxes whose `clickable` entry is 1
// respond. While the last box is checked a "View Dist." bar (10 to 200)
// sets the perspective distance (in/out): OK leaves the bar's value there,
// or kNoPerspective when the last box is not checked; Cancel puts the flags
// back and leaves the distance alone. result: the button's number within
// the level minus 1 (count + 1 for the first button); Ctrl-L ends with
// count + 2 and the flags as they stand.
void optsdlg(int x1, int y1, int x2, int y2, int count, std::span<int> flags, std::span<const int> clickable,
             double& perspective, int& result);

}  // namespace zix::screen
