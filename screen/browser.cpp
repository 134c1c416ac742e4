// The text viewer and line editor, and the files it reads and writes.
#include "screen/browser.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

#include "control/autocont.h"
#include "control/blocks.h"
#include "control/dirline.h"
#include "control/msgout.h"
#include "control/runctl.h"
#include "control/seams.h"
#include "platform/display.h"
#include "platform/format.h"
#include "platform/seam.h"
#include "platform/text.h"
#include "platform/units.h"
#include "screen/dialogkit.h"
#include "screen/dlglevel.h"
#include "screen/screen.h"
#include "screen/textfield.h"
#include "screen/xwstate.h"

using zix::control::BlockOwner;
using zix::control::checkRefinementLines;
using zix::control::fnames;
using zix::control::lentrim;
using zix::control::lnorm;
using zix::control::msgout;
using zix::control::queueBehindRunning;
using zix::control::registerBlockReset;
using zix::control::runctl;
using zix::control::setTextEntry;
using zix::platform::formatText;
using zix::platform::trimmed;

namespace zix::screen {

// Shared by all functions here and by the callers, who set mode and edit before calling browser.
// Line numbers count from 1 to count.
BrowserWords brwwords;

namespace {

// Reports success with no lines, so a mode without an installed source shows an empty text and
// does not end as a failure.
bool noLines(std::vector<std::string>&) { return true; }
const BrowserSources kNoSources{noLines, noLines, noLines, noLines};
platform::Seam<BrowserSources> g_sources{kNoSources};

// Its initializer does the work: resetBrowser is registered before the program uses the browser,
// and the value itself is not needed.
const bool registered = registerBlockReset(BlockOwner::screen, &resetBrowser);

constexpr int kTableUnit = 32;  // the table scratch file of the model window
constexpr int kBarSize = 16;    // scroll-bar thickness

// Gives a line the fixed length the editor works with, by padding or cutting. A carriage return
// left by a CR LF file is dropped first, or it would sit in the middle of the padded line.
std::string asLine(std::string s) {
    if (!s.empty() && s.back() == '\r') s.pop_back();
    s.resize(kBrowserLineLength, ' ');
    return s;
}

// The line cut after its last non-blank character, at least one character.
std::string cutLine(const std::string& s) {
    std::string t = s.substr(0, static_cast<size_t>(std::max(1, lentrim(s, static_cast<int>(s.size())))));
    t.resize(std::max<size_t>(t.size(), 1), ' ');
    return t;
}

// Tells the run how many lines of a file the browser left out.
void reportLeftOut(long leftOut, const std::string& what) {
    if (leftOut <= 0) return;
    const std::string text = formatText("(' ',I8,' lines beyond the first ',I6,' of ',A,' are not shown')",
                                    {static_cast<int>(leftOut), kBrowserLineLimit, what});
    msgout(0, text, static_cast<int>(text.size()), 0);
}

// Tells the run that the instruction file could not be read or written.
void reportFileError(int err, const std::string& name) {
    // A failed stream open need not set errno, so a zero is replaced to keep the message from
    // reporting error 0.
    const std::string text = formatText("('Open error #',I5,' on file ',A)", {err != 0 ? err : 2, name});
    msgout(-1, text, static_cast<int>(text.size()), 1);
}

// The browser's lines from a stream, at most the limit; the lines beyond
// it are counted. `stop` ends the file at a line (not kept).
template <typename Next, typename Stop>
long readInto(std::vector<std::string>& lines, Next next, Stop stop) {
    // Reading goes on past the limit only to count what is left out. The stop test comes first, so
    // the stopping line and all that follows are neither kept nor counted.
    long leftOut = 0;
    std::string line;
    while (next(line)) {
        if (stop(line)) break;
        if (static_cast<int>(lines.size()) < kBrowserLineLimit)
            lines.push_back(asLine(line));
        else
            ++leftOut;
    }
    return leftOut;
}

// The listing file's name: the file the listing unit writes.
std::string listingName() {
    std::string name = platform::unitFileName(runctl.lstunit);
    return name.empty() ? trimmed(fnames.lst) : name;
}

std::string modeTitle(int mode) {
    switch (mode) {
        case kBrowseRefinementInfo: return " Refinement conditions and atoms info";
        case kBrowseRefinementEdit: return " Edit refinement input";
        case kBrowseAtoms: return " List of Atoms";
        case kBrowseGeneralInfo: return " General informations";
        // 30h takes exactly the next 30 characters as text, up to the blank after the colon. The
        // count must change with the wording, or the format is misread.
        case kBrowseListing: return formatText("(30hViewing printer output file : ,a)", {listingName()});
        case kBrowseTables: return " Tables";
        case kBrowseInputFile: return " Edit input file " + trimmed(fnames.inp);
        default: return " Viewing file : ";
    }
}

// What one open browser window shows and where.
struct View {
    int left = 0, top = 0, right = 0, bottom = 0;  // text area
    int lineh = 1;
    int rows = 1;
    int first = 1;    // first visible line
    int column = 1;   // first visible column
    int current = 1;  // current line
    int vbase = -1;   // control before the vertical bar's first (-1 none)
    int hbase = 0;    // control before the horizontal bar's first
    int hbarx = 0, hbary = 0, hbarlen = 0;
    int vbarx = 0, vbary = 0, vbarlen = 0;
    int level = 0;
    int active = 0;
    // First column shown by the line field. It is kept apart from column so that toField can see
    // when the field has scrolled by itself.
    int fieldFirst = 1;

    int count() const { return brwwords.count; }
    int width() const { return right - left; }
    // Row of the current line in the window, counted from 1: with first = 11 and current = 13 it
    // is row 3, whose top lies two line heights below the text area's top.
    int row() const { return current - first + 1; }
    int rowTop(int r) const { return top + (r - 1) * lineh; }
};

// Takes a line number from 1 and adds blank lines if the store is shorter. The reference does not
// survive an insertion, a removal or a growth of the store.
std::string& lineAt(int i) {
    auto& l = brwwords.lines;
    if (static_cast<int>(l.size()) < i) l.resize(static_cast<size_t>(i), std::string(kBrowserLineLength, ' '));
    return l[static_cast<size_t>(i - 1)];
}

void drawLines(const View& v) {
    const int back = role(kBodyBack), fore = role(kBodyFore);
    fillrect(v.left, v.top, v.right, v.bottom, back, back);
    for (int r = 1; r <= v.rows; ++r) {
        const int i = v.first + r - 1;
        if (i > v.count()) break;
        std::string t = lineAt(i).substr(static_cast<size_t>(std::min(v.column - 1, kBrowserLineLength)));
        // Trailing blanks go first, then characters from the right until the pixel width fits,
        // because the number of characters that fit depends on the font.
        t.resize(static_cast<size_t>(lentrim(t, static_cast<int>(t.size()))));
        while (!t.empty() && textWidth(t) > v.width()) t.pop_back();
        if (!t.empty()) drawText(90, v.left, v.rowTop(r), t, fore, 0);
    }
}

// Points to the View on the stack of runWindow and is null at other times; brwdraw tests it before
// use.
View* g_view = nullptr;  // the open browser window

// The current line in the line field with the cursor at `col` (-1: at the
// click x).
void placeField(View& v, int col, int clickx = -1) {
    if (v.count() < 1) return;
    // Clearing both flags makes the field start afresh with the current line. When a column is
    // given, the cursor is set in the field's record and the field is called a second time to show
    // it.
    linefield.active = 0;
    v.active = 0;
    v.fieldFirst = v.column;
    lineed(v.left, v.rowTop(v.row()), v.width(), lineAt(v.current), kBrowserLineLength, v.fieldFirst,
           kBrowserLineLength, 0, clickx < 0 ? v.left : clickx, v.active, 0);
    if (col >= 0) {
        linefield.column = std::clamp(col, 0, kBrowserLineLength);
        lineed(v.left, v.rowTop(v.row()), v.width(), lineAt(v.current), kBrowserLineLength, v.fieldFirst,
               kBrowserLineLength, -1, 0, v.active, 0);
    }
}

// The bars' thumbs moved to the view's first line and column: a step
// forward from just below the value redraws a bar at the value.
void setBars(View& v) {
    // The bars get local copies, so whatever they write back cannot move the view, which stays the
    // one source of the position.
    double value = v.column - 1;
    hscract(2, 1, kBrowserLineLength, value, 5, v.hbase, kBarSize, 1, 10, 0, "", 0, 0);
    if (v.vbase >= 0) {
        double first = v.first - 1;
        vscract(2, 1, std::max(v.count(), 1), first, 5, v.vbase, kBarSize, 1, v.rows, 0);
    }
}

// Redraws the lines with the view moved, the bars following, and the
// current line read again with the cursor at `col`.
void redraw(View& v, int col) {
    // The first line must be settled before the current one, whose range depends on it. With no
    // lines at all both end up as 1.
    v.first = std::clamp(v.first, 1, std::max(1, v.count()));
    v.column = std::clamp(v.column, 1, kBrowserLineLength);
    v.current = std::clamp(v.current, v.first, std::max(v.first, std::min(v.count(), v.first + v.rows - 1)));
    setBars(v);
    drawLines(v);
    placeField(v, col);
}

// The view moved so that the current line is visible.
void follow(View& v) {
    if (v.current < v.first) v.first = v.current;
    if (v.current > v.first + v.rows - 1) v.first = v.current - v.rows + 1;
}

// One event handed to the line field; the changed line stays in its record.
void toField(View& v, int event) {
    if (v.count() < 1) return;
    const int before = v.fieldFirst;
    lineed(v.left, v.rowTop(v.row()), v.width(), lineAt(v.current), kBrowserLineLength, v.fieldFirst,
           kBrowserLineLength, event, 0, v.active, 0);
    // When typing or a cursor key scrolls the field sideways, the other lines must follow. The
    // cursor column is saved first, because redraw opens the field anew.
    if (v.fieldFirst != before) {
        const int col = linefield.column;
        v.column = v.fieldFirst;
        redraw(v, col);
    }
}

void splitLine(View& v) {
    if (v.count() >= kBrowserLineLimit) {
        beep(100, 100);
        return;
    }
    if (v.count() < 1) {
        // Every line was deleted: Enter starts a new one.
        brwwords.lines.assign(1, std::string(kBrowserLineLength, ' '));
        brwwords.count = 1;
        v.current = v.first = 1;
        redraw(v, 0);
        return;
    }
    const int col = std::clamp(linefield.column, 0, kBrowserLineLength);
    std::string& cur = lineAt(v.current);
    // The tail is copied before the rest of the line is blanked. The insertion below may move the
    // store, so cur must not be used after it.
    std::string tail = cur.substr(static_cast<size_t>(col));
    cur.replace(static_cast<size_t>(col), std::string::npos, std::string(static_cast<size_t>(kBrowserLineLength - col), ' '));
    auto& l = brwwords.lines;
    // Lines beyond count are dropped first, so that the stored lines and count agree once the new
    // line is in.
    l.resize(static_cast<size_t>(v.count()));
    // Since current counts from 1, this position is directly behind the current line.
    l.insert(l.begin() + v.current, asLine(tail));
    ++brwwords.count;
    ++v.current;
    v.column = 1;
    follow(v);
    redraw(v, 0);
}

// Needs a line above the current one, which the caller checks. Joining "ABC" and "DEF" gives
// "ABCDEF" with the cursor at 3. Text beyond the fixed line length is cut off.
void joinLine(View& v) {
    auto& l = brwwords.lines;
    std::string& prev = lineAt(v.current - 1);
    const int used = lentrim(prev, kBrowserLineLength);
    std::string joined = prev.substr(0, static_cast<size_t>(used)) + lineAt(v.current);
    prev = asLine(joined);
    l.erase(l.begin() + (v.current - 1));
    --brwwords.count;
    --v.current;
    follow(v);
    redraw(v, used);
}

void deleteLine(View& v) {
    if (v.count() < 1) return;
    auto& l = brwwords.lines;
    l.erase(l.begin() + (v.current - 1));
    --brwwords.count;
    // After the last line is removed the one above it becomes current; otherwise the next line
    // moves up into the same number.
    if (v.current > v.count()) v.current = std::max(1, v.count());
    // With no line left the field is switched off, since there is nothing for it to edit. Enter
    // then starts a new line in splitLine.
    if (v.count() < 1) {
        linefield.active = 0;
        v.active = 0;
        drawLines(v);
        return;
    }
    follow(v);
    redraw(v, 0);
}

// The first edited line that must not go into the job, with the reason.
int badRefinementLine(std::string& why) {
    // Returns the line number counted from 1, with 0 meaning that nothing was refused. Only the
    // first count lines are examined.
    std::vector<std::string> lines(brwwords.lines.begin(), brwwords.lines.begin() + brwwords.count);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string t = trimmed(lines[i]);
        const size_t from = t.find_first_not_of(' ');
        // Leading blanks are skipped before the test. A command among the lines would end the %lsq
        // block that acceptRefinementEdit builds around them.
        if (from != std::string::npos && t[from] == '%') {
            why = "a command line cannot stand among the refinement directives";
            return static_cast<int>(i) + 1;
        }
    }
    return checkRefinementLines(lines, why);
}

// Shows the line on which the edited input was refused, and why.
void showBadLine(View& v, int bad, const std::string& why) {
    v.current = bad;
    follow(v);
    redraw(v, 0);
    const std::string text = formatText("('Line ',I5,' : ',A,' -- ',A)", {bad, trimmed(lineAt(bad)), why});
    msgout(0, text, static_cast<int>(text.size()), 1);
}

// Accept of the edited refinement input: "%lsq", the lines, "%menu" go
// into the job behind the running command. False when they cannot.
bool acceptRefinementEdit(View& v) {
    // The lines are checked before anything is queued. On false, runWindow stays in its loop, so
    // the user keeps the edited text and can correct it.
    std::string why;
    if (const int bad = badRefinementLine(why)) {
        showBadLine(v, bad, why);
        return false;
    }
    std::vector<std::string> job{"%lsq"};
    for (int i = 1; i <= v.count(); ++i) job.push_back(lineAt(i));
    job.push_back("%menu");
    if (!queueBehindRunning(job)) {
        const std::string text = "The edited lines do not fit into the job";
        msgout(0, text, static_cast<int>(text.size()), 1);
        return false;
    }
    return true;
}

// Fills the lines by mode; false when the browser must end without a
// window (result set).
bool fillByMode(int& result) {
    const int mode = brwwords.mode;
    if (mode >= 1 && mode <= 4) {
        brwwords.lines.clear();
        brwwords.count = 0;
        std::vector<std::string> got;
        const BrowserSources& s = g_sources();
        const BrowserSource source = mode == kBrowseRefinementInfo   ? s.refinementInfo
                                     : mode == kBrowseRefinementEdit ? s.refinementEdit
                                     : mode == kBrowseAtoms          ? s.atoms
                                                                     : s.generalInfo;
        // A failing source matters only for the refinement edit, which ends as cancelled without a
        // window. The other modes show whatever lines were delivered.
        if (!source(got)) {
            if (mode == kBrowseRefinementEdit) {
                result = 2;
                return false;
            }
        }
        long leftOut = std::max<long>(0, static_cast<long>(got.size()) - kBrowserLineLimit);
        for (size_t i = 0; i < got.size() && static_cast<int>(i) < kBrowserLineLimit; ++i)
            brwwords.lines.push_back(asLine(got[i]));
        brwwords.count = static_cast<int>(brwwords.lines.size());
        reportLeftOut(leftOut, trimmed(modeTitle(mode)));
        return true;
    }
    int status = 0;
    switch (mode) {
        case kBrowseListing: lstview(brwwords.count); break;
        case kBrowseTables:
            tblread(status);
            if (status < 0) {
                const std::string text = "No tables are possible !!!";
                msgout(0, text, static_cast<int>(text.size()), 0);
                result = 1;
                return false;
            }
            break;
        case kBrowseInputFile: inpread(status); break;
        // In this mode the caller supplies the lines, and count is held to the number really
        // present.
        default: brwwords.count = std::clamp(brwwords.count, 0, static_cast<int>(brwwords.lines.size())); break;
    }
    return true;
}

// The window of the browser and its event loop; the result of its end.
int runWindow() {
    const int mode = brwwords.mode;
    const bool edit = brwwords.edit == 1;
    const int x1 = 10, y1 = 10, x2 = grfgeom.width - 10, y2 = grfgeom.height - 10;
    // Declared before the view and the guards below, so it is destroyed after them: the scroll
    // bars and the line field are released while the dialog level still exists.
    DialogLevel level(x1, y1, x2, y2);
    const int L = level.level();
    const int b = dlglev.border[L], T = dlglev.titleh[L];
    // Running number of the last control. Frame, bars and buttons each advance it, so the order of
    // these calls fixes the control numbers.
    int n = 0;
    const std::string title = modeTitle(mode);
    dlgframe(x1, y1, x2, y2, title, static_cast<int>(title.size()), 0, n);

    View v;
    g_view = &v;
    // Clears the shared pointer and the line field on each way out of the function, exceptions
    // included, so neither outlives the view.
    struct Forget {
        ~Forget() {
            g_view = nullptr;
            linefield.active = 0;
        }
    } forget;
    v.level = L;
    v.lineh = static_cast<int>(1.4 * fontmet.charh) + 1;
    const int buttonTop = static_cast<int>(y2 - b - 1.5 * ctltab.lineh);
    v.left = x1 + b + 6;
    v.top = y1 + b + T + 8;
    // The layout is built from the bottom up: buttons, horizontal bar, then text. The text area
    // gets what remains, and at least one row even in a very low window.
    v.hbary = buttonTop - 6 - kBarSize;
    v.bottom = v.hbary - 4;
    v.rows = std::max(1, (v.bottom - v.top) / v.lineh);
    // Decided once from the lines present at opening. The width of the text area depends on it, so
    // it stays fixed while lines are added or deleted.
    const bool vbar = v.count() > v.rows;
    v.right = x2 - b - 6 - (vbar ? kBarSize + 4 : 0);
    if (vbar) {
        // Noted before the bar adds its controls, so these are numbered from vbase + 1.
        v.vbase = n;
        vscroll(v.right + 4 - x1, v.top - y1, v.bottom - v.top, kBarSize, n, 0.0);
        double first = 1;
        vscract(1, 1, v.count(), first, 3, v.vbase, kBarSize, 1, v.rows, 0);
    }
    v.hbase = n;
    hscroll(v.left - x1, v.hbary - y1, v.right - v.left, kBarSize, n, 0.0);
    double column = 1;
    hscract(1, 1, kBrowserLineLength, column, 3, v.hbase, kBarSize, 1, 10, 0, "", 0, 0);
    struct Bars {
        ~Bars() {
            double d = 0;
            hscract(3, 0, 0, d, 0, 0, 0, 0, 0, 0, "", 0, 0);
            vscract(3, 0, 0, d, 0, 0, 0, 0, 0, 0);
        }
    } bars;
    const int base = levelBase(L);
    // Stays -1 for the listing, which has no such button. The event loop skips events of value -1
    // before comparing, so this value cannot match.
    int acceptCtl = -1;
    const int bw = 80;
    if (mode != kBrowseListing) {
        addControl(n, x1 + b + 20, buttonTop, x1 + b + 20 + bw, buttonTop + ctltab.lineh, 1, 1, 0, 1,
                   edit ? "Accept" : "Print");
        acceptCtl = n - base;
        button(n, 1, edit ? "Accept" : "Print", 6);
    }
    addControl(n, x2 - b - 20 - bw, buttonTop, x2 - b - 20, buttonTop + ctltab.lineh, 1, 1, 0, 1, "Cancel");
    const int cancelCtl = n - base;
    button(n, 2, "Cancel", 6);
    dlglev.last[L] = n;
    ctltab.defctl[L] = cancelCtl;

    drawLines(v);
    placeField(v, 0);
    // Events carry control numbers relative to the level, so the bar bases are converted in the
    // same way as the buttons. Without a vertical bar vrel means nothing, and vbar is tested
    // before it.
    const int vrel = v.vbase - base, hrel = v.hbase - base;
    for (;;) {
        dlglev.last[L] = n;
        int x = 0, y = 0, k = 0;
        evwait(x, y, k);
        if (k == -1 || k == -12) continue;
        // Closing the listing counts as a normal end, since viewing is all that mode does;
        // elsewhere Cancel gives 2.
        if (k == cancelCtl) return mode == kBrowseListing ? 1 : 2;
        if (k == acceptCtl) {
            if (!edit) {
                busycur(0);
                lstappend(v.count());
                return 1;
            }
            if (mode == kBrowseRefinementEdit) {
                if (acceptRefinementEdit(v)) return 1;
                continue;
            }
            if (mode == kBrowseInputFile) inpwrite();
            return 1;
        }
        if (k == 0) {
            if (x >= v.left && x <= v.right && y >= v.top && y <= v.bottom) {
                // With top = 50, a line height of 20 and a click at y = 95, the line is first + 2.
                // Clicks below the last line are ignored.
                const int i = v.first + (y - v.top) / v.lineh;
                if (i <= v.count()) {
                    v.current = i;
                    placeField(v, -1, x);
                }
            }
            continue;
        }
        if (vbar && k > vrel && k <= vrel + 5) {
            double value = v.first;
            vscract(2, 1, v.count(), value, k - vrel, v.vbase, kBarSize, 1, v.rows, y);
            // The bar writes the new position into value. Redrawing only on a change avoids
            // needless work, and the cursor column is saved because redraw sets up the field
            // again.
            if (static_cast<int>(value) != v.first) {
                const int col = linefield.column;
                v.first = static_cast<int>(value);
                redraw(v, col);
            }
            continue;
        }
        if (k > hrel && k <= hrel + 5) {
            double value = v.column;
            hscract(2, 1, kBrowserLineLength, value, k - hrel, v.hbase, kBarSize, 1, 10, x, "", 0, 0);
            if (static_cast<int>(value) != v.column) {
                const int col = linefield.column;
                v.column = static_cast<int>(value);
                redraw(v, col);
            }
            continue;
        }
        // Other controls need no action. Below this point the events are keys, passed as negative
        // codes.
        if (k > 0) continue;
        const int col = linefield.column;
        switch (-k) {
            case platform::kKeyUp:
                if (v.current > 1) {
                    --v.current;
                    // The view scrolls only when the current line leaves it at the top; Down does
                    // the same at the bottom.
                    if (v.current < v.first) --v.first;
                    redraw(v, col);
                }
                continue;
            case platform::kKeyDown:
                if (v.current < v.count()) {
                    ++v.current;
                    if (v.current > v.first + v.rows - 1) ++v.first;
                    redraw(v, col);
                }
                continue;
            case platform::kKeyPageUp:
                if (v.first > 1) {
                    v.first = std::max(1, v.first - v.rows);
                    v.current = std::max(1, v.current - v.rows);
                    redraw(v, col);
                }
                continue;
            case platform::kKeyPageDown:
                if (v.first + v.rows - 1 < v.count()) {
                    // The last page is kept full: with 100 lines, 30 rows and first = 61, the new
                    // first line is 71 and not 91.
                    v.first = std::min(v.count() - v.rows + 1, v.first + v.rows);
                    v.current = std::min(v.count(), v.current + v.rows);
                    redraw(v, col);
                }
                continue;
            case platform::kKeyLeft:
                // The cursor column counts from 0 and the view column from 1, so this means the
                // cursor stands at the left edge. The view then moves one column; elsewhere the
                // key goes on to the handling below.
                if (col == v.column - 1 && v.column > 1) {
                    --v.column;
                    redraw(v, col);
                    continue;
                }
                break;
            default: break;
        }
        if (edit) {
            if (k == -13) {
                splitLine(v);
            } else if (k == kEventBackspace && col == 0) {
                if (v.current > 1) joinLine(v);
            } else if (k == -25) {
                deleteLine(v);
            } else if (v.active == 1) {
                toField(v, k);
            } else {
                beep(100, 100);
            }
            continue;
        }
        // View mode: the cursor keys move the cursor; nothing changes the text.
        if (k == kEventEnd || k == kEventRight || k == kEventHome) {
            if (v.active == 1)
                toField(v, k);
            else
                beep(100, 100);
        }
    }
}

}  // namespace

void installBrowserSources(const BrowserSources* sources) { g_sources.install(sources); }

void resetBrowser() {
    brwwords = BrowserWords{};
    g_sources.install(nullptr);
}

void browser(int& result) {
    // This value stands for a cancelled browser, and also for a run without a window or a screen
    // that could not be shown.
    result = 2;
    // Makes the store agree with count before any mode uses it: surplus lines are dropped and
    // missing ones become blank.
    brwwords.lines.resize(static_cast<size_t>(std::max(brwwords.count, 0)), std::string(kBrowserLineLength, ' '));
    if (!fillByMode(result)) return;
    if (!windowOpen()) return;
    // The entry mode is changed only while the window is up, and put back before the result is
    // looked at, so a failed screen restores it too.
    const int entry = runctl.dlgmode;
    setTextEntry(brwwords.edit == 1 ? 1 : 0);
    int got = 2;
    const bool shown = runScreen([&] { got = runWindow(); });
    setTextEntry(entry);
    if (!shown) return;
    result = got;
    // Only Print has appended lines to the listing. Accept of an edit and the listing view also
    // give 1, but need no such message.
    if (got == 1 && brwwords.edit != 1 && brwwords.mode != kBrowseListing) {
        const std::string text = "Information appended to file : " + listingName();
        msgout(0, text, static_cast<int>(text.size()), 0);
    }
}

void brwdraw(int first, int column, int width, int lineh) {
    if (!g_view) return;
    // Works on a copy, so the caller's position and size affect this one drawing and the open
    // window keeps its own.
    View v = *g_view;
    v.first = first;
    v.column = column;
    v.right = v.left + width;
    v.lineh = std::max(1, lineh);
    drawLines(v);
}

// The flush comes first because the second handle sees only what has reached the file. A listing
// that cannot be opened gives a count of 0 without a message.
void lstview(int& count) {
    // The listing stays as it is: it is read through a handle of its own.
    platform::flushUnit(runctl.lstunit);
    brwwords.lines.clear();
    const std::string name = listingName();
    std::ifstream in(name);
    const long leftOut = readInto(
        brwwords.lines, [&](std::string& l) { return static_cast<bool>(std::getline(in, l)); },
        [](const std::string&) { return false; });
    count = brwwords.count = static_cast<int>(brwwords.lines.size());
    reportLeftOut(leftOut, "file " + name);
}

void inpread(int& status) {
    status = 0;
    brwwords.lines.clear();
    brwwords.count = 0;
    const std::string name = trimmed(fnames.inp);
    // Cleared so that an error left by an earlier call is not reported as the reason for this
    // open.
    errno = 0;
    std::ifstream in(name);
    if (!in) {
        reportFileError(errno, name);
        status = -1;
        return;
    }
    // A line that begins with character 26, the old end-of-file mark of text files, ends the
    // input.
    const long leftOut = readInto(
        brwwords.lines, [&](std::string& l) { return static_cast<bool>(std::getline(in, l)); },
        [](const std::string& l) { return !l.empty() && l[0] == 26; });
    for (std::string& l : brwwords.lines) {
        int used = 0;
        lnorm(l, kBrowserLineLength, used);
    }
    brwwords.count = static_cast<int>(brwwords.lines.size());
    if (brwwords.count == 0) {
        const std::string text = formatText("(' Empty file: ',A)", {name});
        msgout(-1, text, static_cast<int>(text.size()), 1);
        status = -1;
        return;
    }
    reportLeftOut(leftOut, "file " + name);
}

// Trailing blanks from the fixed line length are removed, and an empty line is written as one
// blank. A failure is reported here and not returned to the caller.
void inpwrite() {
    const std::string name = trimmed(fnames.inp);
    std::vector<std::string> lines;
    lines.reserve(static_cast<size_t>(std::max(brwwords.count, 0)));
    for (int i = 1; i <= brwwords.count; ++i) lines.push_back(cutLine(lineAt(i)));
    // Written to a new file renamed over the old one: a write that fails
    // part-way leaves the user's instruction file as it was.
    const int err = platform::replaceTextFile(name, lines);
    if (err != 0) reportFileError(err, name);
}

void lstappend(int count) {
    // The lines go behind what the listing holds; nothing before them is touched.
    for (int i = 1; i <= std::min(count, brwwords.count); ++i) platform::writeLine(runctl.lstunit, cutLine(lineAt(i)));
    platform::flushUnit(runctl.lstunit);
}

void tblread(int& status) {
    status = 0;
    brwwords.lines.clear();
    brwwords.count = 0;
    // The unit stands wherever the last access left it, so it is rewound before reading. A closed
    // unit and a failed rewind both give status -1 with no lines.
    if (!platform::isUnitOpen(kTableUnit) || platform::rewindUnit(kTableUnit) != 0) {
        status = -1;
        return;
    }
    const long leftOut = readInto(
        brwwords.lines, [&](std::string& l) { return platform::rdline(kTableUnit, l) == 0; },
        [](const std::string&) { return false; });
    brwwords.count = static_cast<int>(brwwords.lines.size());
    reportLeftOut(leftOut, "the tables");
}

}  // namespace zix::screen
