// The one argument order of the screen routines that other layers call.
//
// Every rectangle of the window layer travels as x1, y1, x2, y2 (left, top,
// right, bottom, window pixels), a mode or style word after the rectangle
// it applies to, and a text with its length right behind it. A routine that
// is declared here is called in exactly this order from every layer; its
// owner's header may repeat the declaration, but never in another order.
//
//   scrsave   the rectangle first, then the mode (1 saves, any other puts
//             the last saved picture back at (x1, y1));
//   panopen   the panel's rectangle as x1, y1, x2, y2 (not top, left,
//             bottom, right), then the title and its length, then the wait
//             value; the inner plot rectangle comes back in the same four;
//   panscal   the world ranges as xmin, xmax, ymin, ymax (each axis
//             together), then the plot width and height in pixels;
//   formdlg   left, top and right edge; title and message with their
//             lengths; the layout code and the label mode; the field count
//             before the per-field arrays (widths, labels, values, kinds);
//             the number of buttons after them; the result last;
//   fillrect  the rectangle, then the outline colour, then the fill colour
//             (negative: outline only);
//   btntext   the caption's left, top and right edge (its height is the
//             line height), not a full rectangle.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace zix::screen {

// Saves (mode 1) the rectangle on the picture stack, or puts the last saved
// picture back with its top left at (x1, y1) (any other mode).
void scrsave(int x1, int y1, int x2, int y2, int mode);
// Rectangle in the outline colour c1, inside filled in c2 unless negative.
void fillrect(int x1, int y1, int x2, int y2, int c1, int c2);

// Opens a plot panel over the rectangle; returns the inner plot rectangle
// in x1, y1, x2, y2 (false when no panel could be shown).
bool panopen(int& x1, int& y1, int& x2, int& y2, std::string_view title, int titlelen, int wait);
// World-to-pixel mapping of the open plot panel.
void panscal(double xmin, double xmax, double ymin, double ymax, double width, double height);
// Form of labelled edit fields under a message, with 2..4 buttons ("OK",
// "Cancel", "Edit", "Browse"); result: the button chosen, -12 redraw, -1 at
// once when no field is editable.
void formdlg(int x1, int y1, int x2, std::string_view title, int titlelen, std::string_view message, int msglen,
             int layout, int mode, int count, std::span<const int> widths, std::span<const std::string> labels,
             int labellen, std::span<std::string> values, int valuelen, std::span<const int> kinds, int buttons,
             int& result);
// Caption centred in a button from x1 to x2 whose top is y1.
void btntext(int mode, int x1, int y1, int x2, std::string_view caption, int len);

}  // namespace zix::screen
