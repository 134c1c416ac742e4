// The help viewer.
#include "screen/helpvw.h"

#include <algorithm>
#include <memory>

#include "control/blocks.h"
#include "control/runctl.h"
#include "platform/text.h"
#include "platform/units.h"
#include "screen/dialogkit.h"
#include "screen/dlglevel.h"
#include "screen/dlgparts.h"
#include "screen/helptext.h"
#include "screen/menus.h"
#include "screen/menutab.h"
#include "screen/screen.h"
#include "screen/xwstate.h"

using zix::control::BlockOwner;
using zix::control::registerBlockReset;
using zix::control::supfil;

namespace zix::screen {

// Shows help topics in a paged window and follows links from one topic to the next. helpvw() fixes
// the starting topic from the help word and the current menu, then runs a new HelpWindow for each
// topic. Within it run() reads and lays out the topic, and show() draws the pages and waits for
// buttons; paging depends on the lines, links and row count that run() stores first. A chosen link
// travels back as a HelpExit and becomes the next topic, while other endings stop the loop.
HelpCells helpcells;

namespace {

// Only the initialiser's side effect matters: it registers the reset that puts the help word back
// to its default.
[[maybe_unused]] const bool kHelpResetRegistered =
    registerBlockReset(BlockOwner::screen, [] { helpcells = HelpCells{}; });


// What the help window shows, for the display's trace.
void traceHelp(const std::string& what) {
    if (xwstate.display) xwstate.display->note("help " + what);
}

// What the viewer ended with: a link names the topic to show next.
struct HelpExit {
    bool link = false;
    int item = 0, menu = 0;
};

// One topic shown page by page until Cancel, Ctrl-L or a link.
class HelpWindow {
public:
    HelpWindow(int item, int menu, bool fromMain) : item_(item), menu_(menu), fromMain_(fromMain) {}

    HelpExit run() {
        HelpExit exit;
        // The window's own level is opened only in show(), so the border is read from the level
        // above the current one, capped to stay within the level stack.
        const int L = std::min(dlglev.level + 1, kMaxLevels);
        const int b = dlglev.border[L];
        // The row step stays fractional so that rounding does not build up down the page: a
        // character height of 16 gives 19.2, and row 10 starts at 192, not 190.
        step_ = 1.2 * fontmet.charh;
        // Room for 130 characters and both borders, but at least 20 pixels stay free on either
        // side. With charw 8 and a border of 4 it wants 1048; on a screen 1000 wide it gets 960
        // and starts at 20.
        const int width = std::min(static_cast<int>(130 * fontmet.charw) + 2 * b, grfgeom.width - 40);
        x1_ = (grfgeom.width - width) / 2;
        x2_ = x1_ + width;
        y1_ = 20;
        y2_ = grfgeom.height - 20;
        HelpLayout layout;
        // The margin of one character on each side must agree with textLeft_ in show(), or lines
        // wrapped to this width would not fit the drawn area.
        layout.width = width - 2 * b - 2 * static_cast<int>(fontmet.charw);
        layout.measure = [](const std::string& t) { return textWidth(t); };
        layout.charWidth = static_cast<int>(fontmet.charw);
        const std::string path = platform::trimmedFileName(supfil.hlp);
        const int found = readHelpTopic(path, helpItemOf(item_, menu_), helpMenuOf(menu_), layout);
        if (found < 0) return exit;  // the start-up check has reported the file
        if (found == 0) {
            int answer = 0;
            msgbox("W A R N I N G ...", 17, "Sorry ! Help not available.", 27, 0, answer);
            return exit;
        }
        lines_ = std::move(layout.lines);
        links_ = std::move(layout.links);
        // helpRows also writes the row into each line, which drawPage uses to pick lines and
        // links, so it has to run before show().
        rows_ = helpRows(lines_);
        runScreen([&] { exit = show(); });
        return exit;
    }

private:
    HelpExit show() {
        HelpExit exit;
        DialogLevel level(0, 0, grfgeom.width, grfgeom.height);
        int n = 0;
        hlpfram(x1_, y1_, x2_, y2_, item_, menu_, n);
        const int L = level.level();
        // menubar() numbers its buttons from the last control of the level below, so the frame's
        // count must be stored before the bar is opened.
        dlglev.last[L] = n;
        const int b = dlglev.border[L];
        textLeft_ = dlglev.ix1[L] + static_cast<int>(fontmet.charw);
        textTop_ = dlglev.iy1[L] + static_cast<int>(step_ / 2);
        textRight_ = dlglev.ix2[L] - 1;
        textBottom_ = y2_ - b - dlglev.foot - 2;
        // Whole rows that fit, less two: a text height of 600 and a step of 18 give 33 - 2 = 31.
        // The minimum of 1 keeps the division below from having a zero divisor.
        perPage_ = std::max(1, static_cast<int>((textBottom_ - textTop_) / step_) - 2);
        // Rounds up: 70 rows at 31 per page give (70 + 30) / 31 = 3 pages. An empty topic still
        // has one page.
        pages_ = std::max(1, (rows_ + perPage_ - 1) / perPage_);

        const int keepMenu = menutab.current;
        // Menu 17 offers Up, Down and Cancel; a single page needs only the Cancel of menu 16.
        setCurrentMenu(pages_ > 1 ? 17 : 16);
        menubar();
        // menubar() has just raised the level, so this is the bar's level, where the page's links
        // are added after the buttons.
        bar_ = dlglev.level;
        buttons_ = menuItemCount(menutab.current);
        int page = 0;
        drawPage(page);
        int x = 0, y = 0, k = 0;
        for (;;) {
            evwait(x, y, k);
            if (k == -12) break;
            if (k == -1) continue;
            if (k < 1) {
                refuseBeep();
                continue;
            }
            // Numbers above the buttons are links in the order drawPage added them: with 3
            // buttons, control 5 is entry 1 of pageLinks_, the second link on the page.
            if (k > buttons_) {
                const HelpLink& link = links_[static_cast<size_t>(pageLinks_[static_cast<size_t>(k - buttons_ - 1)])];
                exit = {true, link.item, link.menu};
                break;
            }
            // Buttons are told apart by caption, so the words "Up" and "Down" in menu 17 must
            // stay. Anything else, here Cancel, leaves with no link set.
            const std::string caption = platform::trimmed(menutab.caption[menuItem(menutab.current, k)]);
            if (caption.find("Up") != std::string::npos) {
                if (page > 0) drawPage(--page);
            } else if (caption.find("Down") != std::string::npos) {
                if (page + 1 < pages_) drawPage(++page);
            } else {
                break;
            }
        }
        menuend();
        // The caller's menu must be current again before helpvw() calls menurdr(1), which redraws
        // the captions of the current menu.
        setCurrentMenu(keepMenu);
        return exit;
    }

    // Clears the text area and draws the lines of the page; on the main
    // menu's help the page's links are marked and made clickable.
    void drawPage(int page) {
        const int back = role(kBodyBack);
        fillrect(textLeft_ - 2, textTop_ - 2, textRight_, textBottom_, back, back);
        const int firstRow = page * perPage_, endRow = firstRow + perPage_;
        auto rowTop = [&](int row) { return textTop_ + static_cast<int>((row - firstRow) * step_); };
        // Counting restarts just after the bar's buttons on every page, so the links of this page
        // take the numbers of those shown before.
        int n = levelBase(bar_) + buttons_;
        pageLinks_.clear();
        if (fromMain_) {
            for (size_t i = 0; i < links_.size(); ++i) {
                const HelpLink& link = links_[i];
                const int row = lines_[static_cast<size_t>(link.line)].row;
                if (row < firstRow || row >= endRow) continue;
                const int lx1 = textLeft_ + link.x1, lx2 = std::min(textLeft_ + link.x2, textRight_);
                const int ly1 = rowTop(row) - 1, ly2 = rowTop(row) + static_cast<int>(fontmet.charh) + 1;
                fillrect(lx1, ly1, lx2, ly2, role(kButtonFace), role(kButtonFace));
                drline(lx1 + 1, ly2, lx2, ly2, role(kButtonShadow));
                drline(lx2, ly1 + 1, lx2, ly2, role(kButtonShadow));
                addControl(n, lx1, ly1, lx2, ly2, 1, 1, 0, 0, link.text);
                pageLinks_.push_back(static_cast<int>(i));
            }
        }
        dlglev.last[bar_] = n;
        traceHelp("page " + std::to_string(page + 1) + "/" + std::to_string(pages_));
        // Text comes after the link boxes, since their fill would otherwise cover it. Empty lines
        // take up a row but draw nothing.
        for (const auto& line : lines_) {
            if (line.row < firstRow || line.row >= endRow || line.text.empty()) continue;
            drawText(90, textLeft_ + line.x, rowTop(line.row), line.text, role(kBodyFore), 0);
            traceHelp("line " + line.text);
        }
    }

    int item_, menu_;
    bool fromMain_;
    double step_ = 18;
    int x1_ = 0, y1_ = 0, x2_ = 0, y2_ = 0;
    int textLeft_ = 0, textTop_ = 0, textRight_ = 0, textBottom_ = 0;
    int perPage_ = 1, pages_ = 1, rows_ = 0;
    int bar_ = 0, buttons_ = 0;
    std::vector<HelpLine> lines_;
    std::vector<HelpLink> links_;
    std::vector<int> pageLinks_;  // links of the page shown, by control order
};

}  // namespace

void hlpfram(int x1, int y1, int x2, int y2, int item, int menu, int& n) {
    const std::string title = " Help on " + helpCaption(item, menu);
    dlgframe(x1, y1, x2, y2, title, static_cast<int>(title.size()), 0, n);
    traceHelp("title" + platform::trimmed(title));
}

void helpvw() {
    if (!windowOpen()) return;
    // Taken once, before the loop: topics reached through links keep their own links clickable
    // when the viewer was started from the main menu.
    const bool fromMain = menutab.current == 1;
    int item = helpcells.item, menu = menutab.current;
    for (;;) {
        // Captions are drawn in the highlight colour while the window is up and in the normal one
        // after it, so the two calls belong together.
        menurdr(0);
        const HelpExit exit = HelpWindow(item, menu, fromMain).run();
        menurdr(1);
        if (!exit.link) break;
        item = exit.item;
        menu = exit.menu;
    }
}

}  // namespace zix::screen
