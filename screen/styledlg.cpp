// The plot type and options dialog.
#include "screen/styledlg.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/format.h"
#include "platform/text.h"
#include "screen/dialogkit.h"
#include "screen/dlglevel.h"
#include "screen/dlgparts.h"
#include "screen/menutab.h"
#include "screen/pickers.h"
#include "screen/screen.h"
#include "screen/xwstate.h"

namespace zix::screen {

namespace {

// The probability bar works only with style 6, and from style 7 on the two check boxes ignore
// clicks.
constexpr int kEllipsoids = 6;
constexpr int kPolyhedra = 7;

// The styles in which the radius choice has an effect.
bool ballStyle(int style) { return style >= 3 && style <= 5; }

// The k-th caption of the current menu without its blanks.
std::string menuCaption(int k) { return platform::trimmed(menutab.caption[menuItem(menutab.current, k)]); }

// The probability on the 0.001 grid within its range, so that the steps of
// the bar add up to its ends exactly.
double onGrid(double p) {
    // 0.5234 becomes 523.4, then 523, then 0.523. The clamp comes last, so a value rounded past an
    // end is pulled back to it.
    return std::clamp(std::round(p * 1000.0) / 1000.0, kProbabilityMin, kProbabilityMax);
}

// Holds the layout and control numbers of one dialog run. draw() must come first, because it sets
// the numbers that the other methods use. Style, radius and probability go straight into the
// caller's words, while the two check marks wait in mark_ until takeMarks(). Events carry numbers
// relative to the level, whereas ctltab and drawOptionMark take absolute ones; levelBase converts
// between them.
class StyleDialog {
public:
    StyleDialog(int level, int x1, int y1, int x2, int y2, int count, PlotStyleWords& words)
        : L_(level), x1_(x1), y1_(y1), x2_(x2), y2_(y2), count_(count), w_(words) {}

    // n is the last control number given out, and each part moves it on. The order of the parts
    // therefore fixes the event numbers that styledlg tests; moving a part here means changing
    // those tests.
    void draw() {
        const int h = ctltab.lineh, H = h + 4, b = dlglev.border[L_];
        int n = 0;
        dlgframe(x1_, y1_, x2_, y2_, "Choose plot type and options...", 31, 0, n);
        const int top = dlglev.iy1[L_] + h / 2, mid = (x1_ + x2_) / 2;
        const int left = x1_ + b + h / 2, right = x2_ - b - h / 2;

        // The styles.
        const int styleBottom = top + count_ * H + h;
        sunkbox(left, top, mid - h / 4, styleBottom, 1, 1);
        for (int i = 1; i <= count_; ++i) {
            const std::string cap = menuCaption(i);
            optbtn(left + h, top + h / 2 + (i - 1) * H, cap, static_cast<int>(cap.size()),
                   static_cast<int>(cap.size()), h, i == w_.style ? 1 : 0, 1, n);
        }

        // The two check boxes, their boxes at the right.
        const int checkBottom = top + 4 * h;
        sunkbox(mid + h / 4, top, right, checkBottom, 1, 1);
        for (int i = 0; i < 2; ++i) {
            const std::string cap = menuCaption(count_ + 1 + i);
            box_[i][0] = right - 2 * h;
            box_[i][1] = top + h / 2 + (3 * h / 2) * i;
            chkbox(box_[i][0], box_[i][1], cap, static_cast<int>(cap.size()), static_cast<int>(cap.size()), mark_[i],
                   n);
        }

        // The radius choices below them.
        radiusBox_[0] = mid + h / 4;
        radiusBox_[1] = checkBottom + h / 2;
        radiusBox_[2] = right;
        radiusBox_[3] = radiusBox_[1] + 3 * H + h;
        // Must be noted before drawRadius, which advances n and also uses this number to set the
        // active flags.
        firstRadius_ = n + 1;
        drawRadius(n);

        // The probability bar across the dialog under the boxes.
        const int barTop = std::max(styleBottom, radiusBox_[3]) + h;
        captionX_ = left;
        captionY_ = barTop;
        const int barX = left + textWidth("Probability") + h;
        // Room for the six characters of the f6.4 value, such as "0.5000".
        valueX_ = right - 6 * textWidth("0") - h / 2;
        barBase_ = n;
        // The thumb position is a fraction of the range: 0.5 gives (0.5 - 0.1) / 0.9, about 0.44.
        hscroll(barX - x1_, barTop - y1_, valueX_ - h - barX, h, n,
                (w_.probability - kProbabilityMin) / (kProbabilityMax - kProbabilityMin));
        hscract(1, kProbabilityMin, kProbabilityMax, w_.probability, 3, barBase_, h, step_, page_, 0, "", 0, 0);
        // Remembers the flags of the freshly set up bar. This has to happen before enableBar() may
        // zero them, or they could not be restored for the Ellipsoids style.
        for (int i = 1; i <= 5; ++i) barActive_[i - 1] = ctltab.active[barBase_ + i];
        showProbability();

        std::vector<std::string> buttons;
        // The captions before the buttons are the styles, two check boxes and three radius
        // choices, count_ + 5 in all.
        for (int k = count_ + 6; k <= menuItemCount(menutab.current); ++k)
            buttons.push_back(menutab.caption[menuItem(menutab.current, k)]);
        // Taken before buttonRow moves n. With no buttons the first number ends up above the last,
        // so no event matches the range.
        firstButton_ = n + 1 - levelBase(L_);
        buttonRow(buttons, buttons.empty() ? 0 : 1, n);
        lastButton_ = n - levelBase(L_);
        dlglev.last[L_] = n;
        enableBar();
    }

    // Relative control numbers of the parts.
    int firstButton() const { return firstButton_; }
    int lastButton() const { return lastButton_; }
    // Returns the bar part 1 to 5, or 0 for another control. With level base 10 and barBase_ 20,
    // event 11 is part 1 and event 16 gives 0.
    int barPart(int rel) const {
        const int c = levelBase(L_) + rel;
        return c > barBase_ && c <= barBase_ + 5 ? c - barBase_ : 0;
    }
    int radiusOption(int rel) const {
        const int k = levelBase(L_) + rel - firstRadius_ + 1;
        return k >= 1 && k <= 3 ? k : 0;
    }

    // Erases the old mark by drawing it in the background colour, then refreshes the parts that
    // depend on the style. An old style outside 1..count_ has no mark to erase.
    void chooseStyle(int style) {
        const int base = levelBase(L_);
        if (w_.style >= 1 && w_.style <= count_) drawOptionMark(base + 1 + w_.style, role(kBodyBack));
        w_.style = style;
        drawOptionMark(base + 1 + style, role(kBodyFore));
        // Starting again from the number before the first option makes the redrawn radius group
        // reuse its control numbers instead of taking new ones.
        int n = firstRadius_ - 1;
        drawRadius(n);
        enableBar();
        showProbability();
    }

    // Changes only mark_ and the screen; labels and mono keep their entry values until
    // takeMarks().
    void toggle(int i) {
        if (w_.style >= kPolyhedra) return;
        mark_[i] = mark_[i] == 1 ? 0 : 1;
        chkmark(box_[i][0], box_[i][1], ctltab.lineh, mark_[i]);
    }

    void chooseRadius(int k) {
        if (!ballStyle(w_.style)) return;
        drawOptionMark(firstRadius_ + w_.radius - 1, role(kBodyBack));
        w_.radius = k;
        drawOptionMark(firstRadius_ + k - 1, role(kBodyFore));
    }

    // hscract moves the probability in place, and the result is then put on the grid. The step
    // sizes chosen here apply to the next move.
    void scroll(int part, int x) {
        if (w_.style != kEllipsoids) return;
        hscract(2, kProbabilityMin, kProbabilityMax, w_.probability, part, barBase_, ctltab.lineh, step_, page_, x,
                "", 0, 0);
        w_.probability = onGrid(w_.probability);
        // The grid makes this comparison exact: 0.98 itself still has coarse steps, 0.981 has fine
        // ones.
        const bool fine = w_.probability > 0.98;
        step_ = fine ? 0.001 : 0.01;
        page_ = fine ? 0.01 : 0.1;
        showProbability();
    }

    // v only fills the value argument, so w_.probability is not touched. styledlg calls this once
    // after its loop, however the loop ended.
    void release() {
        double v = 0.0;
        hscract(3, 0, 0, v, 0, 0, 0, 0, 0, 0, "", 0, 0);
    }

    void takeMarks() {
        w_.labels = mark_[0];
        w_.mono = mark_[1];
    }

private:
    // The radius options in their box, clickable and in the body foreground
    // colour exactly while the style draws balls.
    void drawRadius(int& n) {
        std::vector<std::string> caps;
        for (int i = 0; i < 3; ++i) caps.push_back(menuCaption(count_ + 3 + i));
        const bool on = ballStyle(w_.style);
        radgrp(ctltab.lineh + 4, radiusBox_[0], radiusBox_[1], radiusBox_[2], radiusBox_[3], w_.radius, caps,
               kMenuCaptionLength, n, on ? 1 : 0, 1);
        for (int k = 0; k < 3; ++k) ctltab.active[firstRadius_ + k] = on ? 1 : 0;
    }

    // The bar responds only to the Ellipsoids style.
    void enableBar() {
        // Off means all five flags zero; on restores the flags saved by draw(), not a plain 1.
        const bool on = w_.style == kEllipsoids;
        for (int i = 1; i <= 5; ++i) ctltab.active[barBase_ + i] = on ? barActive_[i - 1] : 0;
    }

    // "Probability" and the value, in the body foreground colour while the
    // bar responds, else in the highlight colour.
    void showProbability() {
        const int h = ctltab.lineh;
        const int c = w_.style == kEllipsoids ? role(kBodyFore) : role(kHighLight);
        const int back = role(kBodyBack);
        // Both areas are filled before drawing, since this runs again after each move and style
        // change and would otherwise write over the old text.
        fillrect(captionX_, captionY_, captionX_ + textWidth("Probability") + 2, captionY_ + h, back, back);
        drawText(90, captionX_, captionY_ + 3, "Probability", c, 0);
        std::vector<std::string> records;
        platform::formatRecords("(f6.4)", {w_.probability}, records);
        const std::string value = records.empty() ? std::string() : records.front();
        fillrect(valueX_, captionY_, x2_ - dlglev.border[L_] - 2, captionY_ + h, back, back);
        drawText(90, valueX_, captionY_ + 3, value, c, 0);
    }

    int L_, x1_, y1_, x2_, y2_, count_;
    PlotStyleWords& w_;
    // Initialised from w_, so it must stay declared after it. Any flag other than 1 starts
    // unmarked.
    int mark_[2] = {w_.labels == 1 ? 1 : 0, w_.mono == 1 ? 1 : 0};
    int box_[2][2] = {};
    int radiusBox_[4] = {};
    int firstRadius_ = 0;  // absolute control of the first radius option
    int barBase_ = 0;      // absolute control before the bar's five parts
    int barActive_[5] = {};
    int captionX_ = 0, captionY_ = 0, valueX_ = 0;
    // Relative to the level, unlike firstRadius_ and barBase_.
    int firstButton_ = 0, lastButton_ = 0;
    double step_ = 0.01, page_ = 0.1;
};

}  // namespace

// Checks for a window and a free level before touching anything, then keeps a copy of the words,
// because the dialog edits them in place while it runs.
void styledlg(int x1, int y1, int x2, int y2, int count, PlotStyleWords& words, int& result) {
    if (!windowOpen() || !roomForLevel()) return;
    const PlotStyleWords entry = words;
    count = std::clamp(count, 0, menuItemCount(menutab.current));
    const bool shown = runScreen([&] {
        DialogLevel level(0, 0, grfgeom.width, grfgeom.height);
        StyleDialog dlg(level.level(), x1, y1, x2, y2, count, words);
        dlg.draw();
        int px = 0, py = 0, k = 0;
        while (nextSettingsEvent(px, py, k, result)) {
            // With count 7 the events are 2 to 8 for styles, 9 and 10 for check boxes, 11 to 13
            // for radii, 14 to 18 for the bar and 19 onwards for buttons. Number 1 belongs to none
            // of them and beeps.
            if (k >= 2 && k <= count + 1) {
                dlg.chooseStyle(k - 1);
            } else if (k == count + 2 || k == count + 3) {
                dlg.toggle(k - count - 2);
            } else if (const int r = dlg.radiusOption(k)) {
                dlg.chooseRadius(r);
            } else if (const int part = dlg.barPart(k)) {
                dlg.scroll(part, px);
            } else if (k >= dlg.firstButton() && k <= dlg.lastButton()) {
                // The last button is always the cancelling one, so a button added to the menu must
                // go before it. With count 7, OK is event 19 and gives result 18.
                if (k == dlg.lastButton())
                    words = entry;
                else
                    dlg.takeMarks();
                result = k - 1;
                break;
            } else {
                beep(100, 100);
            }
        }
        dlg.release();
    });
    if (!shown) words = entry;
}

}  // namespace zix::screen
