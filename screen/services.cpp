// The window layer's side of the seams: the services that the run core
// calls (control/seams.h) and the input sink of the display backends
// (platform/display.h).
#include <algorithm>
#include <string>

#include "control/plat.h"
#include "control/runctl.h"
#include "control/seams.h"
#include "platform/display.h"
#include "screen/enddisp.h"
#include "screen/helpvw.h"
#include "screen/xwstate.h"
#include "platform/seam.h"
#include "screen/screen.h"

using zix::control::drwbeg;
using zix::control::drwend;
using zix::control::installScreenServices;
using zix::control::lentrim;
using zix::control::padded;
using zix::control::ScreenServices;
using zix::platform::InputSink;
using zix::platform::installInputSink;

namespace zix::screen {

namespace {

bool live() { return windowOpen(); }

// The box only informs: the button that ended it is dropped.
void messageBox(const std::string& title, const std::string& text, int style) {
    drwbeg();
    busycur(0);
    int answer = 0;
    msgbox(title, static_cast<int>(title.size()), text, static_cast<int>(text.size()), style, answer);
    drwend();
}

// Status text and progress bar of stprog.
void progress(std::string_view text, int len, int done, int total) {
    // A call with done 0 draws the sunken frames, and later calls only fill the bar. With w 640
    // the bar runs from 424 to 628; done 50 of 200 adds a quarter of those 204 pixels and fills to
    // 475.
    const int w = grfgeom.width;
    const int h = dlglev.foot;
    const int top = grfgeom.height - h;
    const int bord = dlglev.border[1];
    if (done == 0) {
        sunkbox(0, top, w - 1, grfgeom.height - 1, 1);
        sunkbox(2, top + 2, w - 3, grfgeom.height - 3, 1);
    }
    // A blank text leaves the earlier status words standing; otherwise the text is cut or padded
    // to 80 characters.
    const int n = lentrim(text, std::min<int>(len, static_cast<int>(text.size())));
    if (n > 0) {
        stattext.text = padded(text.substr(0, std::min<std::size_t>(static_cast<std::size_t>(n), 80)), 80);
        stattext.len = std::min(n, 80);
        statline();
    }
    const int bx1 = (2 * w - 8) / 3;
    const int bx2 = w - 12;
    const int bh = h / 3 + 1;
    const int by1 = top + (h - bh) / 2 - bord;
    const int by2 = by1 + bh;
    if (done == 0 && total != 0) sunkbox(bx1 - 1, by1 - 1, bx2 + 1, by2 + 1, 1);
    if (done != 0 && total != 0) {
        if (xwstate.display) xwstate.display->note("progress " + std::to_string(done) + "/" + std::to_string(total));
        long long xr = bx1 + static_cast<long long>(static_cast<double>(done) *
                                                    (static_cast<double>(bx2 - bx1) / total));
        // A done beyond total stops at the right end of the bar instead of painting over its
        // frame.
        if (xr > bx2) xr = bx2;
        if (xr > bx1) {
            const int c = colrole.c[2][kTitleBack];
            fillrect(bx1, by1, static_cast<int>(xr), by2, c, c);
        }
    }
    gflush();
}

// "Go on ?" of the automatic re-runs. The question expires after twice the
// start-up time-out with the default button, YES, so that an unattended
// windowed run goes on as a batch run.
int askGoOn(const std::string& title, const std::string& text) {
    if (!windowOpen()) return 1;
    int answer = 1;
    busycur(0);
    // The negative cell puts the time limit on this question: msgtime 5 gives -10. It must go back
    // to 0 afterwards, or the limit would outlast the box.
    waittime.cell = -2 * waittime.msgtime;
    msgbox(title, static_cast<int>(title.size()), text, static_cast<int>(text.size()), 4, answer);
    waittime.cell = 0;
    busycur(1);
    return answer;
}

// The entries are matched to the struct's members by position, so their order must follow its
// declaration.
const ScreenServices kServices{live, messageBox, progress, finwait, askGoOn, xwin};

bool mouseUnread() { return xwevent.event.load() == 1; }

// Levels share one control table, each starting after the last control of the level below: with
// last[1] 12 and last[2] 15, level 2 searches 13 to 15. The first active control with the caption
// wins. On a miss x and y stay untouched, but level is still set.
bool controlCentre(const std::string& caption, int& x, int& y, int& level) {
    const int L = std::clamp(dlglev.level, 1, kMaxLevels);
    level = L;
    const int first = L > 1 ? dlglev.last[L - 1] + 1 : 1;
    for (int n = first; n <= std::min(dlglev.last[L], kMaxControls); ++n) {
        if (ctltab.caption[n] == caption && ctltab.active[n] != 0) {
            x = (ctltab.x1[n] + ctltab.x2[n]) / 2;
            y = (ctltab.y1[n] + ctltab.y2[n]) / 2;
            return true;
        }
    }
    return false;
}

void noHardCopy() {}
const HardCopyService kNoHardCopy{noHardCopy};
// Starts on the empty function, so Ctrl-P has something to call before a hard copy is installed.
platform::Seam<HardCopyService> g_hardCopy{kNoHardCopy};

const InputSink kSink{xwKeyDown, xwChar, xwButtonDown, xwButtonUp, xwMouseMove, mouseUnread, controlCentre};

}  // namespace

void installHardCopy(const HardCopyService* service) { g_hardCopy.install(service); }

// The seams are handed addresses, so all three tables have static storage. The lambda looks up
// g_hardCopy at each key press, which lets installHardCopy come after this call and still take
// effect.
void connectScreen() {
    installScreenServices(&kServices);
    installInputSink(&kSink);
    static const WaitServices kWait{helpvw, [] { g_hardCopy().hardCopy(); }};
    installWaitServices(&kWait);
}

}  // namespace zix::screen
