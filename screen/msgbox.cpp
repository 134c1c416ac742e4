// The dialog frame, buttons and the message boxes.
#include <algorithm>
#include <cmath>

#include "platform/text.h"
#include "screen/boxparts.h"
#include "screen/dlglevel.h"
#include "screen/panels.h"
#include "screen/screen.h"
#include "screen/xwstate.h"

using zix::control::ladjust;
using zix::control::lentrim;
using zix::control::wrapbk;
using zix::platform::trimmed;

namespace zix::screen {

namespace {


void line(int x1, int y1, int x2, int y2, int c) { xwinWithTwoPoints(2, x1, y1, x2, y2, c, 0); }
// Works on local copies so that the caller's constant arrays are not handed to xwin; points beyond
// kMaxPoints are cut off.
void polygon(const int* xs, const int* ys, int n, int c1, int c2) {
    int x[kMaxPoints], y[kMaxPoints];
    n = std::min(n, kMaxPoints);
    std::copy(xs, xs + n, x);
    std::copy(ys, ys + n, y);
    int op = 14;
    xwin(x, y, n, op, "", 0, c1, c2);
}

// The first len characters of a text without their trailing blanks.
std::string trimmedHead(std::string_view t, int len) {
    return trimmed(t.substr(0, std::min<size_t>(t.size(), static_cast<size_t>(std::max(len, 0)))));
}

// The row is the last decimal digit of a style, and a nullptr ends a row early. Leading blanks in
// the captions are removed before they are registered or drawn.
const char* const kSets[10][3] = {
    {"   OK", nullptr, nullptr},  {"   OK", "Cancel", nullptr}, {"Cancel", "Retry", "Ignore"},
    {" YES", "   NO", "Cancel"},  {"  YES", "   NO", nullptr},  {"Retry", "Cancel", nullptr},
    {"   OK", nullptr, nullptr},  {"   OK", nullptr, nullptr},  {"   OK", nullptr, nullptr},
    {"   OK", nullptr, nullptr},
};

// The set must be 0..9, which the callers ensure by reducing the style modulo 10. Testing n < 3
// first keeps a full row from being read past its third caption.
int buttonCount(int set) {
    int n = 0;
    while (n < 3 && kSets[set][n]) ++n;
    return n;
}

// Buttons of a box along its foot, registered after control n (n is
// advanced); `def` is the default button (1 the leftmost).
void buttons(int x1, int x2, int y2, int b, int set, int def, int& n) {
    int nb = buttonCount(set);
    // The 70-pixel buttons share the inner width with one more gap than there are buttons. With x1
    // = 100, x2 = 400, b = 5 and two buttons this is (290 - 140) / 3 = 50, so they start at 155
    // and 275.
    int gap = ((x2 - 2 * b - x1) - 70 * nb) / (nb + 1);
    // A button is one lineh tall, so starting 1.5 lineh above the frame leaves half a lineh free
    // below it.
    int by = static_cast<int>(y2 - b - 1.5 * ctltab.lineh);
    for (int i = 0; i < nb; ++i) {
        int bx = x1 + b + gap + i * (gap + 70);
        std::string caption = kSets[set][i];
        ladjust(caption, static_cast<int>(caption.size()));
        // Registration has to come first, because button() takes its rectangle from ctltab.
        addControl(n, bx, by, bx + 70, by + ctltab.lineh, 1, 1, 0, 1, trimmed(caption));
        button(n, i + 1 == def ? 2 : 1, kSets[set][i], 6);
    }
}

// Height of a box with `lines` message lines and a row of buttons.
int boxHeight(int b, int T, int lines) {
    // Two lineh hold the button row, and each message line takes 1.4 character heights. With b =
    // 5, T = 20, lineh = 20, charh = 10 and three lines the height is 10 + 20 + 40 + 62 = 132.
    // Text and buttons are placed by the same measures elsewhere, so they must change together.
    return static_cast<int>(2 * b + T + 2 * ctltab.lineh + (1.4 * fontmet.charh * lines + fontmet.charh + 10));
}

// Text lines, the buttons with the first as default, and the wait for a
// button (message boxes without icon).
int plainBody(int x1, int y1, int x2, int y2, const std::vector<std::string>& lines, int set, int& n) {
    int L = dlglev.level;
    int b = dlglev.border[L], T = dlglev.titleh[L];
    for (size_t i = 0; i < lines.size(); ++i)
        drawText(90, x1 + b + 4, static_cast<int>(y1 + T + 10 + 1.4 * fontmet.charh * static_cast<double>(i)), lines[i],
               role(kBodyFore), 0);
    buttons(x1, x2, y2, b, set, 1, n);
    dlglev.last[L] = n;
    // The title bar is control 1 of the level, so the first button is control 2.
    ctltab.defctl[L] = 2;
    int x = 0, y = 0, k = 0;
    for (;;) {
        evwait(x, y, k);
        if (k == -1) continue;
        // The title bar and the remaining values below 2 are no buttons: they beep and the wait
        // goes on.
        if (k <= 1) {
            beep(100, 100);
            continue;
        }
        return k - 1;
    }
}

}  // namespace

// Draws only the edge, not the face. Pressed swaps the two colours, so the light seems to come
// from below. With d of 0 or less just two sides get a line: top and left when raised, bottom and
// right when pressed.
void bevedge(int x1, int y1, int x2, int y2, int d, int pressed) {
    int light = role(kButtonHighLight), dark = role(kButtonShadow);
    if (pressed > 0) std::swap(light, dark);
    if (d <= 0) {
        if (pressed > 0) {
            line(x1, y2, x2, y2, role(kButtonShadow));
            line(x2, y2, x2, y1, role(kButtonShadow));
        } else {
            line(x1, y1, x2, y1, light);
            line(x1, y1, x1, y2, light);
        }
        return;
    }
    // The top and left band, d pixels wide, as a closed outline whose last point repeats the
    // first. Its ends are cut diagonally at the bottom left and top right corners, where the dark
    // band joins it.
    int ax[7] = {x1, x1 + d, x1 + d, x2 - d, x2, x1, x1};
    int ay[7] = {y2, y2 - d, y1 + d, y1 + d, y1, y1, y2};
    polygon(ax, ay, 7, light, light);
    int bx[7] = {x1, x1 + d, x2 - d, x2 - d, x2, x2, x1};
    int by[7] = {y2, y2 - d, y2 - d, y1 + d, y1, y2, y2};
    polygon(bx, by, 7, dark, dark);
}

// Mode 1 puts a frame one pixel outside the rectangle and mode 2 a second one two pixels outside,
// which makes the default button stand out. The control's registered rectangle does not grow with
// them. The face is painted before the edge, which would otherwise be covered.
void bevel(int x1, int y1, int x2, int y2, int mode, int depth, int pressed) {
    if (mode >= 1) xwinWithTwoPoints(17, x1 - 1, y1 - 1, x2 + 1, y2 + 1, 0, -1);
    if (mode >= 2) {
        line(x1 - 2, y1 - 2, x2 + 2, y1 - 2, 0);
        line(x2 + 2, y1 - 2, x2 + 2, y2 + 2, 0);
        line(x2 + 2, y2 + 2, x1 - 2, y2 + 2, 0);
        line(x1 - 2, y2 + 2, x1 - 2, y1 - 2, 0);
    }
    xwinWithTwoPoints(17, x1, y1, x2, y2, role(kButtonShadow), role(kButtonFace));
    bevedge(x1, y1, x2, y2, depth - 1, pressed);
}

// Draws control n from its registered rectangle; a number outside the control table is ignored.
// The caption is cut to caplen characters, then shortened from its end until 5 pixels stay free on
// either side, but not below one character.
void button(int n, int mode, std::string_view caption, int caplen) {
    if (n < 1 || n > kMaxControls) return;
    int x1 = ctltab.x1[n], y1 = ctltab.y1[n], x2 = ctltab.x2[n], y2 = ctltab.y2[n];
    bevel(x1, y1, x2, y2, mode, 2, 0);
    std::string cap = std::string(caption.substr(0, std::min<size_t>(caption.size(), static_cast<size_t>(std::max(caplen, 0)))));
    ladjust(cap, static_cast<int>(cap.size()));
    cap.resize(static_cast<size_t>(std::max(1, lentrim(cap, static_cast<int>(cap.size())))));
    while (cap.size() > 1 && textWidth(cap) > x2 - x1 - 10) cap.pop_back();
    int w = textWidth(cap);
    // Centres the text in one lineh, a pixel high, and at least one pixel below the top: lineh 20
    // and charh 10 give 4.
    int y = y1 + std::max(1, static_cast<int>((ctltab.lineh - fontmet.charh) * 0.5 - 1));
    drawText(90, (x1 + x2 - w) / 2, y, cap, role(kButtonFore), 0);
}

// Expects the level to be open already, since borders and title height are read for dlglev.level.
// The decimal digits of style, each 0 or 1, choose the title bar's boxes: hundreds the left one,
// tens and units the two on the right. On return n is the last control registered.
void dlgframe(int x1, int y1, int x2, int y2, std::string_view title, int titlelen, int style, int& n) {
    int L = std::clamp(dlglev.level, 1, kMaxLevels);
    int b = dlglev.border[L], T = dlglev.titleh[L];
    int sx1, sy1, sx2;
    if (dlglev.noborder[L]) {
        xwinWithTwoPoints(17, 0, 0, grfgeom.width, grfgeom.height, role(kBodyBack), role(kBodyBack));
        sx1 = 0;
        sy1 = 0;
        sx2 = grfgeom.width;
        // Without a border the inner rectangle recorded at the end loses only the title bar's
        // height and one pixel at its top.
        b = 0;
    } else {
        xwinWithTwoPoints(17, x1, y1, x2, y2, role(kHighLight), role(kNormal));
        line(x1 + 1, y2, x2, y2, role(kShadow));
        line(x2, y1 + 1, x2, y2, role(kShadow));
        sx1 = x1 + b - 1;
        sy1 = y1 + b - 1;
        sx2 = x2 - b + 1;
        int sy2 = y2 - b + 1;
        xwinWithTwoPoints(17, sx1, sy1, sx2, sy2, role(kShadow), role(kBodyBack));
        line(sx1, sy2, sx2, sy2, role(kHighLight));
        line(sx2, sy1 + 1, sx2, sy2, role(kHighLight));
        // Pairs of a dark and a light line cut grooves across the side borders, about one title
        // height from the corners; the next loop does the same for the top and bottom borders.
        for (int yy : {sy1 + T + 2, sy2 - T - 3}) {
            line(sx1 - 1, yy, x1 + 1, yy, role(kShadow));
            line(sx1 - 1, yy + 1, x1 + 1, yy + 1, role(kHighLight));
            line(sx2, yy, x2 - 1, yy, role(kShadow));
            line(sx2, yy + 1, x2 - 1, yy + 1, role(kHighLight));
        }
        for (int xx : {sx1 + T + 2, sx2 - T - 2}) {
            line(xx, sy1, xx, y1, role(kShadow));
            line(xx + 1, sy1, xx + 1, y1, role(kHighLight));
            line(xx, sy2, xx, y2 - 1, role(kShadow));
            line(xx + 1, sy2, xx + 1, y2 - 1, role(kHighLight));
        }
        sx1 += 1;
        sy1 += 1;
        sx2 -= 1;
    }
    // A negative style draws the bare frame: n, the controls and the recorded rectangles of the
    // level stay as they were.
    if (style < 0) return;
    // Numbering continues behind the enclosing level's last control, so dlglev.last of that level
    // must be up to date before a nested box is drawn.
    n = L > 1 ? dlglev.last[L - 1] : 0;
    int h = (style / 100) % 10, t = (style / 10) % 10, u = style % 10;
    int q = T / 5;
    if (h == 1) {
        ++n;
        registerControl(n, sx1, sy1, sx1 + T, sy1 + T, 1, 1, 0, 0);
        sunkbox(sx1, sy1, sx1 + T, sy1 + T, 0);
        sunkbox(sx1 + q, sy1 + 2 * q, sx1 + T - q, sy1 + T - 2 * q, 0);
    }
    int barl = sx1 + h * (T + 1);
    // Each box takes T + 1 pixels from the bar. With T = 20 and style 11 the bar ends at sx2 - 42,
    // and the boxes cover sx2 - 41 to sx2 - 21 and sx2 - 20 to sx2.
    int barr = sx2 - (t + u) * (T + 1);
    ++n;
    registerControl(n, barl, sy1, barr, sy1 + T, 0, 0, 0, 0);
    xwinWithTwoPoints(17, barl, sy1, barr, sy1 + T, role(kTitleBack), role(kTitleBack));
    std::string tt = trimmedHead(title, titlelen);
    if (!tt.empty()) {
        int w = textWidth(tt);
        // The title sits 10 pixels left of the centre but at least 5 from the bar's left end: a
        // title 100 wide in a bar of 300 starts at 90.
        drawText(90, barl + std::max(5, (barr - barl - w - 20) / 2), sy1 + 3, tt, role(kTitleFore), 0);
    }
    int bx = barr + 1;
    if (t == 1) {
        ++n;
        registerControl(n, bx, sy1, bx + T, sy1 + T, 1, 1, 0, 0);
        sunkbox(bx, sy1, bx + T, sy1 + T, 0);
        sunkbox(bx + 2 * q, sy1 + 2 * q, bx + T - 2 * q, sy1 + T - 2 * q, 0);
        bx += T + 1;
    }
    if (u == 1) {
        ++n;
        registerControl(n, bx, sy1, bx + T, sy1 + T, 1, 1, 0, 0);
        sunkbox(bx, sy1, bx + T, sy1 + T, 0);
        sunkbox(bx + q, sy1 + q, bx + T - q, sy1 + T - q, 0);
    }
    dlglev.last[L] = n;
    // Both rectangles are kept for later drawing: the message boxes centre themselves on the inner
    // one of level 1.
    dlglev.x1[L] = x1;
    dlglev.y1[L] = y1;
    dlglev.x2[L] = x2;
    dlglev.y2[L] = y2;
    dlglev.ix1[L] = x1 + b;
    dlglev.iy1[L] = y1 + b + T + 1;
    dlglev.ix2[L] = x2 - b;
    dlglev.iy2[L] = y2 - b;
}


// Takes the longest head that fits both maxChars and width, moves the break back to a blank, and
// repeats with the rest. Text left after maxLines lines is dropped, so a caller that gets maxLines
// lines cannot tell whether more followed.
std::vector<std::string> wrapMessage(std::string_view text, int width, int maxChars, int maxLines) {
    std::string rest(text);
    ladjust(rest, static_cast<int>(rest.size()));
    rest.resize(static_cast<size_t>(lentrim(rest, static_cast<int>(rest.size()))));
    std::vector<std::string> lines;
    while (!rest.empty() && static_cast<int>(lines.size()) < maxLines) {
        int n = std::min<int>(static_cast<int>(rest.size()), std::max(maxChars, 1));
        while (n > 0 && textWidth(rest.substr(0, static_cast<size_t>(n))) > width) --n;
        if (n == 0) break;  // not even one character fits: nothing is written past the frame
        if (n < static_cast<int>(rest.size())) {
            std::string padded = rest + " ";
            int pos = n + 1;  // the first character that does not fit
            // Searching from one character past the full line keeps a word whole that ends exactly
            // at the limit. With room for seven characters "hello world" becomes "hello" and
            // "world".
            wrapbk(padded, static_cast<int>(padded.size()), pos);
            // With no blank before it the word is longer than the line and
            // is broken where the line is full.
            if (pos >= 1) n = pos;
        }
        std::string line = rest.substr(0, static_cast<size_t>(n));
        lines.push_back(line.substr(0, static_cast<size_t>(lentrim(line, static_cast<int>(line.size())))));
        // At least one character is taken here, so the rest shrinks on each pass and the loop
        // ends.
        rest = rest.substr(static_cast<size_t>(n));
        ladjust(rest, static_cast<int>(rest.size()));
        rest.resize(static_cast<size_t>(lentrim(rest, static_cast<int>(rest.size()))));
    }
    return lines;
}

// The set decides the sign on the disc: 0 an exclamation mark, 9 a letter i, all others a question
// mark. The disc is drawn first because the sign lies on top of it, and all measures scale with R.
void drawMessageIcon(int set, int cx, int cy, int R) {
    gcircle(cx, cy, R, 0, 1, 14);
    if (set == 0) {
        // A bar that narrows downwards: with R = 30 it is 12 wide at cy - 20 and 6 wide at cy +
        // 10, with the dot centred at cy + 20.
        int gx[5] = {cx - 2 * R / 10, cx + 2 * R / 10, cx + R / 10, cx - R / 10, cx - 2 * R / 10};
        int gy[5] = {cy - 2 * R / 3, cy - 2 * R / 3, cy + R / 3, cy + R / 3, cy - 2 * R / 3};
        polygon(gx, gy, 5, 0, 0);
        gcircle(cx, cy + 2 * R / 3, R / 5, 0, 1, 0);
    } else if (set == 9) {
        int gx[11] = {cx - 2 * R / 10, cx + R / 10, cx + R / 10, cx + 2 * R / 10, cx + 2 * R / 10, cx - 2 * R / 10,
                      cx - 2 * R / 10, cx - R / 10, cx - R / 10, cx - 2 * R / 10, cx - 2 * R / 10};
        int gy[11] = {cy - R / 3, cy - R / 3, cy + 2 * R / 4, cy + 2 * R / 4, cy + 2 * R / 3, cy + 2 * R / 3,
                      cy + 2 * R / 4, cy + 2 * R / 4, cy - R / 6, cy - R / 6, cy - R / 3};
        polygon(gx, gy, 11, 0, 0);
        gcircle(cx, cy - 2 * R / 3, R / 5, 0, 1, 0);
    } else {
        // One closed outline runs along the outside of the hook, down to the stem and back along
        // the inside.
        int gx[15] = {cx - 6 * R / 10, cx - 6 * R / 10, cx - 4 * R / 10, cx + 4 * R / 10, cx + 6 * R / 10,
                      cx + 6 * R / 10, cx + R / 10,     cx + R / 10,     cx - R / 10,     cx - R / 10,
                      cx + 4 * R / 10, cx + 4 * R / 10, cx - 4 * R / 10, cx - 4 * R / 10, cx - 6 * R / 10};
        int gy[15] = {cy - R / 4,     cy - 2 * R / 4, cy - 3 * R / 4, cy - 3 * R / 4, cy - 2 * R / 4,
                      cy - R / 4,     cy + R / 6,     cy + R / 3,     cy + R / 3,     cy + R / 6,
                      cy - R / 4,     cy - 2 * R / 4, cy - 2 * R / 4, cy - R / 4,     cy - R / 4};
        polygon(gx, gy, 15, 0, 0);
        gcircle(cx, cy + 2 * R / 3, R / 5, 0, 1, 0);
    }
}

void gcircle(int x, int y, int r, int c1, int fill, int c2) {
    // xwin gets the top left corner and the diameter: radius 20 around (100, 100) becomes (80, 80)
    // and 40.
    int xs[1] = {x - r}, ys[1] = {y - r};
    int op = fill != 0 ? 11 : 10;
    xwin(xs, ys, 2 * r, op, "", 0, c1, c2);
}

// The units of style choose the button set and the tens the default button, limited to the buttons
// there are. Style 23 is set 3 with "NO" as default; style 54 has only two buttons, so its default
// is the second.
void msgbox(std::string_view title, int titlelen, std::string_view text, int textlen, int style,
            int& answer) {
    // Adding 10 before the second remainder brings a negative style into 0..9 as well: -1 gives 9.
    const int set = ((style % 10) + 10) % 10;
    const int def = std::min(std::max(1, style / 10), buttonCount(set));
    answer = def;  // nobody to ask, no level left to ask on, or a screen that failed: the default button
    if (!windowOpen() || !screen::roomForLevel()) return;
    if (xwstate.display) {
        auto part = [](std::string_view t, int n) {
            std::string s = platform::trimmed(t.substr(0, std::min(t.size(), static_cast<size_t>(std::max(n, 0)))));
            // For an all-blank text the search finds nothing, and the min turns that into an empty
            // result instead of a substr beyond the end.
            return s.substr(std::min(s.size(), s.find_first_not_of(' ')));
        };
        xwstate.display->note("msgbox " + part(title, titlelen) + " | " + part(text, textlen));
    }
    screen::runScreen([&] {
        // The level is opened only after the box has been measured, so its borders are read one
        // level ahead.
        const int L = dlglev.level + 1;
        const int b = dlglev.border[L], T = dlglev.titleh[L];
        const std::string msg = trimmedHead(text, std::min(textlen, 400));
        const int cx = (dlglev.ix1[1] + dlglev.ix2[1]) / 2;
        int half = (dlglev.ix2[1] - dlglev.ix1[1]) / 4;
        bool wide = false;
        int x1 = 0, x2 = 0;
        std::vector<std::string> lines;
        // Starts at half the width of level 1 and widens by a fifth until the text needs at most
        // three lines. Asking for four lines is enough to notice a longer text. With an inner
        // width of 800, half runs 200, 240, 288, 345; the next, 414, crosses the left edge, so the
        // box takes nearly the full width and up to ten lines.
        for (;;) {
            x1 = cx - half;
            x2 = cx + half;
            if (x1 < dlglev.ix1[1]) {
                wide = true;
                x1 = dlglev.ix1[1] + ctltab.lineh;
                x2 = dlglev.ix2[1] - ctltab.lineh;
            }
            lines = wrapMessage(msg, (x2 - 2 * b) - (x1 + 2 * T + 4 * b), 79, wide ? 10 : 4);
            if (lines.size() <= 3 || wide) break;
            half = static_cast<int>(1.2 * half);
        }
        const int nl = static_cast<int>(lines.size());
        const int h = boxHeight(b, T, nl);
        const int y1 = (dlglev.iy1[1] + dlglev.iy2[1]) / 2 - h / 2;
        // The icon's radius is T, so its left rim lies 2 * b inside the box and the text starts 2
        // * b behind its right rim.
        const int icx = x1 + 2 * b + T, icy = static_cast<int>(y1 + 2 * b + T + 1.5 * T);
        // A short message must still leave room for the icon: this minimum puts the buttons T - b
        // below its lower rim.
        const int y2 = std::max(y1 + h, static_cast<int>(icy + 2 * T + 1.5 * ctltab.lineh));
        // Must precede dlgframe, which draws for the current level.
        DialogLevel level(0, 0, grfgeom.width, grfgeom.height, LevelPicture::lastSlot);
        int n = 0;
        dlgframe(x1, y1, x2, y2, title, titlelen, 0, n);
        screen::drawMessageIcon(set, icx, icy, T);
        const int tl = x1 + 2 * T + 4 * b;
        for (int i = 0; i < nl; ++i)
            drawText(90, tl, static_cast<int>(y1 + T + 10 + 1.4 * fontmet.charh * i), lines[static_cast<size_t>(i)],
                     role(kBodyFore), 0);
        buttons(x1, x2, y2, b, set, def, n);
        dlglev.last[L] = n;
        ctltab.defctl[L] = def + 1;
        beep(100, 100);
        int x = 0, y = 0, k = 0;
        for (;;) {
            evwait(x, y, k);
            if (k == -1) continue;
            // Leaves the box without a button; the caller must expect -12 besides the button
            // numbers.
            if (k == -12) {
                answer = -12;
                return;
            }
            if (k <= 1) {
                beep(100, 100);
                continue;
            }
            answer = k - 1;
            return;
        }
    });
}

// A style of 10 or more places the box at the foot of level 1, and the 10 is taken off the
// caller's variable: 13 comes back as 3. Passing that variable again therefore centres the next
// box.
void msgboxnote(std::string_view title, int titlelen, std::string_view text, int textlen, int& style,
                int& answer) {
    const bool atBottom = style >= 10;
    if (atBottom) style -= 10;
    const int set = ((style % 10) + 10) % 10;
    answer = 1;
    if (!windowOpen() || !screen::roomForLevel()) return;
    // The help topic is put back after the box, whichever button ended it.
    const int keepHelp = menuact.help;
    screen::runScreen([&] {
        const int L = dlglev.level + 1;
        const int b = dlglev.border[L], T = dlglev.titleh[L];
        const int left = grfgeom.porgx > 50 ? dlglev.ix1[1] : 0;
        const int cx = (left + dlglev.ix2[1]) / 2;
        const int half = (dlglev.ix2[1] - left) / 4;
        const int x1 = cx - half, x2 = cx + half;
        const auto lines = wrapMessage(trimmedHead(text, std::min(textlen, 400)), (x2 - b - 4) - (x1 + b + 4), 80, 10);
        const int h = boxHeight(b, T, static_cast<int>(lines.size()));
        const int y1 = atBottom ? dlglev.iy2[1] - h : (dlglev.iy1[1] + dlglev.iy2[1]) / 2 - h / 2;
        const int y2 = y1 + h;
        DialogLevel level(x1, y1, x2, y2, LevelPicture::lastSlot);
        int n = 0;
        dlgframe(x1, y1, x2, y2, title, titlelen, 0, n);
        answer = plainBody(x1, y1, x2, y2, lines, set, n);
    });
    menuact.hint = 1;
    menuact.help = keepHelp;
}

// On entry a negative lines asks for an empty box with room for that many lines: -5 gives five,
// without text or buttons, and answer stays 1. Otherwise the text is wrapped and a button awaited.
// Once the frame is drawn, lines holds the box's bottom edge.
void msgboxat(int x1, int y1, int x2, int& lines, std::string_view title, int titlelen, std::string_view text,
              int textlen, int& style, int& answer) {
    style = ((style % 10) + 10) % 10;
    answer = 1;
    if (!windowOpen() || !screen::roomForLevel()) return;
    x1 = std::abs(x1);
    // The entry value is copied because lines is overwritten with y2 before the sign is tested for
    // the last time.
    const int blankLines = lines;
    screen::runScreen([&] {
        const int L = dlglev.level + 1;
        const int b = dlglev.border[L], T = dlglev.titleh[L];
        std::vector<std::string> ls;
        // Here the width decides the breaks, as the limits of 400 characters and 40 lines are
        // wide.
        if (blankLines >= 0) ls = wrapMessage(trimmedHead(text, textlen), (x2 - b - 4) - (x1 + b + 4), 400, 40);
        const int nl = blankLines < 0 ? -blankLines : static_cast<int>(ls.size());
        const int y2 = y1 + boxHeight(b, T, nl);
        DialogLevel level(x1, y1, x2, y2);
        int n = 0;
        dlgframe(x1, y1, x2, y2, title, titlelen, 0, n);
        lines = y2;
        if (blankLines < 0) {
            level.leaveOpen();  // the caller fills the box and closes it (closeOpenLevel)
            return;
        }
        answer = plainBody(x1, y1, x2, y2, ls, style, n);
    });
}

}  // namespace zix::screen
