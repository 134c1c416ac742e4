// Button menus: bar, list, pop-up, caption column and the caption redraw.
#include "screen/menus.h"

#include <algorithm>
#include <string>

#include "screen/dlglevel.h"
#include "screen/menutab.h"
#include "screen/screen.h"
#include "screen/xwstate.h"

namespace zix::screen {

namespace {

// Border width and title height of each bar level while it is open, put
// back when the bar closes (a dialog opened later at the same depth keeps
// its own frame).
struct KeptFrame {
    int border = 0;
    int titleh = 0;
};
KeptFrame keptFrame[kMaxLevels + 1];

// The caption of item i as drawn: without its leading and trailing blanks.
std::string shownCaption(int i) {
    std::string c = menutab.caption[checkedItem(i)];
    size_t lead = c.find_first_not_of(' ');
    if (lead == std::string::npos) return {};
    c.erase(0, lead);
    c.erase(c.find_last_not_of(' ') + 1);
    return c;
}

// Items of the current menu, after checking that `count` more controls
// after n still fit the control table.
int currentItems(int n) {
    int count = menuItemCount(menutab.current);
    if (n < 0 || n + count > kMaxControls)
        throw ScreenFailure("menu " + std::to_string(menutab.current) + " does not fit the control table");
    return count;
}

// One button of a menu: control n+1 with the pressed look and a Tab stop.
void menuButton(int& n, int item, int x, int y1, int y2, bool isDefault) {
    std::string cap = shownCaption(item);
    addControl(n, x, y1, x + menutab.width[item], y2, 1, 1, 0, 1, cap);
    button(n, isDefault ? 2 : 1, menutab.caption[item], kMenuCaptionLength);
}

}  // namespace

void btntext(int mode, int x1, int y1, int x2, std::string_view caption, int len) {
    if (!windowOpen()) return;
    std::string cap(caption.substr(0, static_cast<size_t>(std::clamp(len, 0, static_cast<int>(caption.size())))));
    size_t lead = cap.find_first_not_of(' ');
    if (lead == std::string::npos) return;  // an all-blank caption draws nothing
    cap.erase(0, lead);
    cap.erase(cap.find_last_not_of(' ') + 1);
    while (cap.size() > 1 && textWidth(cap) >= x2 - x1 - 10) cap.pop_back();
    int w = textWidth(cap);
    int dy = std::max(1, static_cast<int>((ctltab.lineh - fontmet.charh) / 2 - 1));
    drawText(90, (x1 + x2 - w) / 2, y1 + dy, cap, role(mode == 1 ? kButtonFore : kButtonHighLight), 0);
}

void menubar() {
    if (!windowOpen()) return;
    int P = dlglev.level;
    if (!roomForLevel()) throw ScreenFailure("no room for a button bar");
    int m = menutab.current;
    int count = currentItems(dlglev.last[P]);
    // The bar's frame: that of the main window when P reaches its right
    // border, else P's own.
    int src = dlglev.x2[P] == grfgeom.width - dlglev.border[1] ? 1 : P;
    int b = dlglev.noborder[P] ? 0 : dlglev.border[src];
    int L = P + 1;
    keptFrame[L] = {dlglev.border[L], dlglev.titleh[L]};
    dlglev.border[L] = b;
    dlglev.titleh[L] = dlglev.titleh[src];
    dlglev.x1[L] = dlglev.x1[P], dlglev.y1[L] = dlglev.y1[P], dlglev.x2[L] = dlglev.x2[P], dlglev.y2[L] = dlglev.y2[P];
    dlglev.ix1[L] = dlglev.ix1[P], dlglev.iy1[L] = dlglev.iy1[P];
    dlglev.ix2[L] = dlglev.ix2[P], dlglev.iy2[L] = dlglev.iy2[P];
    dlglev.noborder[L] = dlglev.noborder[P];
    dlglev.kind[L] = 2;
    dlglev.curkind = 2;
    dlglev.level = L;

    int x1 = dlglev.x1[L], x2 = dlglev.x2[L], y2 = dlglev.y2[L];
    sunkbox(x1 + b, y2 - dlglev.foot - b, x2 - b, y2 - b, 0);
    int top = y2 - dlglev.foot - b + 3;
    ctltab.defctl[L] = 1;
    int n = dlglev.last[P];
    int x = x1 + 10;
    for (int k = 1; k <= count; ++k) {
        int i = menuItem(m, k);
        int left = menutab.offset[i] != 0 ? x2 - menutab.offset[i] - b : x;
        // A bar that starts at the right leaves the status line before it.
        if (k == 1 && menutab.offset[i] != 0) grfgeom.statw = left - 30;
        menuButton(n, i, left, top + 1, top + ctltab.lineh, k == 1);
        x += menutab.width[i] + 10;
    }
    dlglev.last[L] = n;
}

void menuend() {
    if (!windowOpen()) return;
    int L = dlglev.level;
    if (L <= 1 || L > kMaxLevels) throw ScreenFailure("no button bar to close");
    int b = dlglev.noborder[L] ? 0 : dlglev.border[L];
    int x1 = dlglev.x1[L], x2 = dlglev.x2[L], y2 = dlglev.y2[L], F = dlglev.foot;
    sunkbox(x1 + b, y2 - F - b, x2 - b, y2 - b, 0);
    sunkbox(x1 + b + 2, y2 - F - b + 2, x2 - b - 2, y2 - b - 2, 1);
    dlglev.border[L] = keptFrame[L].border;
    dlglev.titleh[L] = keptFrame[L].titleh;
    dlglev.level = L - 1;
    dlglev.curkind = dlglev.kind[L - 1];
    grfgeom.statw = (dlglev.x2[1] - dlglev.x1[1]) - 2 * b - 4;
}

void menulist(int x, int y, int& n) {
    if (!windowOpen()) return;
    int L = std::clamp(dlglev.level, 1, kMaxLevels);
    int m = menutab.current;
    int count = currentItems(n);
    int b = dlglev.noborder[L] ? 0 : dlglev.border[L];
    if (L == 1) {
        int c = colrole.c[1][kNormal];
        fillrect(x, y, x + dlglev.side - 1, dlglev.y2[1] - dlglev.foot - b - 1, c, c);
        x += 2;
    }
    int top = y + 3;
    ctltab.defctl[L] = n + 1 - levelBase(L);
    for (int k = 1; k <= count; ++k) {
        int i = menuItem(m, k);
        int bx = x < 0 ? dlglev.ix1[L] + (dlglev.ix2[L] - dlglev.ix1[L] - menutab.width[i]) / 2 : x;
        menuButton(n, i, bx, top, top + ctltab.lineh - 1, k == 1);
        top += ctltab.lineh + 4;
    }
    dlglev.last[L] = n;
}

void popmenu(int x1, int y1, int x2, int y2, std::string_view title, int titlelen, int& result) {
    result = -12;
    if (!windowOpen()) return;
    DialogLevel level(0, 0, grfgeom.width, grfgeom.height);
    int L = level.level();
    int n = 0;
    dlgframe(x1, y1, x2, y2, title, titlelen, 0, n);
    menulist(-1, y1 + dlglev.titleh[L] + dlglev.border[L] + ctltab.lineh / 2, n);
    for (;;) {
        int x = 0, y = 0, k = 0;
        evwait(x, y, k);
        if (k == -1) continue;
        if (k == -12) break;
        if (k <= 1) {
            beep(100, 100);
            continue;
        }
        result = k - 1;
        break;
    }
}

void menucol(int mode, int x, int y) {
    if (!windowOpen()) return;
    int m = menutab.current;
    int count = menuItemCount(m);
    int top = y + 2;
    for (int k = 1; k <= count; ++k) {
        int i = menuItem(m, k);
        btntext(mode, x + 2, top + 1, x + 2 + menutab.width[i], menutab.caption[i], kMenuCaptionLength);
        top += ctltab.lineh + 4;
    }
}

void menurdr(int mode) {
    if (!windowOpen() || menuact.hint != 1) return;
    int L = std::clamp(dlglev.level, 1, kMaxLevels);
    int m = menutab.current;
    int count = menuItemCount(m);
    int firstControl = dlglev.last[L] - count + 1;
    if (count > 0 && (firstControl <= levelBase(L) || dlglev.last[L] > kMaxControls))
        throw ScreenFailure("menu " + std::to_string(m) + " has more items than level " + std::to_string(L) +
                            " has controls");
    for (int k = 1; k <= count; ++k) {
        int i = menuItem(m, k), c = firstControl + k - 1;
        btntext(mode, ctltab.x1[c], ctltab.y1[c], ctltab.x2[c], menutab.caption[i], kMenuCaptionLength);
    }
}

}  // namespace zix::screen
