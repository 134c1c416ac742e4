// Pieces that several dialogs share.
#include "screen/dlgparts.h"

#include "platform/text.h"
#include "screen/dlglevel.h"
#include "screen/screen.h"

namespace zix::screen {

namespace {

// A caption without its leading and trailing blanks: how scripts name it.
std::string captionKey(const std::string& caption) {
    const size_t first = caption.find_first_not_of(' ');
    // A caption of blanks alone gives an empty key; substr at npos would throw.
    return first == std::string::npos ? std::string() : platform::trimmed(caption.substr(first));
}

}  // namespace

void buttonRow(const std::vector<std::string>& captions, int defaultButton, int& n) {
    const int L = dlglev.level;
    const int b = dlglev.noborder[L] ? 0 : dlglev.border[L];
    const int count = static_cast<int>(captions.size());
    const int left = dlglev.x1[L] + b;
    const int width = dlglev.x2[L] - b - left;
    // Whole-pixel division leaves its remainder at the right end: three buttons in a width of 400
    // give a gap of (400 - 210) / 4 = 47, left edges at 47, 164 and 281, and 49 pixels after the
    // last.
    const int gap = (width - 70 * count) / (count + 1);
    const int y = static_cast<int>(dlglev.y2[L] - b - 1.5 * ctltab.lineh);
    for (int i = 0; i < count; ++i) {
        const std::string& caption = captions[static_cast<size_t>(i)];
        const int x = left + gap + i * (gap + 70);
        addControl(n, x, y, x + 70, y + ctltab.lineh, 1, 1, 0, 1, captionKey(caption));
        // The default is stored relative to the level because evwait hands it out unchanged: with
        // a base of 12, control 15 is stored as 3.
        if (i + 1 == defaultButton) ctltab.defctl[L] = n - levelBase(L);
        button(n, i + 1 == defaultButton ? 2 : 1, caption, static_cast<int>(caption.size()));
    }
}

bool nextSettingsEvent(int& x, int& y, int& k, int& result) {
    do evwait(x, y, k);
    while (k == -1);
    if (k == -12) result = -12;
    return k >= -99 && k != -12;
}

void refuseBeep() { beep(100, 100); }

}  // namespace zix::screen
