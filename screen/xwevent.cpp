#include "screen/xwevent.h"

namespace zix::screen {

XwEvent xwevent;

void xwKeyDown(int32_t special) { xwevent.key.store(special); }

void xwChar(int32_t code) { xwevent.key.store(code); }

void xwButtonDown(int button, int32_t x, int32_t y) {
    // The position is stored before the flags, so that a reader that sees a
    // flag also sees the position that belongs to it.
    xwevent.mousex.store(x);
    xwevent.mousey.store(y);
    if (button == 1) {
        xwevent.pressx.store(x);
        xwevent.pressy.store(y);
        xwevent.button.store(1);
        xwevent.press.store(1);
    } else {
        xwevent.button.store(2);
    }
    xwevent.event.store(1);
}

void xwButtonUp(int32_t x, int32_t y) {
    xwevent.mousex.store(x);
    xwevent.mousey.store(y);
    xwevent.button.store(0);
    xwevent.event.store(1);
}

void xwMouseMove(int32_t x, int32_t y) {
    xwevent.mousex.store(x);
    xwevent.mousey.store(y);
    xwevent.event.store(1);
}

bool takeLeftPress(int32_t& x, int32_t& y) {
    if (xwevent.press.exchange(0) != 1) return false;
    x = xwevent.pressx.load();
    y = xwevent.pressy.load();
    return true;
}

void xwReset() {
    xwevent.press.store(0);
    xwevent.pressx.store(0);
    xwevent.pressy.store(0);
    xwevent.event.store(0);
    xwevent.button.store(0);
    xwevent.mousex.store(0);
    xwevent.mousey.store(0);
    xwevent.key.store(0);
}

}  // namespace zix::screen
