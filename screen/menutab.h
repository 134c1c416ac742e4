// The menu table: every button menu of the program as a numbered run of
// items (caption, button width, right-edge offset) of one label table.
//
// Items are numbered over the whole table (1..600); menu m (1..190) owns
// the items first[m]..last[m] (0 and 0: a menu without buttons, which only
// selects a help topic). The table starts as the program ships it; the
// screens that reshape a menu at run time (the main menu without its last
// item, the cut contour menus, a temporary menu of species) write through
// the functions below, and every menu and item number is checked.
#pragma once

#include <string>
#include <string_view>

namespace zix::screen {

constexpr int kMenuItems = 600;       // items of the table
constexpr int kMenuCount = 190;       // menu numbers
constexpr int kMenuCaptionLength = 20;

struct MenuTab {
    // Caption as stored: leading blanks are part of it (they are dropped
    // when it is drawn), trailing blanks are not kept.
    std::string caption[kMenuItems + 1];
    int width[kMenuItems + 1] = {};   // button width in pixels
    // 0 places the button in the left-to-right flow; any other value that
    // many pixels left of the bar's right edge.
    int offset[kMenuItems + 1] = {};
    int first[kMenuCount + 1] = {};
    int last[kMenuCount + 1] = {};
    int current = 1;                  // current menu number
};
extern MenuTab menutab;

// Puts the table back as the program ships it, current menu 1.
void resetMenuTable();

// The menu number m when it lies in 1..190; otherwise the screen fails.
int checkedMenu(int m);
// The item number i when it lies in 1..600; otherwise the screen fails.
int checkedItem(int i);

// Number of items of menu m (0 for a menu without buttons); a menu whose
// item range lies outside the table fails the screen.
int menuItemCount(int m);
// Item number of the k-th item (1-based) of menu m, checked.
int menuItem(int m, int k);

// The current menu: selects what the menu routines draw and the help topic.
void setCurrentMenu(int m);
// The item range of menu m (0, 0: no buttons).
void setMenuRange(int m, int first, int last);
// Item i takes a caption (at most 20 characters kept), width and offset.
void setMenuItem(int i, std::string_view caption, int width, int offset);
// Highest item number that a menu of the shipped table uses; menus built
// while the program runs go behind it.
int lastShippedItem();

}  // namespace zix::screen
