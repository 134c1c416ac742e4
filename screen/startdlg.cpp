/*
 * Draws the pieces of an interactive start on the shared screen state and runs their event loops.
 * The modal pieces wait in evwait and turn each event number into an action: negative numbers are
 * keys, positive ones are controls counted from the base of the current dialog level. Drawing a
 * control advances the counter n, so the drawing order decides the numbers that the loops compare
 * with. Without a window the pieces that draw return at once, and those with an answer report 2.
 */
#include "screen/startdlg.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "control/runctl.h"
#include "platform/text.h"
#include "screen/browser.h"
#include "screen/dialogkit.h"
#include "screen/dlglevel.h"
#include "screen/dlgparts.h"
#include "screen/fontdlg.h"
#include "screen/screen.h"
#include "screen/textfield.h"
#include "screen/xwstate.h"

using zix::control::runctl;

namespace zix::screen {

namespace {

constexpr int kEventEnter = -13;
constexpr int kEventEscape = -27;

}  // namespace

// Works on a copy padded or cut to textlen characters and hands keys to lineed, which keeps cursor
// and scrolling in the shared linefield. The copy goes back into text after Esc as well as after
// Enter, so a caller that wants the old text on answer 2 must keep it itself.
void edfield(const std::array<int, 4>& box, std::string& text, int textlen, int& answer) {
    answer = 2;
    if (!windowOpen()) return;
    std::string edit = text;
    edit.resize(static_cast<std::size_t>(std::max(textlen, 0)), ' ');
    int first = 1, active = 0;
    const int x = box[0] + 3, y = box[1] + 3, w = box[2] - box[0] - 6;
    // Event 0 is a click that activates the field. Aiming it one pixel past the text puts the
    // cursor behind the last character: text 40 pixels wide is clicked at x + 41.
    lineed(x, y, w, edit, textlen, first, textlen, 0, x + textWidth(platform::trimmed(edit)) + 1,
                   active, 0);
    const int entry = runctl.dlgmode;
    control::setTextEntry(1);
    for (;;) {
        int ex = 0, ey = 0, k = 0;
        evwait(ex, ey, k);
        if (k == -1) continue;
        if (k == kEventEnter) {
            if (platform::trimmed(edit).empty()) {
                beep(100, 100);
                continue;
            }
            answer = 1;
            break;
        }
        if (k == kEventEscape) {
            answer = 2;
            break;
        }
        if (k == 0) {
            beep(100, 100);
            continue;
        }
        // Positive control numbers and codes below -1011 are dropped here. A code that lineed does
        // not know leaves the text alone and only redraws the field.
        if (k < 0 && k > -1012) lineed(x, y, w, edit, textlen, first, textlen, k, 0, active, 0);
    }
    // Switched off by hand, because lineed would otherwise redraw this field, without its cursor,
    // when the next one is activated.
    linefield.active = 0;
    control::setTextEntry(entry);
    text = edit;
}

// Clicks change only the copy in work and the marks on the screen; ticks is written in one step at
// the end, after OK. If the dialog does not run, answer stays 2.
void cmdpick(const std::array<int, 4>& box, const std::vector<std::string>& keywords, int keylen, int count,
             std::vector<int>& ticks, int& answer) {
    answer = 2;
    if (!windowOpen()) return;
    // The count indexes keywords and ticks alike, so both sizes bound it: 12 asked for with 8
    // keywords and 9 ticks gives 8 rows.
    count = std::min({count, 10, static_cast<int>(keywords.size()), static_cast<int>(ticks.size())});
    std::vector<int> work(ticks.begin(), ticks.end());
    runScreen([&] {
        DialogLevel level(box[0], box[1], box[2], box[3]);
        const int L = level.level();
        int n = 0;
        dlgframe(box[0], box[1], box[2], box[3], "Define commands..", 17, 0, n);
        const int b = dlglev.border[L], T = dlglev.titleh[L], lh = ctltab.lineh;
        // Relative number of the last control before the check boxes, taken before chkbox moves n
        // on. If it is 1, the boxes answer to 2, 3 and so on, and event 3 gives i = 1 in the loop.
        const int first = n - levelBase(L);
        const int bx = box[2] - b - 2 * lh;
        std::vector<int> by(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            const std::string k = keywords[static_cast<std::size_t>(i)].substr(0, static_cast<std::size_t>(keylen));
            by[static_cast<std::size_t>(i)] = box[1] + b + T + lh / 2 + i * (lh + 4);
            chkbox(bx, by[static_cast<std::size_t>(i)], k, static_cast<int>(k.size()),
                           static_cast<int>(k.size()), work[static_cast<std::size_t>(i)], n);
        }
        buttonRow({"   OK", "Cancel"}, 1, n);
        // The buttons are numbered last, so Cancel is n itself and OK the number before it.
        const int ok = n - 1 - levelBase(L), cancel = n - levelBase(L);
        dlglev.last[L] = n;
        for (;;) {
            int x = 0, y = 0, k = 0;
            evwait(x, y, k);
            if (k == -1) continue;
            if (k == ok || k == kEventEnter) {
                answer = 1;
                break;
            }
            if (k == cancel || k == kEventEscape || k == -12) break;
            const int i = k - first - 1;
            if (i >= 0 && i < count) {
                auto& t = work[static_cast<std::size_t>(i)];
                // Any nonzero tick counts as set and becomes 0.
                t = t ? 0 : 1;
                chkmark(bx, by[static_cast<std::size_t>(i)], lh, t);
            }
        }
    });
    if (answer == 1) std::copy(work.begin(), work.end(), ticks.begin());
}

void questionField(const std::array<int, 4>& box, const std::string& label) {
    if (!windowOpen()) return;
    const int back = role(kBodyBack);
    // The strip starts 24 pixels above the box and the label 20 above it, so an older label is
    // wiped before the new one is drawn.
    fillrect(box[0], box[1] - 24, box[2], box[3], back, back);
    drawText(90, box[0], box[1] - 20, label, role(kBodyFore), 0);
    sunkbox(box[0], box[1], box[2], box[3], 1, 1);
}

void previewLines(const std::array<int, 4>& box, const std::vector<std::string>& lines) {
    if (!windowOpen() || box[2] <= box[0]) return;
    sunkbox(box[0], box[1], box[2], box[3], 1, 1);
    const int step = grfgeom.linestep;
    const int rows = std::max(1, (box[3] - box[1] - 6) / step);
    // Columns are estimated from the width of "0": a box 400 pixels wide with 8-pixel digits takes
    // (400 - 8) / 8 = 49 characters. The lower bound of 1 keeps the division from meeting zero.
    const int charw = std::max(1, textWidth("0"));
    const std::size_t width = static_cast<std::size_t>(std::max(1, (box[2] - box[0] - 8) / charw));
    // Skips the lines that do not fit: 30 lines in 12 rows begin at index 18.
    const std::size_t first = lines.size() > static_cast<std::size_t>(rows) ? lines.size() - rows : 0;
    for (std::size_t i = first; i < lines.size(); ++i)
        drawText(90, box[0] + 4, box[1] + 3 + static_cast<int>(i - first) * step,
                 lines[i].substr(0, std::min(lines[i].size(), width)), 0, 0);
}

std::vector<std::string> fontLines() {
    return {fontLine(xwstate.mainh, xwstate.mainw, xwstate.mainface),
            fontLine(xwstate.sech, xwstate.secw, xwstate.secface)};
}

// Each pass starts from the whole remaining text, drops words from its end until it fits, then
// removes the pushed line from the front.
std::vector<std::string> aboutLines(const std::string& text, int width) {
    std::vector<std::string> lines;
    std::string rest = platform::stripped(text);
    while (!rest.empty()) {
        std::string head = rest;
        while (head.size() > 1 && (textWidth(head) > width || head.size() > 79)) {
            // The search starts at the last but one character, which is why the loop needs more
            // than one. A word with no blank before it stays whole even if wider than width; only
            // the cut at 79 still applies, so 100 letters without a blank become lines of 79 and
            // 21.
            const std::size_t blank = head.find_last_of(' ', head.size() - 2);
            if (blank == std::string::npos || blank == 0) break;
            head = platform::trimmed(head.substr(0, blank));
        }
        if (head.size() > 79) head.resize(79);
        lines.push_back(head);
        rest = platform::stripped(rest.substr(std::min(rest.size(), head.size())));
    }
    return lines;
}

void aboutBox(int timeout) {
    if (!windowOpen()) return;
    static const std::string kText =
        "A program for automatic solution and refinement of crystal structure. "
        "ZIX97 solves small-molecule structures from single-crystal diffraction data by direct methods "
        "and refines them by least squares.";
    runScreen([&] {
        // The box must be sized before DialogLevel gets its coordinates, so the metrics are those
        // of the level about to open.
        const int L = std::min(dlglev.level + 1, kMaxLevels);
        const int W = grfgeom.width, b = dlglev.border[L], T = dlglev.titleh[L], lh = ctltab.lineh;
        const int charw = static_cast<int>(fontmet.charw), charh = static_cast<int>(fontmet.charh);
        const int centre = W / 2;
        int h = static_cast<int>(0.4 * (W - grfgeom.porgx));
        bool canGrow = true;
        int left = 0, right = 0;
        std::vector<std::string> lines;
        // Widens the box by a fifth until the text needs at most five lines. With W = 1000 and h =
        // 400 the edges move from 100 and 900 to 20 and 980; the next step would pass the left
        // edge, so the widest box is taken and growth stops.
        for (;;) {
            left = centre - h, right = centre + h;
            if (left < 0) {
                left = lh;
                right = dlglev.ix2[1] - lh;
                canGrow = false;
            }
            const int column = left + 4 * b + 90;
            lines = aboutLines(kText, (right - column) - 2 * (b + charw));
            if (lines.size() <= 5 || !canGrow) break;
            h = static_cast<int>(1.2 * h);
        }
        // Capped before the five fixed lines are added, so the box holds at most 15.
        if (lines.size() > 10) lines.resize(10);
        lines.insert(lines.end(), {"", "The heir of ZIX92 and Z.U.B.O.", "",
                                   "Questions and reports: see the README of the source tree,",
                                   "help in the window: the ? key."});
        const int column = left + 4 * b + 90;
        const int step = static_cast<int>(1.4 * charh);
        int height = step * static_cast<int>(lines.size()) + charh + 10 + 2 * b + T + 2 * lh;
        const int top = std::max(dlglev.iy1[1], (dlglev.iy1[1] + dlglev.iy2[1] - height) / 2);
        height = std::max(height, T + 3 * lh + 2 * b);
        DialogLevel level(left, top, right, top + height);
        int n = 0;
        const std::string title = "About ZIX97 ( Release 1.02 )";
        dlgframe(left, top, right, top + height, title, static_cast<int>(title.size()), 0, n);
        int y = top + b + T + 10;
        for (const std::string& l : lines) {
            if (!l.empty()) drawText(90, column + b + charw, y, l, role(kBodyFore), 0);
            y += step;
        }
        // The emblem: a six-membered ring.
        const int ex = left + 2 * b + 45, ey = top + height / 2, r = 30;
        // Corners lie 60 degrees apart on a circle of radius 30: the first side runs from (ex +
        // 30, ey) to (ex + 15, ey + 25), fractions cut off.
        for (int k = 0; k < 6; ++k) {
            const double a1 = 3.14159265358979 / 3 * k, a2 = 3.14159265358979 / 3 * (k + 1);
            drline(ex + static_cast<int>(r * std::cos(a1)), ey + static_cast<int>(r * std::sin(a1)),
                   ex + static_cast<int>(r * std::cos(a2)), ey + static_cast<int>(r * std::sin(a2)), role(kShadow));
        }
        buttonRow({"   OK"}, 1, n);
        const int ok = n - levelBase(level.level());
        dlglev.last[level.level()] = n;
        // waittime is shared, so the limit is set just before the loop and cleared right after it.
        if (timeout > 0) waittime.cell = -timeout;
        for (;;) {
            int x = 0, yy = 0, k = 0;
            evwait(x, yy, k);
            if (k == ok || k == -12) break;
            if (k == -1) continue;
            beep(100, 100);
        }
        waittime.cell = 0;
    });
}

void browseInputFile(int& result) {
    // The whole of menuact is saved, so changes made to it during browser() are dropped too; the
    // settings in brwwords are not put back.
    const MenuAct keep = menuact;
    menuact.hint = 0;
    brwwords.mode = kBrowseInputFile;
    brwwords.edit = 1;
    brwwords.caller = 1;
    browser(result);
    menuact = keep;
}

double setPlotOriginX(double x) {
    const double old = grfgeom.porgx;
    // The returned value lets a caller restore the origin. aboutBox derives its first width from
    // porgx, so this setting affects that box as well.
    grfgeom.porgx = x;
    return old;
}

}  // namespace zix::screen
