// What the scroll bars do when their parts are hit, and the small drawing
// wrappers of the dialogs: polygons of the shared point buffer, texts in
// the plot area and number fields.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "platform/format.h"
#include "screen/calls.h"
#include "screen/dialogkit.h"
#include "screen/dlglevel.h"
#include "screen/screen.h"
#include "screen/xwstate.h"

namespace zix::screen {

namespace {

// The first `count` characters of a text (no more than it has).
std::string head(std::string_view text, int textlen, int count) {
    int n = std::clamp(std::min(count, textlen), 0, static_cast<int>(text.size()));
    return std::string(text.substr(0, static_cast<size_t>(n)));
}

// The five parts of a scroll bar whose first control is n + 1, seen along
// its axis: `lo`/`hi` are a part's start and end along the bar, `across`
// its start across it.
struct BarParts {
    int n;
    bool vertical;
    int lo(int part) const { return vertical ? ctltab.y1[n + part] : ctltab.x1[n + part]; }
    int hi(int part) const { return vertical ? ctltab.y2[n + part] : ctltab.x2[n + part]; }
    int across() const { return vertical ? ctltab.x1[n + 1] : ctltab.y1[n + 1]; }
    // Pixels the thumb can travel.
    int travel(int size) const { return lo(5) - hi(1) - size - 4; }
    // Rectangle from a1 to a2 along the bar and c1 to c2 across it.
    void rect(int a1, int c1, int a2, int c2, int& x1, int& y1, int& x2, int& y2) const {
        if (vertical) {
            x1 = c1, y1 = a1, x2 = c2, y2 = a2;
        } else {
            x1 = a1, y1 = c1, x2 = a2, y2 = c2;
        }
    }
    // Moves the thumb's registered place (and the page areas beside it) so
    // that the thumb starts one pixel after p.
    void placeThumb(int p, int size) const {
        int c = across(), x1, y1, x2, y2;
        rect(hi(1) + 1, c, p, c + size, x1, y1, x2, y2);
        setRect(2, x1, y1, x2, y2);
        rect(p + 1, c, p + size + 1, c + size, x1, y1, x2, y2);
        setRect(3, x1, y1, x2, y2);
        rect(p + size + 2, c, lo(5) - 2, c + size, x1, y1, x2, y2);
        setRect(4, x1, y1, x2, y2);
    }
    void setRect(int part, int x1, int y1, int x2, int y2) const {
        ctltab.x1[n + part] = x1;
        ctltab.y1[n + part] = y1;
        ctltab.x2[n + part] = x2;
        ctltab.y2[n + part] = y2;
    }
    // The track between the arrows as the bar first drew it: a black
    // outline, "Button Face" inside.
    void drawTrack(int size) const {
        int c = across(), x1, y1, x2, y2;
        rect(hi(1) + 1, c - 1, lo(5) - 1, c + size + 1, x1, y1, x2, y2);
        fillrect(x1, y1, x2, y2, 0, role(kButtonFace));
    }
    // The thumb at its registered place as a raised bevel. Its outline is
    // kept inside the track, so that a thumb at either end never marks the
    // arrow beside it.
    void drawThumb(int size) const {
        int c = across(), x1, y1, x2, y2;
        rect(hi(1) + 1, c - 1, lo(5) - 1, c + size + 1, x1, y1, x2, y2);
        int keep[4] = {grfgeom.clip[0], grfgeom.clip[1], grfgeom.clip[2], grfgeom.clip[3]};
        setclip(std::max(x1, keep[0]), std::max(y1, keep[1]), std::min(x2, keep[2]), std::min(y2, keep[3]));
        bevel(ctltab.x1[n + 3], ctltab.y1[n + 3], ctltab.x2[n + 3], ctltab.y2[n + 3], 1, 2, 0);
        setclip(keep[0], keep[1], keep[2], keep[3]);
    }
};

// Thumb place p of a value: the thumb starts one pixel after it.
int thumbPlace(const BarParts& bar, double min, double max, double value, int size) {
    double fraction = max != min ? (value - min) / (max - min) : 0.0;
    return static_cast<int>(fraction * bar.travel(size) + bar.hi(1) + 2);
}

// The value each bar drew last; a bar redraws only when its value moved.
// NaN: nothing drawn since the bar was released.
double lastDrawn[2] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};

struct NumberField {
    int field = 0;
    std::string_view format;
    int formatlen = 0;
};

void redrawBar(const BarParts& bar, double min, double max, double value, int size, const NumberField& nf) {
    lastDrawn[bar.vertical] = value;
    bar.drawTrack(size);
    bar.placeThumb(thumbPlace(bar, min, max, value, size), size);
    bar.drawThumb(size);
    if (nf.field > 0) numfield(nf.field, nf.format, nf.formatlen, 10, value, 0, 1);
}

// The thumb follows the pointer while the left button is held; the value
// moves by the pointer's way from `start` along the bar, snapped to the
// step counted from min.
void dragThumb(const BarParts& bar, double min, double max, double& value, int size, double step, int start,
               const NumberField& nf) {
    const double from = value;
    const int travel = bar.travel(size);
    for (;;) {
        int kind = 0, button = 0, x = 0, y = 0, key = 0;
        getevt(kind, button, x, y, key, 0, 0, 0);
        if (kind != 1 && kind != 3) {
            if (kind == 0 && xwstate.display) xwstate.display->idle("the scroll thumb", -1);
            continue;
        }
        if (button != 1) break;
        int along = bar.vertical ? y : x;
        double v = from + (travel > 0 ? static_cast<double>(along - start) / travel : 0.0) * (max - min);
        if (step > 0) v = min + step * std::trunc((v - min) / step);
        v = std::clamp(v, std::min(min, max), std::max(min, max));
        value = v;
        if (value != lastDrawn[bar.vertical]) redrawBar(bar, min, max, value, size, nf);
    }
    // The release ends the drag: the event wait sees the press as released.
    evstate.held = 0;
    evstate.released = 1;
    evstate.relpend = 1;
    evstate.fresh = 0;
}

void scrollAction(bool vertical, int mode, double min, double max, double& value, int part, int n, int size,
                  double step, double page, int start, const NumberField& nf) {
    if (mode == 3) {
        lastDrawn[vertical] = std::numeric_limits<double>::quiet_NaN();
        return;
    }
    checkControlNumber(n + 1);
    checkControlNumber(n + 5);
    BarParts bar{n, vertical};
    if (!windowOpen()) {
        // No window: the value still moves as the parts say.
        if (mode != 2 || part == 3) return;
    }
    if (mode == 1) {
        lastDrawn[vertical] = value;
        bar.drawThumb(size);
        return;
    }
    if (mode != 2) return;
    switch (part) {
        case 1: value -= step; break;
        case 2: value -= page; break;
        case 4: value += page; break;
        case 5: value += step; break;
        case 3:
            if (evstate.fresh) dragThumb(bar, min, max, value, size, step, start, nf);
            return;
        default: return;
    }
    if (part <= 2 && value < min) value = min;
    if (part >= 4 && value > max) value = max;
    if (windowOpen() && value != lastDrawn[vertical]) redrawBar(bar, min, max, value, size, nf);
}

}  // namespace

void checkControlNumber(int n) {
    if (n < 1 || n > kMaxControls)
        throw ScreenFailure("control " + std::to_string(n) + " is beyond the control table");
}

void polygon(int count, int colour, int filled) {
    int op = filled == 0 ? 13 : 14;
    xwin(xwpts.x, xwpts.y, std::clamp(count, 0, kMaxPoints), op, "", 0, colour, colour);
}

void plottext(std::string_view text, int textlen, int count, int x, int y, int colour) {
    std::string t = head(text, textlen, count);
    if (t.empty()) return;
    drawText(90, static_cast<int>(x + 2 + grfgeom.porgx), y, t, colour, 0);
}

void numfield(int n, std::string_view format, int formatlen, int count, double real, int integer, int kind) {
    checkControlNumber(n);
    if (!windowOpen()) return;
    int x1 = ctltab.x1[n], y1 = ctltab.y1[n], x2 = ctltab.x2[n], y2 = ctltab.y2[n];
    int back = role(kBodyBack);
    fillrect(x1 + 1, y1 + 1, x2 - 1, y2 - 1, back, back);
    std::string_view fmt = format.substr(0, static_cast<size_t>(std::clamp(formatlen, 0, static_cast<int>(format.size()))));
    std::vector<std::string> records;
    if (kind == 1)
        platform::formatRecords(fmt, {real}, records);
    else
        platform::formatRecords(fmt, {integer}, records);
    std::string field = records.empty() ? std::string() : records.front();
    field.resize(10, ' ');
    std::string shown = field.substr(0, static_cast<size_t>(std::clamp(count, 0, 10)));
    if (!shown.empty()) drawText(90, x1 + 5, y1 + 3, shown, role(kBodyFore), 0);
}

void hscract(int mode, double min, double max, double& value, int part, int n, int size, double step, double page,
             int x0, std::string_view format, int formatlen, int field) {
    scrollAction(false, mode, min, max, value, part, n, size, step, page, x0, NumberField{field, format, formatlen});
}

void vscract(int mode, double min, double max, double& value, int part, int n, int size, double step, double page,
             int y0) {
    scrollAction(true, mode, min, max, value, part, n, size, step, page, y0, NumberField{});
}

}  // namespace zix::screen
