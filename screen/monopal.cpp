// The palette of monochrome drawing.
#include "screen/palette.h"

namespace zix::screen {

namespace {
constexpr int kMonochromePalette = 3;
}

void switchMonochromePalette(bool on, int& status) {
    if (on) {
        palette.beforeMono = palette.cur;
        palette.cur = kMonochromePalette;
    } else {
        // Only 1 and 2 are restored; a remembered 3, left by switching on twice, or a remembered 4
        // falls back to palette 1.
        palette.cur = palette.beforeMono == 1 || palette.beforeMono == 2 ? palette.beforeMono : 1;
    }
    palsave(status);
    loadCurrentBaseColours();
    applyPaletteRoles();
}

}  // namespace zix::screen
