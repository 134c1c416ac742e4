// A dialog level on the off-screen window for the widget tests: the window
// open with a colour of its own for every role, one framed level over
// (100, 40)-(600, 400), and n_ counting its controls.
#pragma once

#include <memory>

#include "screen/dialogkit.h"
#include "screen/dlglevel.h"
#include "screen/xwstate.h"
#include "screen_fixture.h"

namespace zix::screen {

class DialogTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        openWindow();
        useDistinctRoleColours();
        level_ = std::make_unique<DialogLevel>(100, 40, 600, 400);
        dlgframe(100, 40, 600, 400, "Widgets", 7, 0, n_);
        dlglev.last[dlglev.level] = n_;
    }
    void TearDown() override {
        // Scroll bars of one test are not those of the next.
        double v = 0.0;
        hscract(3, 0, 0, v, 0, 0, 0, 0, 0, 0, "", 0, 0);
        vscract(3, 0, 0, v, 0, 0, 0, 0, 0, 0);
        level_.reset();
        ScreenTest::TearDown();
    }
    // The next event of the level that concerns it.
    int wait() {
        dlglev.last[dlglev.level] = n_;
        int x = 0, y = 0, k = 0;
        do evwait(x, y, k);
        while (k == -1);
        return k;
    }
    static platform::Canvas::Image snapshot() {
        return xwstate.canvas.getImage(0, 0, grfgeom.width - 1, grfgeom.height - 1);
    }
    static void restore(const platform::Canvas::Image& im) { xwstate.canvas.putImage(im, 0, 0); }
    std::unique_ptr<DialogLevel> level_;
    int n_ = 0;
};

}  // namespace zix::screen
