// The colour picker and the choice dialog.
#include "screen/pickers.h"

#include <algorithm>
#include <vector>

#include "platform/text.h"
#include "screen/colourkit.h"
#include "screen/dialogkit.h"
#include "screen/dlglevel.h"
#include "screen/dlgparts.h"
#include "screen/menutab.h"
#include "screen/screen.h"
#include "screen/xwstate.h"

using zix::platform::trimmed;

namespace zix::screen {

namespace {

// Selects the button captions in menutab and is the current menu while the choice dialog is up;
// choice puts the previous menu back afterwards.
constexpr int kChoiceMenu = 14;  // "OK", "Cancel": the choice dialog's buttons and help topic

// Draws the colour picker over (x, y)-(x2, y2) on the current level and
// registers its controls: the title bar, the 16 swatches, OK, Cancel, Reset.
void drawColourPicker(int x, int y, int x2, int y2) {
    // Control numbers follow the drawing order: title bar 1, swatches 2 to 17, OK 18, Cancel 19,
    // Reset 20. colpick depends on these numbers.
    const int L = dlglev.level;
    const int b = dlglev.border[L];
    const int H = ctltab.lineh + 4;
    int n = 0;
    dlgframe(x, y, x2, y2, " Select a Colour ...", 20, 0, n);
    drawSwatches(fixedSwatchGrid(x + b + (H + 5) / 2, dlglev.iy1[L] + (H + 5) / 2, H), n, {0, 3});
    buttonRow({"   OK", " Cancel", "  Reset"}, 1, n);
    dlglev.last[L] = n;
}

}  // namespace

// Numbers outside the control table are ignored. choice draws the mark in the body foreground and
// erases it by drawing it again in the body background.
void drawOptionMark(int n, int colour) {
    if (n < 1 || n > kMaxControls) return;
    xwinWithTwoPoints(11, ctltab.x1[n] + 2, ctltab.y1[n] + 4, 0, 0, colour, colour, 5);
}

// x2 and y2 are set even when no window is open. With lineh = 16, b = 2 and t = 20, H is 20 and
// the picker is 224 wide and 159 high. colour changes only on OK, or to -1 on Cancel.
void colpick(int x, int y, int& x2, int& y2, int& colour, int& reset) {
    reset = 0;
    const int given = colour;
    // The dialog will stand one level above the current one, so that level's border and title
    // height count.
    const int L = std::min(dlglev.level + 1, kMaxLevels);
    const int b = dlglev.border[L], t = dlglev.titleh[L];
    const int H = ctltab.lineh + 4;
    x2 = x + 9 * H + 2 * b + 40;
    y2 = y + 2 * (b + 3 * H) + t + 15;
    if (!windowOpen() || !roomForLevel()) return;
    const int right = x2, bottom = y2;
    runScreen([&] {
        DialogLevel level(0, 0, grfgeom.width, grfgeom.height);
        drawColourPicker(x, y, right, bottom);
        const int base = levelBase(level.level());
        // Holds the swatch picked so far, so that leaving without OK does not pass it on.
        int pending = given;
        int px = 0, py = 0, k = 0;
        for (;;) {
            evwait(px, py, k);
            // Codes below -99 end the dialog with colour and reset unchanged.
            if (k < -99) return;
            if (k == -1) continue;
            if (k == -12) {
                drawColourPicker(x, y, right, bottom);
                // The redrawn picker starts again from the colour passed in; a swatch picked
                // before is dropped.
                pending = given;
                continue;
            }
            if (k >= 2 && k <= 17) {
                // Swatch controls start at 2, so control 14 is colour 12.
                pending = k - 2;
                focmark(base + k);
                continue;
            }
            switch (k) {
                case 18: colour = pending; return;
                case 19: colour = -1; return;
                case 20: reset = 1; return;
                default: beep(100, 100);
            }
        }
    });
}

// result is count + 1 for OK and count + 2 for Cancel. With three captions the options are
// controls 2 to 4, OK is control 5 with result 4, and Cancel control 6 with result 5. Without a
// window the result is that of OK and chosen is unchanged.
void choice(int x, int y, std::span<const std::string> captions, int caplen, int count, int& chosen, int& result) {
    count = std::clamp(count, 0, static_cast<int>(captions.size()));
    const int given = chosen;
    result = count + 1;
    if (!windowOpen() || !roomForLevel()) return;
    // Preset to the Cancel result, so a dialog that fails on the way reads as cancelled.
    result = count + 2;
    const int keepMenu = menutab.current;
    const bool shown = runScreen([&] {
        DialogLevel level(0, 0, grfgeom.width, grfgeom.height);
        const int L = level.level();
        setCurrentMenu(kChoiceMenu);
        const int h = ctltab.lineh, H = h + 4;
        const int b = dlglev.border[L], t = dlglev.titleh[L];
        std::vector<std::string> caps;
        int widest = 0;
        for (int i = 0; i < count; ++i) {
            const auto& c = captions[static_cast<size_t>(i)];
            caps.push_back(trimmed(c.substr(0, std::min<size_t>(c.size(), static_cast<size_t>(std::max(caplen, 0))))));
            widest = std::max(widest, caps.back().empty() ? 0 : textWidth(caps.back()));
        }
        const int w = std::max(widest + 3 * h + 2 * b, 3 * H + 160);
        const int x2 = x + w, y2 = y + (count + 2) * H + t + 2 * b;
        int n = 0;
        dlgframe(x, y, x2, y2, "Make Choice ...", 15, 0, n);
        const int ox = x + (w - widest - h) / 2;
        for (int i = 0; i < count; ++i) {
            const auto& c = caps[static_cast<size_t>(i)];
            optbtn(ox, dlglev.iy1[L] + H / 2 + i * H, c, static_cast<int>(c.size()), static_cast<int>(c.size()), h,
                   i + 1 == chosen ? 1 : 0, 1, n);
        }
        const int nb = menuItemCount(kChoiceMenu);
        // Equal gaps before, between and after the 80-pixel buttons: an inner width of 220 with
        // two buttons gives (220 - 160) / 3 = 20.
        const int gap = ((x2 - x - 2 * b) - nb * 80) / (nb + 1);
        const int by = static_cast<int>(y2 - b - 1.5 * h);
        for (int i = 0; i < nb; ++i) {
            const std::string& cap = menutab.caption[menuItem(kChoiceMenu, i + 1)];
            const int bx = x + b + gap + i * (gap + 80);
            // Leading blanks are cut from the registered caption; the min turns "nothing but
            // blanks" into an empty string instead of an invalid position.
            addControl(n, bx, by, bx + 80, by + h, 1, 1, 0, 1, trimmed(cap.substr(std::min(cap.find_first_not_of(' '), cap.size()))));
            button(n, i == 0 ? 2 : 1, cap, static_cast<int>(cap.size()));
        }
        dlglev.last[L] = n;
        // Title bar and options take numbers 1 to count + 1, so this is the first button, OK.
        ctltab.defctl[L] = count + 2;
        const int base = levelBase(L);
        int px = 0, py = 0, k = 0;
        for (;;) {
            evwait(px, py, k);
            if (k == -1) continue;
            // chosen keeps the option marked so far, so a caller that opens the dialog again can
            // start from it.
            if (k == -12) {
                result = -12;
                return;
            }
            if (k >= 2 && k <= count + 1) {
                // Erases the old mark only when there is one, since chosen may come in outside
                // 1..count.
                if (chosen >= 1 && chosen <= count) drawOptionMark(base + chosen + 1, role(kBodyBack));
                chosen = k - 1;
                drawOptionMark(base + k, role(kBodyFore));
                continue;
            }
            if (k > count + 1 && k <= count + 1 + nb) {
                result = k - 1;
                // The last button is Cancel; chosen was changed in place with each pick and goes
                // back to its value on entry.
                if (k == count + 1 + nb) chosen = given;
                return;
            }
            beep(100, 100);
        }
    });
    // A failure may come after a pick, so the value on entry is put back here too.
    if (!shown) chosen = given;
    setCurrentMenu(keepMenu);
}

}  // namespace zix::screen
