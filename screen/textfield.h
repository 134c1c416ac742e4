// The one-line text field and the text list of the dialogs.
//
// Neither ever writes past its frame: a text longer than the field or the
// list box is cut at the last character that fits, and the field moves its
// first shown column so that the cursor stays inside it.
#pragma once

#include <span>
#include <string>

namespace zix::screen {

// The line field: one for the whole program, the field that took the last click.
struct LineField {
    std::string text;   // its text as last drawn
    int x = 0, y = 0;   // left edge and top of the text
    int width = 0;      // pixels
    int first = 1;      // first shown column (1 = the text's first character)
    int active = 0;     // 1 while it takes events
    int column = 0;     // characters of the text before the cursor
    int cursorx = 0;    // the cursor's x pixel
};
extern LineField linefield;

// Key events of the line field (event codes of the event wait).
constexpr int kEventBackspace = -8;
constexpr int kEventEnd = -1001;
constexpr int kEventLeft = -1004;
constexpr int kEventRight = -1006;
constexpr int kEventHome = -1007;
constexpr int kEventDelete = -1011;

// One-line text field at (x, y), `width` pixels wide: event 0 is a click at
// clickx that makes this field the active one (the field active before is
// drawn again without its cursor); any other event is applied to the active
// field's text(1:textlen), updated in place: a character (codes -32 down to
// -254; with numeric 1 only digits, "-", "." and blank) inserted before the
// cursor while the text is shorter than maxlen, Backspace, Left, Right,
// Home, End, Delete. Then the field is drawn with its cursor. `first` is
// the first shown column, `active` the field's flag.
void lineed(int x, int y, int width, std::string& text, int textlen, int& first, int maxlen, int event, int clickx,
            int& active, int numeric);

// Draws elements first..|last| of the text array (each `step` characters)
// into the box of control `control`, at most `rows` of them; a positive
// last leaves out each element's first character (the marker column); an
// element beginning with ">" is drawn in the highlight colours. drawn
// returns the index of the last element drawn (first - 1 when none).
void txtlist(std::span<const std::string> items, int step, int first, int last, int& drawn, int rows, int control);

}  // namespace zix::screen
