// The one-line text field and the text list.
#include "screen/textfield.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "control/blocks.h"
#include "screen/calls.h"
#include "screen/dialogkit.h"
#include "screen/dlglevel.h"
#include "screen/screen.h"
#include "screen/xwstate.h"

using zix::control::lentrim;

namespace zix::screen {

// Shared by all callers of lineed, so only one field at a time has a cursor. A key event works on
// the column and scroll position stored here.
LineField linefield;

// Starting state: no field has taken a click.
[[maybe_unused]] const bool kResetRegistered =
    control::registerBlockReset(control::BlockOwner::screen, [] { linefield = LineField{}; });

namespace {

// At least 1, so that the field keeps some height even with a character height below one pixel.
int charHeight() { return std::max(1, static_cast<int>(fontmet.charh)); }

// The text without its trailing blanks, cut from the right until its pixel
// width is at most `width`.
std::string fitted(std::string t, int width) {
    // Returns an empty string when not even the first character fits; callers then skip the
    // drawing.
    t.resize(static_cast<size_t>(lentrim(t, static_cast<int>(t.size()))));
    while (!t.empty() && textWidth(t) > width) t.pop_back();
    return t;
}

// The part of the field's text from its first shown column.
std::string shownPart(const LineField& f) {
    // first counts from 1, so first 5 starts at index 4. A start past the end gives an empty
    // string.
    size_t from = static_cast<size_t>(std::max(f.first - 1, 0));
    return from < f.text.size() ? f.text.substr(from) : std::string();
}

// Pixels of the shown text before the cursor.
int cursorOffset(const LineField& f) {
    // Column 12 with first 5 leaves 12 - 4 = 8 shown characters before the cursor.
    int n = f.column - (f.first - 1);
    return n > 0 ? textWidth(shownPart(f).substr(0, static_cast<size_t>(n))) : 0;
}

// Moves the first shown column so that the cursor lies inside the field.
void keepCursorInside(LineField& f) {
    // A cursor left of the view becomes its left edge: column 3 with first 6 sets first to 4. On
    // the right the view moves one character at a time until the cursor fits, and stops at the
    // latest when the cursor is at the left edge.
    if (f.column < f.first - 1) f.first = f.column + 1;
    while (f.column > f.first - 1 && cursorOffset(f) > f.width) ++f.first;
    f.cursorx = f.x + cursorOffset(f);
}

// The background fill wipes the old text and cursor, so the cursor line has to be drawn last.
void drawField(const LineField& f, bool cursor) {
    int h = charHeight();
    int back = role(kBodyBack), fore = role(kBodyFore);
    fillrect(f.x, f.y, f.x + f.width, f.y + h, back, back);
    std::string shown = fitted(shownPart(f), f.width);
    if (!shown.empty()) drawText(90, f.x, f.y, shown, fore, 0);
    if (cursor) drline(f.cursorx, f.y, f.cursorx, f.y + h - 1, fore);
}

// isdigit needs a value in the range of unsigned char; applyKey passes only 32 to 254.
bool numericCharacter(int c) { return std::isdigit(c) || c == '-' || c == '.' || c == ' '; }

// Cursor column of a click `offset` pixels right of the field's left edge,
// counted from the first shown column, at most `limit`.
int clickedColumn(const std::string& shown, int offset, int limit) {
    // Guesses the column in proportion to the text width, then corrects it with measured widths.
    // Ten characters 80 pixels wide clicked at 44 give 44 * 10 / 80 = 5; column 5 starts at 40, so
    // the first loop tries 6, and as that starts at 48 the second returns to 5.
    int len = lentrim(shown, static_cast<int>(shown.size()));
    int w = len > 0 ? textWidth(shown.substr(0, static_cast<size_t>(len))) : 0;
    int col = w > 0 ? std::max(offset, 0) * len / w : 0;
    col = std::clamp(col, 0, std::max(limit, 0));
    auto upTo = [&](int c) { return c > 0 ? textWidth(shown.substr(0, static_cast<size_t>(c))) : 0; };
    while (col < limit && col < 81 && upTo(col) < offset) ++col;
    while (col > 0 && upTo(col) > offset) --col;
    return col;
}

// Applies one key event to the text and the cursor column.
void applyKey(std::string& t, int& column, int maxlen, int event, int numeric) {
    // t keeps its length throughout: each insertion drops the last character and each deletion
    // appends a blank. used is the length without trailing blanks.
    int used = lentrim(t, static_cast<int>(t.size()));
    if (event <= -32 && event >= -254) {
        int c = -event;
        if (numeric == 1 && !numericCharacter(c)) return;
        // Refusing a full text guarantees that the character dropped below is a blank. "AB  " with
        // column 1 and X becomes "AXB " with column 2.
        if (used >= maxlen || column >= maxlen) {
            beep(100, 100);
            return;
        }
        t.insert(static_cast<size_t>(column), 1, static_cast<char>(c));
        t.pop_back();
        ++column;
        return;
    }
    switch (event) {
        case kEventBackspace:
            if (column > 0) {
                t.erase(static_cast<size_t>(column - 1), 1);
                t.push_back(' ');
                --column;
            }
            break;
        case kEventLeft: column = std::max(column - 1, 0); break;
        // The cursor may move past the text into the blanks, up to maxlen.
        case kEventRight: column = std::min(column + 1, maxlen); break;
        case kEventHome: column = 0; break;
        case kEventEnd: column = std::min(used, maxlen); break;
        case kEventDelete:
            // Behind the last non-blank character there is nothing to delete.
            if (column < used) {
                t.erase(static_cast<size_t>(column), 1);
                t.push_back(' ');
            }
            break;
        default: break;
    }
}

}  // namespace

// Edits a copy of exactly textlen characters and writes it back over the start of text, so
// anything beyond textlen stays. For key events first is output only, because the scroll position
// comes from linefield.
void lineed(int x, int y, int width, std::string& text, int textlen, int& first, int maxlen, int event, int clickx,
            int& active, int numeric) {
    if (!windowOpen()) return;
    textlen = std::max(textlen, 0);
    std::string t = text.substr(0, std::min(text.size(), static_cast<size_t>(textlen)));
    t.resize(static_cast<size_t>(textlen), ' ');
    maxlen = std::clamp(maxlen, 0, textlen);
    LineField& f = linefield;
    if (event == 0) {
        // Must run before linefield is overwritten, while it still describes the field that loses
        // the cursor.
        if (f.active == 1) drawField(f, false);
        f.text = t;
        f.x = x;
        f.y = y;
        f.width = width;
        f.first = std::clamp(first, 1, std::max(textlen, 1));
        f.active = active = 1;
        // The click counts from the first shown column, so the limit is what remains of maxlen:
        // with first 5 and maxlen 20 it is 16.
        f.column = f.first - 1 + clickedColumn(shownPart(f), clickx - x, std::min(maxlen, textlen) - (f.first - 1));
    } else {
        if (active != 1) return;
        f.active = 1;
        f.x = x;
        f.y = y;
        f.width = width;
        // maxlen may be smaller than in the call before, and applyKey uses the column as an index
        // into t.
        f.column = std::clamp(f.column, 0, maxlen);
        applyKey(t, f.column, maxlen, event, numeric);
        f.text = t;
    }
    keepCursorInside(f);
    first = f.first;
    if (text.size() < t.size()) text.resize(t.size(), ' ');
    text.replace(0, t.size(), t);
    drawField(f, true);
}

// The sign of last only chooses whether the marker column is dropped; its absolute value is the
// last index. Without a window, drawn still counts the rows that would have been shown.
void txtlist(std::span<const std::string> items, int step, int first, int last, int& drawn, int rows, int control) {
    checkControlNumber(control);
    first = std::max(first, 1);
    int end = std::min(last < 0 ? -last : last, static_cast<int>(items.size()));
    drawn = first - 1;
    if (!windowOpen()) {
        for (int i = first, k = 0; i <= end && k < rows; ++i, ++k) drawn = i;
        return;
    }
    int x1 = ctltab.x1[control], y1 = ctltab.y1[control], x2 = ctltab.x2[control], y2 = ctltab.y2[control];
    int back = role(kBodyBack);
    fillrect(x1 + 1, y1 + 1, x2 - 2, y2 - 2, back, back);
    // Nothing reaches past the box: rows are clipped at its bottom, texts
    // cut at its right edge.
    int keep[4] = {grfgeom.clip[0], grfgeom.clip[1], grfgeom.clip[2], grfgeom.clip[3]};
    // Intersected with the clip already set, so the list cannot draw outside an enclosing area.
    // The saved clip is put back after the loop.
    setclip(std::max(x1 + 1, keep[0]), std::max(y1 + 1, keep[1]), std::min(x2 - 2, keep[2]), std::min(y2 - 2, keep[3]));
    const double ch = fontmet.charh;
    const int left = x1 + static_cast<int>(fontmet.charw);
    int k = 0;
    for (int i = first; i <= end && k < rows; ++i) {
        ++k;
        const std::string& item = items[static_cast<size_t>(i - 1)];
        std::string e = step > 0 ? item.substr(0, std::min(item.size(), static_cast<size_t>(step))) : item;
        // Read before the next step removes the first character, or the marker would be lost.
        bool marked = !e.empty() && e[0] == '>';
        if (last > 0) e = e.empty() ? e : e.substr(1);
        // Bands are 1.4 character heights tall and meet without overlapping: with ch = 10, row 1
        // covers y1 + 1 to y1 + 14 and row 2 y1 + 15 to y1 + 28.
        int bandTop = static_cast<int>(y1 + (k - 1) * 1.4 * ch) + 1;
        int bandBottom = static_cast<int>(y1 + k * 1.4 * ch);
        int bg = marked ? role(kTitleBack) : back, fg = marked ? role(kTitleFore) : role(kBodyFore);
        fillrect(x1 + 1, bandTop, x2 - 2, bandBottom, bg, bg);
        std::string shown = fitted(e, x2 - 2 - left);
        if (!shown.empty()) drawText(90, left, static_cast<int>(y1 + ((k - 1) * 1.4 + 0.2) * ch), shown, fg, 0);
        // An empty item also takes a row and counts as drawn.
        drawn = i;
    }
    setclip(keep[0], keep[1], keep[2], keep[3]);
}

}  // namespace zix::screen
