// The hard copy of the model window into a BMP file, and the numbered
// picture names it proposes.
#include <algorithm>
#include <array>
#include <filesystem>
#include <string>

#include "control/runctl.h"
#include "model/draw.h"
#include "model/store.h"
#include "platform/format.h"
#include "platform/units.h"
#include "screen/calls.h"
#include "screen/menutab.h"
#include "screen/palette.h"
#include "screen/pickers.h"
#include "screen/screen.h"
#include "screen/sessionkit.h"
#include "session/session.h"

namespace zix::session {

namespace {

// The file exists (asked of the file system: no unit of the run is
// touched, so a saved rest of the job on a scratch unit stays as it is).
bool fileExists(const std::string& name) {
    // The error code form does not throw; a failed query yields false, and the name then counts as
    // free.
    std::error_code ec;
    return std::filesystem::exists(name, ec);
}

// Blanks inside the name go too: "my view.bmp" becomes "myview.bmp".
std::string withoutBlanks(const std::string& s) {
    std::string out;
    for (char c : s)
        if (c != ' ') out += c;
    return out;
}

// Positions of the drawing colours that a white background changes.
constexpr int kLabels = 11, kCellEdges = 12, kHighlights = 13;
constexpr int kHintMenu = 41;

// Set once the entry test is passed and cleared by the destructor of Restore, so an early return
// frees it as well.
bool copying = false;  // a hard copy is running (Ctrl-P inside it does nothing)

}  // namespace

std::string freefn(const std::string& given) {
    const std::string name = platform::trimmedFileName(given);
    if (!fileExists(name)) return name;
    // The folder stays; the stem and the extension are those of the file's
    // own name.
    const std::size_t slash = name.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
    const std::string base = name.substr(folder.size());
    const std::size_t dot = base.find('.');
    const std::string ext = dot == std::string::npos ? std::string() : base.substr(dot + 1, 20);
    // At most six characters stay, and two digits bring the stem to eight: "plots/picture.bmp"
    // leads to "plots/pictur01.bmp". The first dot ends the stem, so "a.b.bmp" splits into "a" and
    // "b.bmp". Without a dot, npos exceeds 6 and the limit still holds.
    std::string stem = base.substr(0, std::min<std::size_t>(dot, 6));
    // The cut can leave blanks that would stand before the digits. A stem of blanks alone becomes
    // empty, as npos + 1 is 0.
    stem.erase(stem.find_last_not_of(' ') + 1);
    for (int i = 1; i <= 99; ++i) {
        const std::string candidate =
            folder + stem + static_cast<char>('0' + i / 10) + static_cast<char>('0' + i % 10) + "." + ext;
        if (!fileExists(candidate)) return candidate;
    }
    // Every number is taken: the plain name, which the overwrite question
    // guards.
    return name;
}

void hardcopy(int& answer) {
    // Stays 0 unless the overwrite question is put; then it holds the last reply.
    answer = 0;
    if (!screen::windowOpen() || screen::helpBusy() || copying) return;
    copying = true;
    const screen::MenuAct keptAct = screen::menuact;
    const int keptSwitch = screen::xhstate.sw;
    screen::MenuAct act = keptAct;
    act.help = 0;
    if (screen::menutab.current == kHintMenu) act.hint = 0;
    screen::setMenuActions(act);
    screen::setCrosshairSwitch(0);
    // The destructor runs on every return below, so a cancelled dialog restores the menu and
    // crosshair too. It starts from the menu actions of that moment, not from the kept copy, so
    // other actions changed meanwhile survive.
    struct Restore {
        screen::MenuAct act;
        int sw;
        ~Restore() {
            screen::MenuAct a = screen::menuact;
            a.help = act.help;
            if (screen::menutab.current == kHintMenu) a.hint = 1;
            screen::setMenuActions(a);
            screen::setCrosshairSwitch(sw);
            copying = false;
        }
    } restore{keptAct, keptSwitch};

    // The file name.
    std::string name;
    const double cw = screen::fontmet.charw;
    // The border of the next deeper level is used, held to the last level the tables have.
    const int b = screen::dlglev.border[std::min(screen::dlglev.level + 1, screen::kMaxLevels)];
    // Centres a field of 70 characters: with width 1000, border 4 and charw 8, fx1 is 500 - 4 - 8
    // - 280 = 208 and fx2 is 768.
    const int fx1 = static_cast<int>(screen::grfgeom.width / 2 - b - cw - 35 * cw);
    const int fx2 = static_cast<int>(fx1 + 70 * cw);
    std::string proposed = freefn(control::fnames.bmp);
    for (;;) {
        std::array<std::string, 1> values{proposed};
        const std::array<int, 1> widths{70}, kinds{2};
        const std::array<std::string, 1> labels{""};
        int result = 0;
        screen::formdlg(fx1, 200, fx2, "Information needed ", 19, "Enter File Name to save image", 29, 0, 1, 1,
                        widths, labels, 0, values, 90, kinds, 2, result);
        if (result != 1) return;
        name = withoutBlanks(values[0]);
        // If the question comes round again, it offers what was typed, blanks included.
        proposed = values[0];
        if (name.empty()) {
            screen::beep(100, 100);
            continue;
        }
        // A free name needs no question. Reply 1 accepts the overwrite, 2 asks for another name,
        // and any other reply leaves without writing a file.
        if (!fileExists(name)) break;
        int lines = 0, style = 3, reply = 0;
        const std::string text = "File " + name + " exists: overwrite ?";
        screen::msgboxat(140, 110, 460, lines, "W A R N I N G  . . .", 20, text, static_cast<int>(text.size()), style,
                         reply);
        answer = reply;
        if (reply == 1) break;
        if (reply == 2) continue;
        return;
    }

    // The background.
    const std::array<std::string, 2> captions{"White background", "Black background"};
    int chosen = 1, result = 0;
    screen::choice(200, 200, captions, 16, 2, chosen, result);
    if (result != 3) return;

    const int L = std::clamp(screen::dlglev.level, 1, screen::kMaxLevels);
    const int x1 = screen::dlglev.ix1[L], y1 = screen::dlglev.iy1[L];
    const int x2 = screen::dlglev.ix2[L], y2 = screen::dlglev.iy2[L];
    const int keptKind = screen::dlglev.curkind;
    // Saves the whole window before colours or pixels change; the call with 2 at the end is its
    // counterpart, so no return may come between them.
    screen::scrsave(0, 0, screen::grfgeom.width, screen::grfgeom.height, 1);
    // The role colour changed below belongs to kind 1, and role() looks colours up by the current
    // kind.
    screen::setWindowKind(1);
    screen::setHardCopyDrawing(true);
    const int keptBack = screen::colrole.c[1][screen::kBodyBack];
    const std::array<int, 3> keptDraw{screen::palette.drawuse[kLabels], screen::palette.drawuse[kCellEdges],
                                      screen::palette.drawuse[kHighlights]};
    const int p = std::clamp(screen::palette.cur, 1, 4);
    // Columns 1 and 2 belong to palette colours 0 and 1, the two redefined below.
    const int keptDisp0 = screen::palette.disp[p][1], keptDisp1 = screen::palette.disp[p][2];
    if (chosen == 1) {
        // Colour 1 becomes white and serves as background, colour 0 becomes black for labels and
        // cell edges. The redraw comes last so that it uses all of these.
        screen::setRoleColour(1, screen::kBodyBack, 1);
        screen::setDrawingColour(kLabels, 0);
        screen::setDrawingColour(kCellEdges, 0);
        screen::palone(1, screen::rgbpak(63, 63, 63));
        screen::palone(0, screen::rgbpak(0, 0, 0));
        model::redraw();
    }
    screen::savbmp(name, static_cast<int>(name.size()), x1, y1, x2, y2);
    int px = 0, py = 0, k = 0;
    // The picture stays on view until the wait ends; the values it returns are not used.
    screen::evwait(px, py, k);
    screen::setHardCopyDrawing(false);
    screen::setRoleColour(1, screen::kBodyBack, keptBack);
    screen::palone(0, keptDisp0);
    screen::palone(1, keptDisp1);
    screen::setDrawingColour(kLabels, keptDraw[0]);
    screen::setDrawingColour(kCellEdges, keptDraw[1]);
    screen::setDrawingColour(kHighlights, keptDraw[2]);
    screen::setWindowKind(keptKind);
    // Comes after the colours are put back, so the saved picture returns under its own palette.
    screen::scrsave(0, 0, 0, 0, 2);
}

}  // namespace zix::session
