#include "control/plat.h"

#include <cstdio>
#include <ctime>

#include "control/blocks.h"
#include "control/runctl.h"
#include "control/stop.h"
#include "platform/format.h"
#include "screen/screen.h"

namespace zix {

PlatMarks platmarks;

// Starting state of the platform marks.
[[maybe_unused]] const bool kResetRegistered = registerBlockReset(BlockOwner::control, [] {
    platmarks = PlatMarks{};
});

void grcmd(int* x, int* y, int count, int& op, std::string_view text, int textlen, int colour1,
           int colour2) {
    xwin(x, y, count, op, text, textlen, colour1, colour2);
}

namespace {

// Crosshair step of a mouse event (model window only).
void crosshair(int x, int y, int& kind) {
    if (runctl.xhperm == 0 || xhstate.sw == 0 || xhstate.mode == 0) return;
    const int b = dlglev.border[1];
    const bool inside = x > dlglev.ix1[1] + b && x < dlglev.ix2[1] - b && y > dlglev.iy1[1] + b &&
                        y < dlglev.iy2[1] - b;
    if (inside) {
        xhair(kind);
    } else if (xhstate.mode == -1) {
        xhoff();
        drwbeg();
        xhstate.mode = 1;
    }
}

void mouseEvent(int& kind, int& button, int& x, int& y) {
    if (xwevent.event.load() != 1) return;
    xwevent.event.store(0);
    button = xwevent.button.load();
    kind = (button == 1 || button == 2) ? 1 : 3;
    x = xwevent.mousex.load();
    y = xwevent.mousey.load();
    xhstate.px = x;
    xhstate.py = y;
    crosshair(x, y, kind);
}

}  // namespace

void getevt(int& kind, int& button, int& x, int& y, int& key, int first, int last, int base) {
    kind = 0;
    checkinterrupt();
    const int k = xwevent.key.exchange(0);
    if (k != 0) {
        if (k > 1000) {
            kind = -k;
            return;
        }
        switch (k) {
            case 27:
                kind = 2;
                key = -27;
                return;
            case 13:
                if (runctl.dlgmode == 0) {
                    kind = 2;
                    key = ctltab.defctl[dlglev.level];
                } else {
                    kind = -13;
                }
                return;
            case 3: {
                // Ctrl-C: graphics closed, the run stops at once.
                int op = 0;
                int xs[1] = {0}, ys[1] = {0};
                grcmd(xs, ys, 0, op, "", 0, 0, 0);
                zixstop(exitInterrupt, "");
            }
            case 5: {
                int op = 6;
                int xs[1] = {0}, ys[1] = {0};
                grcmd(xs, ys, 1, op, "", 0, 0, 0);
                kind = 2;
                return;
            }
            case 1: {
                const int lev = dlglev.level;
                if (lev > 1)
                    std::printf(" Livel=%5d%5d%5d\n", lev, dlglev.last[lev - 1], dlglev.last[lev]);
                else
                    std::printf(" Livel=%5d%5d\n", lev, dlglev.last[lev]);
                break;
            }
            case 9: {
                kind = -9;
                key = -9;
                const int lev = dlglev.level;
                const int d = ctltab.defctl[lev];
                if (d > 0 && last >= first) {
                    const int n = last - first + 1;
                    int cur = base + d;
                    for (int step = 1; step <= n; ++step) {
                        int cand = cur + step;
                        while (cand > base + last) cand -= n;
                        if (cand < base + first) cand = base + first;
                        if (cand >= 1 && cand <= kMaxControls && ctltab.tabstop[cand] != 0) {
                            focmark(cand);
                            break;
                        }
                    }
                }
                break;
            }
            case 12:
            case 16:
            case 25:
            case 8:
                kind = -k;
                return;
            default:
                if (k >= 32 && k <= 126) {
                    kind = -k;
                    return;
                }
                break;  // any other key is ignored
        }
    }
    const int keptkind = kind;
    mouseEvent(kind, button, x, y);
    if (kind == 0) kind = keptkind;
}

namespace {

std::tm localNow() {
    std::time_t t = std::time(nullptr);
    std::tm tmv{};
    localtime_r(&t, &tmv);
    return tmv;
}

}  // namespace

std::string timeText(int hour, int minute, int second) {
    std::string t = fmtstr("(3x,i2,1h:,i2,1h:,i2)", {hour, minute, second});
    t = padded(t, 12);
    t.replace(0, 3, "At ");
    t[11] = ' ';
    return t;
}

std::string dateText(int day, int month, int year, int hour, int minute, int second) {
    std::string d = padded(fmtstr("(3x,i2,1h/,i2,1h/,i4)", {day, month, year}), 13);
    std::string t = padded(fmtstr("(i2,1h:,i2,1h:,i2)", {hour, minute, second}), 8);
    return d + " at " + t;
}

void timestr(std::string& text, int len, int& n) {
    const std::tm now = localNow();
    const std::string t = timeText(now.tm_hour, now.tm_min, now.tm_sec);
    if (static_cast<int>(text.size()) < len) text.resize(static_cast<std::size_t>(len), ' ');
    text.replace(0, std::min<std::size_t>(12, text.size()), t.substr(0, std::min<std::size_t>(12, text.size())));
    n = 12;
}

void datestr(std::string& text, int len, int& n) {
    const std::tm now = localNow();
    const std::string t =
        dateText(now.tm_mday, now.tm_mon + 1, now.tm_year + 1900, now.tm_hour, now.tm_min, now.tm_sec);
    if (static_cast<int>(text.size()) < len) text.resize(static_cast<std::size_t>(len), ' ');
    text.replace(0, std::min<std::size_t>(25, text.size()), t.substr(0, std::min<std::size_t>(25, text.size())));
    n = 25;
}

void setmrk(double v) { platmarks.mark1 = v; }
void setmrk2(int a, int b) { platmarks.mark2 = static_cast<double>(a + b); }
void drwbeg() { setmrk(1.0); }
void drwend() { setmrk(2.0); }
void mouschk() { platmarks.mouse = 1; }

void dumsib1() {}
void dumsib2() {}
void dumsum3(int a, int b, int c, int& result) { result = a + b + c; }
void dumhov(int, int, int& kind) { kind = 0; }
void dumref(int& a, int& b) { a = b = 0; }
void dumlnk1() {}
void dumlnk2() {}
void dumclr1(int& w) { w = 0; }
void dumclr2(int& w) { w = 0; }
void dumprt(int& a, int& b, int& c, int& d, int& e, int& f, int& g) { a = b = c = d = e = f = g = 0; }
void dumrdw() {}
void dumsize(int& result, int i1, int i2, int i3, int i4, double r1, double r2, double r3,
             double r4) {
    result = static_cast<int>(i1 + i2 + i3 + i4 + r1 + r2 + r3 + r4);
}
void dumplot(std::string& caption) { caption.assign(caption.size(), ' '); }
void dumset(int w) { platmarks.dumword = w; }

}  // namespace zix
