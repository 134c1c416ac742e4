// Arrow buttons, scroll bars, spin boxes, option buttons and check boxes.
#include "screen/dialogkit.h"

#include <algorithm>

#include "platform/text.h"
#include "screen/dlglevel.h"
#include "screen/screen.h"
#include "screen/xwstate.h"

using zix::control::lentrim;

namespace zix::screen {

using platform::trimmed;

namespace {

void triangle(int ax, int ay, int bx, int by, int cx, int cy, int c) {
    int x[3] = {ax, bx, cx}, y[3] = {ay, by, cy};
    int op = 14;
    xwin(x, y, 3, op, "", 0, c, c);
}

// The offsets are fixed pixels around the centre (cx, cy), so the glyph keeps its size when the
// line height changes. Light lines along the lower and right edges give it relief. An unknown
// direction draws nothing.
void arrowGlyph(int cx, int cy, int direction) {
    int fore = role(kButtonFore), light = role(kButtonHighLight);
    switch (direction) {
        case 1:
            triangle(cx - 4, cy, cx, cy + 4, cx, cy - 4, fore);
            fillrect(cx, cy - 1, cx + 4, cy + 1, fore, fore);
            drline(cx + 5, cy - 1, cx + 5, cy + 2, light);
            drline(cx + 4, cy + 2, cx + 1, cy + 2, light);
            drline(cx + 1, cy + 3, cx + 1, cy + 4, light);
            break;
        case 2:
            triangle(cx + 4, cy, cx, cy + 4, cx, cy - 4, fore);
            fillrect(cx - 4, cy - 1, cx, cy + 1, fore, fore);
            drline(cx - 4, cy + 2, cx - 1, cy + 2, light);
            drline(cx - 1, cy + 3, cx - 1, cy + 5, light);
            drline(cx + 5, cy, cx, cy + 5, light);
            break;
        case 3:
            triangle(cx, cy - 4, cx + 4, cy, cx - 4, cy, fore);
            fillrect(cx - 1, cy, cx + 1, cy + 4, fore, fore);
            drline(cx - 1, cy + 5, cx + 1, cy + 5, light);
            drline(cx + 2, cy + 5, cx + 2, cy + 1, light);
            drline(cx + 3, cy + 1, cx + 4, cy + 1, light);
            break;
        case 4:
            triangle(cx - 4, cy, cx + 4, cy, cx, cy + 4, fore);
            fillrect(cx - 1, cy - 4, cx + 1, cy, fore, fore);
            drline(cx + 2, cy - 4, cx + 2, cy - 1, light);
            drline(cx, cy + 5, cx + 4, cy + 1, light);
            break;
        default:
            break;
    }
}

// A scroll bar along one axis: `along` is the bar's start on its axis and
// `across` its place on the other; `vertical` swaps x and y when drawing
// and registering.
void scrollBar(int along, int across, int length, int size, int& n, double fraction, bool vertical) {
    int lh = ctltab.lineh;
    // Turns positions along and across the bar into x and y: (10, 50)-(26, 66) stays so for a
    // horizontal bar and becomes (50, 10)-(66, 26) for a vertical one.
    auto rect = [&](int a1, int c1, int a2, int c2, int& x1, int& y1, int& x2, int& y2) {
        if (vertical) {
            x1 = c1, y1 = a1, x2 = c2, y2 = a2;
        } else {
            x1 = a1, y1 = c1, x2 = a2, y2 = c2;
        }
    };
    int x1, y1, x2, y2;
    // Kept because n moves on while the five controls are still addressed from the start.
    int base = n;
    // First arrow, the track, the second arrow.
    rect(along, across, along + size, across + size, x1, y1, x2, y2);
    addControl(n, x1, y1, x2, y2, 1, 1, 1, 0);  // n+1, drawn below
    n += 3;                                      // n+2..n+4 follow the thumb
    // With size equal to the line height, `length` covers the whole bar: along = 100, length = 200
    // and size = 16 give a track end of 284 and a second arrow over 285..301.
    int trackEnd = along + size + length - 2 * lh;
    rect(along + size + 1, across - 1, trackEnd, across + size + 1, x1, y1, x2, y2);
    fillrect(x1, y1, x2, y2, 0, role(kButtonFace));
    // The four coordinates must stay untouched until the second arrowbtn call below, which draws
    // from them.
    rect(trackEnd + 1, across, trackEnd + 1 + size, across + size, x1, y1, x2, y2);
    addControl(n, x1, y1, x2, y2, 1, 1, 1, 0);  // n+5
    // The first arrow's rectangle is read back from the control table, since x1..y2 have been
    // reused. arrowbtn registers the same number again with the same values.
    arrowbtn(ctltab.x1[base + 1], ctltab.y1[base + 1], ctltab.x2[base + 1], ctltab.y2[base + 1], vertical ? 3 : 1,
             base + 1);
    arrowbtn(x1, y1, x2, y2, vertical ? 4 : 2, base + 5);
    // The thumb and the two page areas between the arrows.
    int firstEnd = vertical ? ctltab.y2[base + 1] : ctltab.x2[base + 1];
    int secondStart = vertical ? ctltab.y1[base + 5] : ctltab.x1[base + 5];
    // The fraction is spread over the free way of the thumb and is not clamped here, so it should
    // lie in 0..1. With arrows ending at 116 and starting at 285 and size 16, the way is 149:
    // fraction 0 gives p = 118, 0.5 gives 192 and 1 gives 267.
    int p = static_cast<int>(fraction * (secondStart - firstEnd - size - 4) + firstEnd + 2);
    // A separate counter fills the numbers skipped above, n+2..n+4 of the caller's count, while n
    // already stands at the last control.
    int k = base + 1;
    rect(firstEnd + 1, across, p, across + size, x1, y1, x2, y2);
    addControl(k, x1, y1, x2, y2, 1, 0, 1, 0);
    rect(p + 1, across, p + size + 1, across + size, x1, y1, x2, y2);
    // The thumb is only registered here; drawing it at this place is the work of hscract or
    // vscract in mode 1.
    addControl(k, x1, y1, x2, y2, -1, 0, 0, 0);
    rect(p + size + 2, across, secondStart - 2, across + size, x1, y1, x2, y2);
    addControl(k, x1, y1, x2, y2, 1, 0, 1, 0);
}

}  // namespace

void drline(int x1, int y1, int x2, int y2, int colour) { xwinWithTwoPoints(2, x1, y1, x2, y2, colour, 0); }

void arrowbtn(int x1, int y1, int x2, int y2, int direction, int n) {
    // Registered before anything is drawn, so a number beyond the table leaves no button on the
    // screen.
    if (!registerControl(n, x1, y1, x2, y2, 1, 1, 1, 0))
        throw ScreenFailure("control " + std::to_string(n) + " is beyond the control table");
    bevel(x1, y1, x2, y2, 1, 2, 0);
    // The glyph is centred by the line height, not by the rectangle, so the button should be about
    // one line high and wide.
    int half = ctltab.lineh / 2;
    arrowGlyph(x1 + half, y1 + half, direction);
}

void hscroll(int x, int y, int length, int size, int& n, double fraction) {
    // The level indexes the corner tables, so it is held within them; x and y count from that
    // level's corner.
    int L = std::clamp(dlglev.level, 1, kMaxLevels);
    scrollBar(dlglev.x1[L] + x, dlglev.y1[L] + y, length, size, n, fraction, false);
}

void vscroll(int x, int y, int length, int size, int& n, double fraction) {
    int L = std::clamp(dlglev.level, 1, kMaxLevels);
    // The bar runs along y, hence the swapped order of the two positions.
    scrollBar(dlglev.y1[L] + y, dlglev.x1[L] + x, length, size, n, fraction, true);
}

void spinbox(int x, int y, int& n) {
    int lh = ctltab.lineh;
    arrowbtn(x, y, x + lh, y + lh, 3, n + 1);
    arrowbtn(x, y + lh + 1, x + lh, y + 2 * lh + 1, 4, n + 2);
    n += 2;
    // Sets the value box level with the seam between the arrows: with lh = 16 and y = 100 the
    // arrows cover 100..116 and 117..133, the box 109..125.
    int bx1 = static_cast<int>(x + 1.5 * lh), by1 = y + lh + 1 - lh / 2;
    addControl(n, bx1, by1, x + 4 * lh, by1 + lh, 0, 0, 0, 0);
    sunkbox(bx1, by1, x + 4 * lh, by1 + lh, 1, 1);
}

void optbtn(int x, int y, std::string_view text, int textlen, int count, int gap, int selected, int colourFlag,
            int& n) {
    int c = colourFlag == 1 ? role(kBodyFore) : role(kHighLight);
    // The shortest of count, textlen and the real text length wins, and a negative count gives an
    // empty caption.
    std::string cap(text.substr(0, static_cast<size_t>(std::clamp(std::min(count, textlen), 0, static_cast<int>(text.size())))));
    // The clickable area depends on gap, not on the caption's width: gap = 20 makes it 85 pixels
    // wide.
    addControl(n, x, y - 2, x + 4 * gap + 5, y + 10, 1, 0, 0, 0, trimmed(cap));
    xwinWithTwoPoints(10, x, y, 0, 0, c, c, 9);
    if (selected) xwinWithTwoPoints(11, x + 2, y + 2, 0, 0, c, c, 5);
    if (!cap.empty()) drawText(90, x + gap, y, cap, c, 0);
}

void radgrp(int gap, int x1, int y1, int x2, int y2, int selected, const std::vector<std::string>& captions,
            int caplen, int& n, int colourFlag, int columns) {
    sunkbox(x1, y1, x2, y2, 1, 1);
    int lh = ctltab.lineh;
    // Starts one gap too high because the first caption already adds a gap; the first row lands at
    // y1 + 5.
    int y = y1 - gap + 5;
    for (size_t i = 0; i < captions.size(); ++i) {
        // Two columns fill row by row: captions 1 and 2 share the first row, 3 and 4 the second.
        // Only a row start moves y.
        bool rowStart = columns < 2 || i % 2 == 0;
        int x = rowStart ? x1 + lh : (x1 + x2) / 2 + lh;
        if (rowStart) y += gap;
        // No caption is longer than 20 characters, whatever caplen says.
        std::string cap = captions[i].substr(0, static_cast<size_t>(std::clamp(std::min(caplen, 20), 0, static_cast<int>(captions[i].size()))));
        int count = lentrim(cap, static_cast<int>(cap.size()));
        // `selected` counts from 1 and i from 0; a value outside the captions marks none.
        optbtn(x, y, cap, static_cast<int>(cap.size()), count, gap, static_cast<int>(i) + 1 == selected ? 1 : 0,
               colourFlag, n);
    }
}

void chkbox(int x, int y, std::string_view text, int textlen, int count, int state, int& n) {
    int lh = ctltab.lineh;
    std::string cap(text.substr(0, static_cast<size_t>(std::clamp(std::min(count, textlen), 0, static_cast<int>(text.size())))));
    size_t lead = cap.find_first_not_of(' ');
    // Leading blanks would widen the gap to the box; a caption of blanks alone becomes empty and
    // then only the box is clickable.
    cap = lead == std::string::npos ? std::string() : cap.substr(lead);
    int w = cap.empty() ? 0 : textWidth(cap);
    // Reaches over the caption on the left: with x = 200, w = 50 and lh = 16 the area starts at
    // 130 and the text at 135.
    int left = cap.empty() ? x : x - w - lh - 4;
    addControl(n, left, y, x + lh - 1, y + lh - 1, 1, 0, 0, 0, trimmed(cap));
    sunkbox(x, y, x + lh - 1, y + lh - 1, 1, 1);
    chkmark(x, y, lh, state);
    if (!cap.empty()) drawText(90, x - (lh - 1) - w, y + 3, cap, 0, 0);
}

void chkmark(int x, int y, int size, int state) {
    int x1 = x + 3, y1 = y + 3, x2 = x + size - 1 - 3, y2 = y + size - 1 - 3;
    if (state == 0) {
        int c = role(kBodyBack);
        // Clears the inside and leaves the one-pixel edge standing.
        fillrect(x + 1, y + 1, x + size - 2, y + size - 2, c, c);
        return;
    }
    int c = role(kShadow);
    // Three strokes side by side thicken each diagonal. With size 16 they span x+2..x+13, inside
    // the x+1..x+14 that state 0 clears.
    for (int d = -1; d <= 1; ++d) {
        drline(x1 + d, y1, x2 + d, y2, c);
        drline(x1 + d, y2, x2 + d, y1, c);
    }
}

}  // namespace zix::screen
