#include "screen/brkpol.h"

#include <cstdint>

#include "control/stop.h"
#include "screen/screen.h"
#include "screen/window.h"
#include "screen/xwevent.h"

using zix::control::checkInterrupt;

namespace zix::screen {

int brkpol() {
    checkInterrupt();
    if (!windowOpen()) return 0;
    int32_t x = 0, y = 0;
    if (!takeLeftPress(x, y)) return 0;
    if (x < ctltab.x1[1] || x > ctltab.x2[1] || y < ctltab.y1[1] || y > ctltab.y2[1]) return 0;
    button(1, 2, "Break", 5);
    busycur(1);
    return 1;
}

bool breakRequested() { return brkpol() == 1; }

}  // namespace zix::screen
