#include "screen/startdlg.h"

#include <algorithm>
#include <string>
#include <vector>

#include "control/runctl.h"
#include "platform/text.h"
#include "screen/browser.h"
#include "screen/dialogkit.h"
#include "screen/dlglevel.h"
#include "screen/dlgparts.h"
#include "screen/fontdlg.h"
#include "screen/screen.h"
#include "screen/textfield.h"
#include "screen/xwstate.h"

using zix::control::runctl;

namespace zix::screen {

namespace {

constexpr int kEventEnter = -13;
constexpr int kEventEscape = -27;

}  // namespace

void edfield(const std::array<int, 4>& box, std::string& text, int textlen, int& answer) {
    answer = 2;
    if (!windowOpen()) return;
    std::string edit = text;
    edit.resize(static_cast<std::size_t>(std::max(textlen, 0)), ' ');
    int first = 1, active = 0;
    const int x = box[0] + 3, y = box[1] + 3, w = box[2] - box[0] - 6;
    lineed(x, y, w, edit, textlen, first, textlen, 0, x + textWidth(platform::trimmed(edit)) + 1,
                   active, 0);
    const int entry = runctl.dlgmode;
    control::setTextEntry(1);
    for (;;) {
        int ex = 0, ey = 0, k = 0;
        evwait(ex, ey, k);
        if (k == -1) continue;
        if (k == kEventEnter) {
            if (platform::trimmed(edit).empty()) {
                beep(100, 100);
                continue;
            }
            answer = 1;
            break;
        }
        if (k == kEventEscape) {
            answer = 2;
            break;
        }
        if (k == 0) {
            beep(100, 100);
            continue;
        }
        if (k < 0 && k > -1012) lineed(x, y, w, edit, textlen, first, textlen, k, 0, active, 0);
    }
    linefield.active = 0;
    control::setTextEntry(entry);
    text = edit;
}

void cmdpick(const std::array<int, 4>& box, const std::vector<std::string>& keywords, int keylen, int count,
             std::vector<int>& ticks, int& answer) {
    answer = 2;
    if (!windowOpen()) return;
    count = std::min({count, 10, static_cast<int>(keywords.size()), static_cast<int>(ticks.size())});
    std::vector<int> work(ticks.begin(), ticks.end());
    runScreen([&] {
        DialogLevel level(box[0], box[1], box[2], box[3]);
        const int L = level.level();
        int n = 0;
        dlgframe(box[0], box[1], box[2], box[3], "Define commands..", 17, 0, n);
        const int b = dlglev.border[L], T = dlglev.titleh[L], lh = ctltab.lineh;
        const int first = n - levelBase(L);
        const int bx = box[2] - b - 2 * lh;
        std::vector<int> by(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            const std::string k = keywords[static_cast<std::size_t>(i)].substr(0, static_cast<std::size_t>(keylen));
            by[static_cast<std::size_t>(i)] = box[1] + b + T + lh / 2 + i * (lh + 4);
            chkbox(bx, by[static_cast<std::size_t>(i)], k, static_cast<int>(k.size()),
                           static_cast<int>(k.size()), work[static_cast<std::size_t>(i)], n);
        }
        buttonRow({"   OK", "Cancel"}, 1, n);
        const int ok = n - 1 - levelBase(L), cancel = n - levelBase(L);
        dlglev.last[L] = n;
        for (;;) {
            int x = 0, y = 0, k = 0;
            evwait(x, y, k);
            if (k == -1) continue;
            if (k == ok || k == kEventEnter) {
                answer = 1;
                break;
            }
            if (k == cancel || k == kEventEscape || k == -12) break;
            const int i = k - first - 1;
            if (i >= 0 && i < count) {
                auto& t = work[static_cast<std::size_t>(i)];
                t = t ? 0 : 1;
                chkmark(bx, by[static_cast<std::size_t>(i)], lh, t);
            }
        }
    });
    if (answer == 1) std::copy(work.begin(), work.end(), ticks.begin());
}

void questionField(const std::array<int, 4>& box, const std::string& label) {
    if (!windowOpen()) return;
    const int back = role(kBodyBack);
    fillrect(box[0], box[1] - 24, box[2], box[3], back, back);
    drawText(90, box[0], box[1] - 20, label, role(kBodyFore), 0);
    sunkbox(box[0], box[1], box[2], box[3], 1, 1);
}

void previewLines(const std::array<int, 4>& box, const std::vector<std::string>& lines) {
    if (!windowOpen() || box[2] <= box[0]) return;
    sunkbox(box[0], box[1], box[2], box[3], 1, 1);
    const int step = grfgeom.linestep;
    const int rows = std::max(1, (box[3] - box[1] - 6) / step);
    const int charw = std::max(1, textWidth("0"));
    const std::size_t width = static_cast<std::size_t>(std::max(1, (box[2] - box[0] - 8) / charw));
    const std::size_t first = lines.size() > static_cast<std::size_t>(rows) ? lines.size() - rows : 0;
    for (std::size_t i = first; i < lines.size(); ++i)
        drawText(90, box[0] + 4, box[1] + 3 + static_cast<int>(i - first) * step,
                 lines[i].substr(0, std::min(lines[i].size(), width)), 0, 0);
}

std::vector<std::string> fontLines() {
    return {fontLine(xwstate.mainh, xwstate.mainw, xwstate.mainface),
            fontLine(xwstate.sech, xwstate.secw, xwstate.secface)};
}

void browseInputFile(int& result) {
    const MenuAct keep = menuact;
    menuact.hint = 0;
    brwwords.mode = kBrowseInputFile;
    brwwords.edit = 1;
    brwwords.caller = 1;
    browser(result);
    menuact = keep;
}

double setPlotOriginX(double x) {
    const double old = grfgeom.porgx;
    grfgeom.porgx = x;
    return old;
}

}  // namespace zix::screen
