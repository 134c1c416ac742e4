// The help viewer: the topic of the help file for the menu button used
// last, laid out into pages in a dialog window with "Up", "Down" and
// "Cancel"; links on the main menu's help open the topic they name.
#pragma once

#include <string>

namespace zix::screen {

// The help word of the run: the position in the current menu of the
// button used last (1 = the menu's first item); 0, or a position the menu
// does not have, asks for the topic of the menu as a whole.
struct HelpCells {
    int item = 0;
};
extern HelpCells helpcells;

// Runs the help viewer for the help item of the current menu (the event
// wait runs it on "?").
void helpvw();

// Draws the frame of the help window over the rectangle on the dialog
// level open now, titled " Help on " and the 20-character caption of the
// item of the menu; n is the control counter (in and out).
void hlpfram(int x1, int y1, int x2, int y2, int item, int menu, int& n);

}  // namespace zix::screen
