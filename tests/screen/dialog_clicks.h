// Script steps that click a control of the dialog level open when the step
// is played, found by its number within the level (for controls without a
// caption, such as arrow buttons).
#pragma once

#include "platform/display.h"
#include "platform/display_offscreen.h"
#include "screen/window.h"

namespace zix::screen {

// Left click in the middle of relative control `rel` of the current level
// (or `fromLeft` pixels right of its left edge).
inline platform::ScriptDisplay& clickRelative(platform::ScriptDisplay& script, int rel, int fromLeft = -1) {
    auto centre = [rel, fromLeft](int& x, int& y) {
        const int L = dlglev.level;
        const int n = (L > 1 ? dlglev.last[L - 1] : 0) + rel;
        x = fromLeft < 0 ? (ctltab.x1[n] + ctltab.x2[n]) / 2 : ctltab.x1[n] + fromLeft;
        y = (ctltab.y1[n] + ctltab.y2[n]) / 2;
    };
    script.call([centre] {
        int x = 0, y = 0;
        centre(x, y);
        platform::inputSink().buttonDown(1, x, y);
    });
    return script.call([centre] {
        int x = 0, y = 0;
        centre(x, y);
        platform::inputSink().buttonUp(x, y);
    });
}

}  // namespace zix::screen
