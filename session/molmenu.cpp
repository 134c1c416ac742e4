// The model session: the main button menu beside the model, the event
// loop, the window-frame states, and the items whose whole work lives here
// (Exit, Restart, Help, Hard Copy, Save, Restore).
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "control/dirline.h"
#include "control/msgout.h"
#include "control/runctl.h"
#include "lists/peak_list.h"
#include "lists/strfile.h"
#include "lists/workstore.h"
#include "model/draw.h"
#include "model/load.h"
#include "model/session_words.h"
#include "model/store.h"
#include "model/transforms.h"
#include "model/window.h"
#include "model/writeback.h"
#include "platform/text.h"
#include "refine/update_model.h"
#include "screen/dlglevel.h"
#include "screen/helpvw.h"
#include "screen/menus.h"
#include "screen/menutab.h"
#include "screen/screen.h"
#include "screen/sessionkit.h"
#include "session/listsel.h"
#include "session/session.h"
#include "session/valbar.h"

namespace zix::session {

namespace {

constexpr int kMainMenu = 1;
constexpr int kRestartMenu = 90;
constexpr double kLargeB = 9999.9;  // the large-B threshold until a refinement sets another
constexpr double kHiddenPeak = -100.0;

// The words of one session (they live for one call of molmenu).
struct Session {
    Options molopt{};
    int rotationStep = 5;
    double shiftStep = 10.0;
    int base = 0;          // frame controls before the menu buttons
    int chosen = 0;        // item of the current menu last clicked
    int axis = 1;          // rotation axis choice
    int firstbar = 1;
    int vecdef = 0;
    int hint = 0;          // angle of the last rotation step, for redraw
    int moved = 0, dx = 0, dy = 0;
    int menuX = 0, menuY = 0;  // top left of the menu column
};

// What an item of the main menu does: true when the session ends (mode
// set), false when the loop goes on.
using Action = bool (*)(Session&, model::Mat3&, int&);

// Redraw of the model with the fit mode of the view (refit) or without.
void redrawModel(Session& s, bool refit) {
    int flag = s.hint;
    model::redraw(refit ? model::molview.fitmode : 0, flag);
    s.hint = flag;
}

// Puts what the session stored on disk at once: "%menu" keeps its writes
// back until it ends, and an accepted edit must survive a later failure.
void commitStores() { lists::commitWritesSoFar(); }

// Runs model-update lines on lists 5 and 12, then commits them.
void update(const std::vector<std::string>& lines) {
    int status = 0;
    refine::upddir(lines, status);
    commitStores();
}

bool listStored(int t) {
    int times = 0, first = 0, last = 0, hdr = 0, len = 0;
    lists::dirget(t, times, first, last, hdr, len);
    return first > 0;
}

// The peaks of the peak table count as deleted in the model: they are
// not written back.
void hidePeaks() {
    const auto& m = model::molat;
    for (int i = 1; i <= std::min(m.natoms, model::kMaxEntries); ++i) {
        const int src = m.srcatom[static_cast<std::size_t>(i)] > 0 ? m.srcatom[static_cast<std::size_t>(i)] : i;
        if (src < 1 || src > lists::pktab.npk) continue;
        if (std::abs(lists::pktab.code[static_cast<std::size_t>(src)]) / 100 == 0) model::setDisplayRadius(i, kHiddenPeak);
    }
}

// Exit and Save: the model's edits written back into list 5 (made from
// the atom table when there is none), then committed.
void storeModel() {
    model::molput(0);
    commitStores();
}

void mainTitle(std::string& title) {
    std::string jt = control::padded(control::runctl.title, 80);
    int n = 0;
    control::lnorm(jt, 80, n);
    title = "  ZIX97: " + platform::trimmed(jt.substr(0, 72));
}

// The main menu as a column of buttons at the left of level 1.
void listMainMenu(Session& s) {
    const auto& d = screen::dlglev;
    const int b = d.noborder[1] ? 0 : d.border[1];
    s.menuX = d.x1[1] + b;
    s.menuY = d.y1[1] + b + d.titleh[1] + 1;
    screen::setCurrentMenu(kMainMenu);
    int n = s.base;
    screen::menulist(s.menuX, s.menuY, n);
}

// The frame of the main window with its title-bar buttons, and the menu.
void rebuildFrame(Session& s, int noborder) {
    screen::selectMainLevel(noborder);
    std::string title;
    mainTitle(title);
    int n = 0;
    screen::dlgframe(0, 0, screen::grfgeom.width, screen::grfgeom.height, title, static_cast<int>(title.size()), 111, n);
    s.base = 4;
    listMainMenu(s);
}

void dimMenu(const Session& s, int mode) { screen::menucol(mode, s.menuX, s.menuY); }

void beepInMenu(const Session& s) {
    dimMenu(s, 0);
    screen::beep(100, 100);
    dimMenu(s, 1);
}

// The atoms whose B exceeds the threshold after a refinement queued from
// the session, offered for deletion.
void largeBCleanUp(Session& s) {
    bool any = false;
    for (int i = 1; i <= model::molat.natoms; ++i)
        if (model::molat.disprad[static_cast<std::size_t>(i)] > 0.0 && model::molther.bval[static_cast<std::size_t>(i)] > kLargeB)
            any = true;
    if (!any) return;
    control::stprog("The listed atoms have too large thermal factors", 47, 0, -1);
    ListRequest q;
    const int L = std::clamp(screen::dlglev.level, 1, screen::kMaxLevels);
    const int b = screen::dlglev.border[L], T = screen::dlglev.titleh[L], Lh = screen::ctltab.lineh;
    q.x1 = 141;
    q.y1 = 60;
    q.buttonWidth = 70;
    if (screen::windowOpen()) {
        int x[1] = {0}, y[1] = {0}, op = 30;
        screen::xwin(x, y, 22, op, "Mg555    B=55555.555  ", 22, 0, 0);
        q.itemWidth = static_cast<int>(1.1 * x[0]);
    }
    q.y2 = static_cast<int>(60 + 2 * b + T + Lh + 14 * screen::fontmet.charh);
    q.title = "Select atoms to delete";
    q.kind = kListLargeB;
    q.threshold = kLargeB;
    const ListChoice c = listsel(q);
    if (c.result >= 3) return;
    for (int a : c.chosen) {
        const double r = model::molat.disprad[static_cast<std::size_t>(a)];
        if (r > 0.0) model::setDisplayRadius(a, -(r + 10.0));
    }
    model::markModelChanged();
    redrawModel(s, true);
}

bool exitAction(Session& s, model::Mat3&, int& mode) {
    int answer = -12;
    while (answer == -12) {
        screen::msgbox("Message Window: EXIT ...", 24, "Do you really want stop the program?", 36, 4, answer);
    }
    control::setRestartWord(0);
    if (answer != 1) return false;
    hidePeaks();
    storeModel();
    screen::busycur(1);
    mode = 0;
    (void)s;
    return true;
}

bool saveAction(Session& s, model::Mat3&, int&) {
    int answer = 0;
    screen::msgbox("I N F O R M A T I O N", 21, "Present data saved in direct access file", 40, 0, answer);
    hidePeaks();
    storeModel();
    std::vector<std::string> lines{"save  5 "};
    // The conditions are saved with the atoms whenever there are any.
    if (listStored(12)) lines.push_back("save 12 ");
    lines.push_back("end     ");
    update(lines);
    model::setFitMode(1);
    screen::setWindowKind(1);
    redrawModel(s, true);
    return false;
}

bool restoreAction(Session& s, model::Mat3&, int&) {
    std::vector<std::string> lines;
    if (listStored(35)) lines.push_back("rest  5 ");
    if (listStored(36)) lines.push_back("rest 12 ");
    if (!lines.empty()) {
        lines.push_back("end     ");
        update(lines);
    }
    model::molload(1);
    model::viewset();
    model::bondcon(1);
    model::setFitMode(1);
    screen::setWindowKind(1);
    redrawModel(s, true);
    return false;
}

bool restartAction(Session&, model::Mat3&, int& mode) {
    model::setFrameOption(0);
    model::setLabelsOption(0);
    model::markModelChanged();
    const int kept = screen::menutab.current;
    screen::setCurrentMenu(kRestartMenu);
    int m = 4;
    ManRestart(m);
    screen::setCurrentMenu(kept);
    if (m != 0) return false;
    screen::busycur(1);
    mode = 0;
    return true;
}

bool helpAction(Session& s, model::Mat3&, int&) {
    screen::setHelpBusy(true);
    s.chosen = 0;
    screen::helpvw();
    screen::setHelpBusy(false);
    redrawModel(s, false);
    return false;
}

bool hardCopyAction(Session&, model::Mat3&, int&) {
    int answer = 0;
    hardcopy(answer);
    return false;
}

// The items of the main menu in order; an item whose action is not on the
// menu yet beeps.
struct MenuAction {
    const char* caption;
    Action run;
};
const std::array<MenuAction, 18> kMainActions{{
    {"Exit", exitAction},
    {"Settings", nullptr},
    {"PlotStyle", nullptr},
    {"Options", nullptr},
    {"Rotate", nullptr},
    {"Translate", nullptr},
    {"Select", nullptr},
    {"ViewPlane", nullptr},
    {"Info", nullptr},
    {"Geometry", nullptr},
    {"Modify", nullptr},
    {"Restart", restartAction},
    {"Refine", nullptr},
    {"Help", helpAction},
    {"Hard Copy", hardCopyAction},
    {"Contour", nullptr},
    {"Save", saveAction},
    {"Restore", restoreAction},
}};

}  // namespace

void molmenu(model::Mat3& m, int& mode) {
    screen::setHardCopyDrawing(false);
    if (control::runctl.radiation != 0) model::setHydrogensOption(1);
    Session s;
    s.molopt = {model::molview.frameon, 0, model::molview.fitmode, 0, 0, model::plotopt.hydron,
                model::molview.perspd < 1000.0 ? 1 : 0};
    const bool drawOnly = model::molview.drawonly != 0;
    if (!drawOnly) {
        s.base = 0;
        listMainMenu(s);
    }
    redrawModel(s, true);
    if (mode == 4 && !drawOnly) largeBCleanUp(s);
    if (screen::stattext.mark == 1) control::stprog(screen::stattext.text, 80, 0, -1);
    if (drawOnly) return;
    screen::busycur(0);
    clearDragWords();
    s.moved = 0;
    for (;;) {
        s.chosen = 0;
        screen::enableDrag(1);
        int x = 0, y = 0, k = 0;
        screen::evwait(x, y, k);
        if (k == 0) {
            dragrot(x, y, s.moved, m, s.dx, s.dy);
            continue;
        }
        if (k > s.base) {
            s.chosen = k - s.base;
            dimMenu(s, 0);
            const bool known = s.chosen >= 1 && s.chosen <= static_cast<int>(kMainActions.size());
            const Action run = known ? kMainActions[static_cast<std::size_t>(s.chosen - 1)].run : nullptr;
            bool ends = false;
            if (run == nullptr) screen::beep(100, 100);
            else ends = run(s, m, mode);
            if (ends) return;
            dimMenu(s, 1);
            continue;
        }
        if (k == -1 || k == -9) continue;
        if (k == -8) {
            const int L = std::clamp(screen::dlglev.level, 1, screen::kMaxLevels);
            const std::string name = control::fnames.bmp;
            screen::savbmp(name, static_cast<int>(name.size()), screen::dlglev.ix1[L], screen::dlglev.iy1[L],
                           screen::dlglev.ix2[L], screen::dlglev.iy2[L]);
            beepInMenu(s);
            continue;
        }
        if (k == -12) {
            rebuildFrame(s, 0);
            model::molbox();
            redrawModel(s, true);
            continue;
        }
        if (k == 4) {
            const int state = screen::dlglev.noborder[1] + 1;
            if (state == 1) {
                rebuildFrame(s, 1);
            } else {
                screen::selectMainLevel(state);
                screen::mainLevelFillsWindow();
                s.base = 0;
                screen::endControls(0, 0);
            }
            model::molbox();
            redrawModel(s, true);
            beepInMenu(s);
            continue;
        }
        if (k == 3 || k == -27) {
            const int L = std::clamp(screen::dlglev.level, 1, screen::kMaxLevels);
            if (screen::dlglev.noborder[L] > 0) {
                rebuildFrame(s, screen::dlglev.noborder[L] - 1);
                model::molbox();
                redrawModel(s, true);
            }
            beepInMenu(s);
            continue;
        }
        beepInMenu(s);
    }
}

void connectSession() {
    static const model::SessionServices kSession{&molmenu};
    model::installSessionServices(&kSession);
    static const screen::HardCopyService kHardCopy{[] {
        int answer = 0;
        hardcopy(answer);
    }};
    screen::installHardCopy(&kHardCopy);
}

}  // namespace zix::session
