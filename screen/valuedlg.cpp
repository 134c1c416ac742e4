// The one-value dialog and the options dialog.
#include "screen/valuedlg.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "platform/text.h"
#include "screen/dialogkit.h"
#include "screen/dlglevel.h"
#include "screen/dlgparts.h"
#include "screen/menutab.h"
#include "screen/screen.h"
#include "screen/xwstate.h"

namespace zix::screen {

namespace {

// A scroll bar across a dialog with its number field: the five controls
// after `base` and the field after them.
struct ValueBar {
    int base = 0;   // control number before the bar's first control
    int field = 0;  // control number of the number field
    int size = 0;
    double min = 0, max = 0, step = 0, page = 0;
    const char* format = "(f10.3)";

    // Registers and draws the bar at (x, y) of the level's rectangle,
    // `length` pixels long, its field below it at fieldX; n advances.
    void draw(int x, int y, int length, int fieldX, int fieldY, int fieldWidth, double value, int& n) {
        base = n;
        size = ctltab.lineh;
        const double fraction = max != min ? (value - min) / (max - min) : 0.0;
        hscroll(x, y, length, size, n, fraction);
        hscract(1, min, max, value, 3, base, size, step, page, 0, format, 0, 0);
        addControl(n, fieldX, fieldY, fieldX + fieldWidth, fieldY + ctltab.lineh, 0, 0, 0, 0);
        field = n;
        sunkbox(fieldX, fieldY, fieldX + fieldWidth, fieldY + ctltab.lineh, 1, 1);
        numfield(field, format, static_cast<int>(std::string_view(format).size()), 10, value, 0, 1);
    }
    // Relative part 1..5 of the bar for a control number, or 0.
    int part(int control) const { return control > base && control <= base + 5 ? control - base : 0; }
    void act(double& value, int part, int x) {
        hscract(2, min, max, value, part, base, size, step, page, x, format,
                static_cast<int>(std::string_view(format).size()), field);
    }
};

// The caption of the k-th item of the current menu as stored.
std::string menuCaption(int k) { return menutab.caption[menuItem(menutab.current, k)]; }

}  // namespace

void valdlg(int x1, int y1, int x2, int y2, std::string_view title, int titlelen, std::string_view label,
            int labellen, double minimum, double maximum, double& value, double step, double page, int& result) {
    if (!windowOpen()) return;
    runScreen([&] {
        DialogLevel level(0, 0, grfgeom.width, grfgeom.height);
        const int L = level.level();
        int n = 0;
        dlgframe(x1, y1, x2, y2, title, titlelen, 0, n);
        const int b = dlglev.border[L], T = dlglev.titleh[L], lh = ctltab.lineh;
        const double entry = value;
        ValueBar bar{0, 0, 0, minimum, maximum, step, page, "(f10.3)"};
        const int fieldX = x1 + b + lh, fieldY = y1 + b + T + 2 * lh + lh / 2;
        const int fieldWidth = 10 * textWidth("0") + 10;
        bar.draw(b + lh, b + T + lh, x2 - x1 - 2 * b - 2 * lh, fieldX, fieldY, fieldWidth, value, n);
        const std::string text = platform::trimmed(label.substr(0, std::min<size_t>(label.size(), std::max(labellen, 0))));
        drawText(90, fieldX + fieldWidth + lh / 2, fieldY + 3, text, role(kBodyFore), 0);
        buttonRow({"  OK", "Cancel"}, 1, n);
        const int ok = n - 1 - levelBase(L), cancel = n - levelBase(L);
        dlglev.last[L] = n;

        int x = 0, y = 0, k = 0;
        for (;;) {
            evwait(x, y, k);
            if (k < -99 || k == -12) break;
            if (k == -1) continue;
            if (k <= 1) {
                refuseBeep();
                continue;
            }
            if (const int part = bar.part(levelBase(L) + k)) {
                bar.act(value, part, x);
            } else if (k == ok) {
                result = 1;
                break;
            } else if (k == cancel) {
                value = entry;
                result = 2;
                break;
            }
        }
        hscract(3, minimum, maximum, value, 0, bar.base, bar.size, step, page, 0, "", 0, 0);
    });
}

void optsdlg(int x1, int y1, int x2, int y2, int count, std::span<int> flags, std::span<const int> clickable,
             double& perspective, int& result) {
    if (!windowOpen()) return;
    runScreen([&] {
        count = std::clamp(count, 0, static_cast<int>(std::min(flags.size(), clickable.size())));
        const std::vector<int> entry(flags.begin(), flags.end());
        DialogLevel level(0, 0, grfgeom.width, grfgeom.height);
        const int L = level.level();
        int n = 0;
        dlgframe(x1, y1, x2, y2, "Set options ...", 15, 0, n);
        const int b = dlglev.border[L], lh = ctltab.lineh;
        const int base = levelBase(L);

        // One check box per caption, boxes at the right, captions at their left.
        std::vector<std::pair<int, int>> boxes;
        const int boxX = x2 - b - 2 * lh;
        for (int i = 0; i < count; ++i) {
            const int y = dlglev.iy1[L] + lh / 2 + i * (lh + 4);
            const std::string caption = menuCaption(i + 1);
            chkbox(boxX, y, caption, static_cast<int>(caption.size()), static_cast<int>(caption.size()),
                   flags[static_cast<size_t>(i)], n);
            boxes.emplace_back(boxX, y);
        }
        std::vector<std::string> captions;
        for (int k = count + 1; k <= menuItemCount(menutab.current); ++k) captions.push_back(menuCaption(k));
        buttonRow(captions, captions.empty() ? 0 : 1, n);
        const int firstButton = count + 2, lastButton = count + 1 + static_cast<int>(captions.size());
        dlglev.last[L] = n;

        // The "View Dist." bar in a sunken box above the buttons while the
        // last box is checked; its controls follow the buttons.
        const int barEnd = n;
        const int areaY1 = static_cast<int>(y2 - b - 1.5 * lh) - 3 * lh - 4, areaY2 = areaY1 + 3 * lh;
        ValueBar bar{0, 0, 0, 10.0, 200.0, 1.0, 10.0, "(f6.0)"};
        double distance = count > 0 && flags[static_cast<size_t>(count - 1)] == 1 ? std::min(perspective, 200.0) : 200.0;
        auto showBar = [&] {
            int m = barEnd;
            sunkbox(x1 + b + lh / 2, areaY1, x2 - b - lh / 2, areaY2, 1, 1);
            const int captionWidth = textWidth("View Dist.");
            drawText(90, x1 + b + lh, areaY1 + lh / 2 + 3, "View Dist.", role(kBodyFore), 0);
            const int fieldWidth = 6 * textWidth("0") + 10;
            const int fieldX = x2 - b - lh - fieldWidth;
            const int barX = lh + captionWidth + lh;  // relative to the level's rectangle
            const int barLength = fieldX - lh / 2 - (x1 + barX) + 2 * lh - lh;
            bar.draw(barX, areaY1 + lh / 2 - y1, barLength, fieldX, areaY1 + lh / 2, fieldWidth, distance, m);
            dlglev.last[L] = m;
        };
        auto hideBar = [&] {
            fillrect(x1 + b + lh / 2, areaY1, x2 - b - lh / 2, areaY2, role(kBodyBack), role(kBodyBack));
            dlglev.last[L] = barEnd;
            hscract(3, bar.min, bar.max, distance, 0, bar.base, bar.size, bar.step, bar.page, 0, "", 0, 0);
        };
        auto lastChecked = [&] { return count > 0 && flags[static_cast<size_t>(count - 1)] == 1; };
        if (lastChecked()) showBar();

        int x = 0, y = 0, k = 0;
        for (;;) {
            evwait(x, y, k);
            if (k == -1) continue;
            if (k == -12) {
                result = count + 2;
                break;
            }
            if (k <= 1) {
                refuseBeep();
                continue;
            }
            if (k <= count + 1) {
                const size_t i = static_cast<size_t>(k - 2);
                if (clickable[i] != 1) {
                    refuseBeep();
                    continue;
                }
                flags[i] = flags[i] == 1 ? 0 : 1;
                chkmark(boxes[i].first, boxes[i].second, lh, flags[i]);
                if (static_cast<int>(i) == count - 1) {
                    if (flags[i] == 1)
                        showBar();
                    else
                        hideBar();
                }
            } else if (k >= firstButton && k <= lastButton) {
                if (k == firstButton) {
                    perspective = lastChecked() ? distance : kNoPerspective;
                } else if (k == firstButton + 1) {
                    std::copy(entry.begin(), entry.end(), flags.begin());
                }
                result = k - 1;
                break;
            } else if (const int part = lastChecked() ? bar.part(base + k) : 0) {
                bar.act(distance, part, x);
            }
        }
        hscract(3, bar.min, bar.max, distance, 0, bar.base, bar.size, bar.step, bar.page, 0, "", 0, 0);
    });
}

}  // namespace zix::screen
