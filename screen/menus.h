// Button menus drawn from the menu table: the button bar at the foot of a
// level, a vertical list of buttons, a pop-up menu and a column of bare
// captions, all of the current menu (menutab.current).
//
// Every menu, item, level and control number is checked: a menu that
// would go past the menu table, the level stack or the control table
// fails the screen (ScreenFailure), and a pop-up that fails closes its
// level and puts the screen back.
#pragma once

#include <string_view>

namespace zix::screen {

// Opens a button-bar level for the current menu over the current level.
void menubar();
// Closes the button-bar level and empties its foot strip again.
void menuend();
// Registers and draws the current menu as a vertical list of buttons from
// (x, y); x < 0 centres each button in the current level; n is the
// control counter (in and out).
void menulist(int x, int y, int& n);
// Pop-up dialog over (x1, y1)-(x2, y2) holding the current menu; result is
// the chosen item's position in the menu (1 = first) or -12 (Ctrl-L).
void popmenu(int x1, int y1, int x2, int y2, std::string_view title, int titlelen, int& result);
// Draws the captions of the current menu as a column from (x + 2, y + 2)
// without registering controls (mode as for btntext).
void menucol(int mode, int x, int y);
// While the menu hints are on, redraws the captions of the current menu in
// the last controls of the current level (mode as for btntext).
void menurdr(int mode);
// Caption centred in the button (x1, y1)-(x2, ...): mode 1 in "Button
// Foreground", any other mode in "Button HighLight".
void btntext(int mode, int x1, int y1, int x2, std::string_view caption, int len);

}  // namespace zix::screen
