// The graphics window's life: opening and laying out the window, the title
// and job plan box, the status line, the cursor, the display palette.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "control/dirline.h"
#include "control/runctl.h"
#include "platform/text.h"
#include "platform/units.h"
#include "screen/menutab.h"
#include "screen/palette.h"
#include "screen/runlinks.h"
#include "screen/screen.h"
#include "screen/xwstate.h"

using zix::control::cfgnam;
using zix::control::fnames;
using zix::control::jobq;
using zix::control::keyword;
using zix::control::kUnitAux;
using zix::control::lentrim;
using zix::control::lnorm;
using zix::control::padded;
using zix::control::runctl;
using zix::control::setConfigPath;
using zix::control::setPlanCaption;
using zix::control::timestr;
using zix::platform::closeUnit;
using zix::platform::makeWindowDisplay;
using zix::platform::opnseq;
using zix::platform::rdline;
using zix::platform::trimmedFileName;
using zix::platform::trimmedLength;

namespace zix::screen {

namespace {


// Passes the text's own size as its length; the separate `count` is the number of points or
// characters, depending on the op.
void call(int* x, int* y, int count, int op, std::string_view text, int c1, int c2) {
    xwin(x, y, count, op, text, static_cast<int>(text.size()), c1, c2);
}

// Reads the two font lines (lines 5 and 6) of the configuration file.
void readFontLines() {
    std::string path = configFilePath();
    setConfigPath(path);
    int ios = 0;
    // If the file cannot be opened, the font settings stay as they are.
    if (opnseq(kUnitAux, path, 80, 0, 2, 1, ios) != 0) return;
    std::string line;
    bool ok = true;
    for (int i = 0; i < 4 && ok; ++i) ok = rdline(kUnitAux, line) == 0;
    int h1 = 0, w1 = 0, h2 = 0, w2 = 0;
    std::string f1, f2;
    auto parse = [](const std::string& l, int& h, int& w, std::string& face) {
        // "(2i3,a)": height in columns 1-3, width in 4-6, face from column 7
        std::string p = padded(l, 80);
        try {
            std::string hs = p.substr(0, 3), ws = p.substr(3, 3);
            h = trimmedLength(hs) ? std::stoi(hs) : 0;
            w = trimmedLength(ws) ? std::stoi(ws) : 0;
        } catch (...) {
            return false;
        }
        face = p.substr(6, 32);
        face.resize(static_cast<size_t>(trimmedLength(face)));
        return true;
    };
    // Both lines must be read and parsed before anything is stored, so a bad second line leaves
    // the main font unchanged as well.
    if (ok && rdline(kUnitAux, line) == 0 && parse(line, h1, w1, f1) && rdline(kUnitAux, line) == 0 &&
        parse(line, h2, w2, f2)) {
        xwstate.mainh = h1;
        xwstate.mainw = w1;
        // A lone "*" stands for no face name.
        xwstate.mainface = f1 == "*" ? "" : f1;
        xwstate.sech = h2;
        xwstate.secw = w2;
        xwstate.secface = f2 == "*" ? "" : f2;
    }
    closeUnit(kUnitAux);
}

}  // namespace

std::string configFilePath() {
    // The start-up has chosen where Korvane.cfg is kept (cfgnam.cfgfile).
    return cfgnam.cfgfile.empty() ? supportDir() + "Korvane.cfg" : cfgnam.cfgfile;
}

// Red sits in the low byte, green in the next and blue in the third: (63, 0, 63) packs to 4128831.
// Components run from 0 to 63.
int rgbpak(int r, int g, int b) { return b * 65536 + g * 256 + r; }

void rgbunp(int colour, int& r, int& g, int& b) {
    // The mask keeps six bits of each component and drops anything higher.
    r = colour & 63;
    g = (colour / 256) & 63;
    b = (colour / 65536) & 63;
}

// Expands the 16 base colours into the full palette: entries 16-95 are darker shades, 96-207
// lighter tints, 208-223 white, and 224-255 stay as given. The result goes to palette.load and to
// the canvas.
void palbld(const int* load) {
    // Works on a copy because grfopen passes palette.load itself, which is also the destination.
    int l[256];
    std::copy(load, load + 256, l);
    for (int base = 1; base <= 16; ++base) {
        int r, g, b;
        rgbunp(l[base - 1], r, g, b);
        float factor = 0.3f;
        for (int s = 1; s <= 5; ++s) {
            // Closes a fifth of the gap to 1 each time: 0.44, 0.552, up to about 0.77, so the
            // first shade is the darkest.
            factor = factor + (1.0f - factor) / 5.0f;
            l[base + 16 * s - 1] = rgbpak(static_cast<int>(r * factor), static_cast<int>(g * factor),
                                          static_cast<int>(b * factor));
        }
        float t = 0.0f;
        for (int s = 0; s < 7; ++s) {
            t += 0.1f;
            // Moves a component towards 63 by the fraction t: at about 0.1 a 0 becomes 6, while 63
            // stays 63.
            auto tint = [t](int c) { return static_cast<int>(c + (63 - c) * t); };
            l[base + 96 + 16 * s - 1] = rgbpak(tint(r), tint(g), tint(b));
        }
        l[base + 208 - 1] = rgbpak(63, 63, 63);
    }
    std::copy(l, l + 256, palette.load);
    // The lock covers both the palette change and the notice to the display, so the entries are
    // not seen half replaced by others who take it.
    std::lock_guard<std::mutex> g(xwstate.lock);
    for (int i = 0; i < 256; ++i) xwstate.canvas.palette[static_cast<size_t>(i)] = static_cast<uint32_t>(l[i]);
    if (xwstate.display) xwstate.display->changed();
}

// Changes one canvas entry only. palette.load is not touched, so a later palbld overwrites the
// change; an index outside 0-255 is ignored.
void palone(int index, int colour) {
    if (index < 0 || index > 255) return;
    std::lock_guard<std::mutex> g(xwstate.lock);
    xwstate.canvas.palette[static_cast<size_t>(index)] = static_cast<uint32_t>(colour);
    if (xwstate.display) xwstate.display->changed();
}

// Opens the window, or lays it out again if it is open. Fonts and palette come first and only on a
// first opening; then the xwin reply supplies the sizes from which levels, plan box and status
// line are computed. wmode may drop to 0 on the way, which ends the opening.
void grfopen() {
    if (grfgeom.wmode == 0) return;
    connectScreen();
    // The display is tried once per run; after a failure the run goes on without one.
    if (!xwstate.display && !xwstate.displayTried) {
        xwstate.displayTried = true;
        xwstate.display = makeWindowDisplay();
    }
    if (!xwstate.display) {
        grfgeom.wmode = 0;  // no display: a batch run
        return;
    }
    bool first = grfgeom.open == 0;
    int x[kMaxPoints] = {}, y[kMaxPoints] = {};
    if (first) {
        if (runctl.platform == 1) readFontLines();
        call(x, y, 0, -1, "", 0, 0);
        int st = 0;
        palread(st);
        if (grfgeom.wmode == 0) return;  // palette file missing: no window
        // The display palette counts from 1, the load table from 0. The entries from 16 on stay 0
        // until palbld fills them.
        for (int i = 0; i < 256; ++i) palette.load[i] = i < 16 ? palette.disp[palette.cur][i + 1] : 0;
        applyPaletteRoles();
    }
    // Button menu 1, level 1 of kind 1.
    dlglev.curkind = 1;
    dlglev.level = 1;
    dlglev.kind[1] = 1;
    dlglev.noborder[1] = 0;
    dlglev.foot = 26;
    std::string title = "  ZIX97: ";
    std::string jt = padded(runctl.title, 80);
    int n = 0;
    lnorm(jt, 80, n);
    title = (title + jt).substr(0, 80);
    // The arrays carry the request in and the reply out, so everything needed must be copied from
    // them before they are used again.
    x[0] = grfgeom.width;  // the size asked for travels in grfgeom
    y[1] = cfgnam.bstore;
    call(x, y, lentrim(title, 80), 1, title, 0, 0);
    if (grfgeom.wmode == 0) return;  // the display gave no window
    grfgeom.width = x[0];
    grfgeom.height = y[0];
    fontmet.charw = x[1];
    fontmet.charh = y[1];
    fontmet.ascent = x[2];
    fontmet.descent = y[2];
    grfgeom.scrw = x[4];
    grfgeom.scrh = y[4];
    int bstore = x[3];
    for (int l = 1; l <= kMaxLevels; ++l) {
        dlglev.titleh[l] = l == 1 ? 0 : 20;
        dlglev.border[l] = l == 1 ? 0 : 5;
    }
    ctltab.lineh = 20;
    dlglev.side = 88;
    dlglev.foot = 26;
    // With line height 20 and foot 26 the limit is 9 * 48 + 26 = 458 pixels; a lower window gets
    // tighter lines.
    if (grfgeom.height < 9 * (2 * ctltab.lineh + 8) + dlglev.foot + dlglev.titleh[1] + dlglev.border[1]) {
        ctltab.lineh -= 2;
        dlglev.foot -= 2;
        dlglev.titleh[1] -= 2;
    }
    if (first) palbld(palette.load);
    grfgeom.open = 1;
    resetEventState();
    screen::setCurrentMenu(1);
    xhstate.px = static_cast<int>(grfgeom.porgx / 2 + grfgeom.width / 2);
    xhstate.py = static_cast<int>(grfgeom.porgy / 2 + grfgeom.height / 2);
    int W = grfgeom.width, H = grfgeom.height, F = dlglev.foot;
    planbox.top = 90;
    planbox.bottom = H - F - 90;
    planbox.linestep = static_cast<int>(1.4 * fontmet.charh);
    grfgeom.linestep = planbox.linestep;
    planbox.cx = W / 2;
    planbox.nsteps = 10;
    // Ten steps to each side make the full box. With W = 1000 and F = 26 a step is 46, so the box
    // is 920 wide and starts at x = 40.
    planbox.stepx = (W - 3 * F) / 20;
    // Works out to the middle between 90 and the bottom limit: with a bottom of 684 and a line
    // step of 18 it is 387.
    planbox.cy = (2 * planbox.linestep - 90 + planbox.bottom) / 2 - planbox.linestep + 90;
    planbox.stepy = (planbox.linestep + planbox.bottom - 90) / 20;
    setclip(0, 0, W, H);
    dlglev.x1[1] = 0;
    dlglev.y1[1] = 0;
    dlglev.x2[1] = W;
    dlglev.y2[1] = H;
    // The inner area of level 1 leaves out the strip at the left and the status line at the foot.
    dlglev.ix1[1] = dlglev.side;
    dlglev.iy1[1] = 0;
    dlglev.ix2[1] = W;
    dlglev.iy2[1] = H - F;
    sunkbox(0, H - F, W, H, 0);
    sunkbox(2, H - F + 2, W - 2, H - 2, 1);
    grfgeom.statw = (dlglev.x2[1] - dlglev.x1[1]) - 2 * dlglev.border[1] - 4;
    // Any reply other than 2 brings up the note. The wait cell is set for this one box and cleared
    // afterwards, so later waits do not inherit it.
    if (bstore != 2) {
        int style = 0, ans = 0;
        waittime.cell = -waittime.msgtime;
        msgboxnote("Backing Store not active !!!", 80,
                   "Some graphics will be slower. Use Cntrl-L to refresh Zix Window", 80, style, ans);
        waittime.cell = 0;
    }
    busycur(1);
}

void grftitle() {
    if (!windowOpen()) return;
    int H = grfgeom.height, F = dlglev.foot;
    // Set afresh because the top is moved down by half a line further on; otherwise it would creep
    // with each redraw.
    planbox.top = 90;
    planbox.bottom = H - F - 90;
    planbox.linestep = static_cast<int>(1.4 * fontmet.charh);
    std::string jt = padded(runctl.title, 80);
    int n = 0;
    lnorm(jt, 80, n);
    std::string title = "  ZIX97: " + jt.substr(0, 72);
    int x[kMaxPoints] = {}, y[kMaxPoints] = {};
    call(x, y, lentrim(title, static_cast<int>(title.size())), 81, title, 0, 0);
    std::string bin = trimmedFileName(fnames.bin);
    std::string t(12, ' ');
    int tl = 0;
    timestr(t, 12, tl);
    // The structure name: the structure file's last path component without
    // its extension (directories may contain dots of their own).
    std::string sname = bin.substr(bin.find_last_of('/') == std::string::npos ? 0 : bin.find_last_of('/') + 1);
    if (auto dot = sname.rfind('.'); dot != std::string::npos) sname.resize(dot);
    std::string run = " ZIX97 runs on: " + sname + " " + t;
    setPlanCaption(run);
    int cx = planbox.cx, cy = planbox.cy;
    // Draws the box ten times, growing from the centre, and flushes after each step so that the
    // growth can be seen.
    for (int i = 1; i <= planbox.nsteps; ++i) {
        int dx = i * planbox.stepx, dy = i * planbox.stepy;
        int xs[5] = {cx - dx, cx + dx, cx + dx, cx - dx, cx - dx};
        int ys[5] = {cy - dy, cy - dy, cy + dy, cy + dy, cy - dy};
        call(xs, ys, 5, 14, "", 0, 0);
        call(xs, ys, 5, 13, "", 10, 0);
        gflush();
    }
    int N = planbox.nsteps;
    int left = cx - N * planbox.stepx, top = cy - N * planbox.stepy;
    planbox.textx = static_cast<int>(1.5 * left);
    int firsty = top + planbox.linestep;
    x[0] = static_cast<int>(grfgeom.porgx / 2);
    y[0] = firsty;
    int rl = lentrim(run, static_cast<int>(run.size()));
    call(x, y, rl, 9, run, 14, 0);
    planbox.top += planbox.linestep / 2;
    // Command list: the last commands that fit above the bottom limit.
    int first = 1;
    int yy = firsty;
    // Counts back from the newest command until a line would pass the limit. With the caption at
    // 100, a step of 18 and a limit of 282, ten lines fit (the last at 280) and older commands are
    // left out. If all fit, `first` stays 1.
    for (int i = jobq.ncmd; i >= 1; --i) {
        yy += planbox.linestep;
        if (yy > planbox.bottom - planbox.linestep) {
            first = i + 1;
            break;
        }
    }
    yy = firsty;
    for (int i = first; i <= jobq.ncmd; ++i) {
        yy += planbox.linestep;
        std::string key = keyword(jobq.code[i]);
        x[0] = planbox.textx;
        y[0] = yy;
        call(x, y, 14, 9, padded(key, 14), 14, 0);
    }
    planbox.liney = firsty;
    int xs[5] = {cx - N * planbox.stepx, cx + N * planbox.stepx, cx + N * planbox.stepx,
                 cx - N * planbox.stepx, cx - N * planbox.stepx};
    int ys[5] = {top, top, cy + N * planbox.stepy, cy + N * planbox.stepy, top};
    // Repeats the outline of the last growth step after the text, so that the text cannot leave
    // gaps in it.
    call(xs, ys, 5, 13, "", 10, 0);
    gflush();
}

void grfclose() {
    setcolor(1);
    // With `open` at 0 the next grfopen counts as a first opening and reads fonts and palette
    // again.
    grfgeom.open = 0;
    int x[2] = {}, y[2] = {};
    call(x, y, 0, 0, "", 0, 0);
}

void busycur(int b) {
    if (!windowOpen() || grfgeom.busy == b) return;
    // The clip is widened to the whole window for the cursor request, so the caller's clip is
    // saved here and put back afterwards.
    int keep[4] = {grfgeom.clip[0], grfgeom.clip[1], grfgeom.clip[2], grfgeom.clip[3]};
    setclip(0, 0, grfgeom.width, grfgeom.height);
    int x[2] = {}, y[2] = {};
    call(x, y, b == 1 ? 1 : 0, 80, "", 0, 0);
    setclip(keep[0], keep[1], keep[2], keep[3]);
    grfgeom.busy = b;
    gflush();
}

void statline() {
    if (!windowOpen()) return;
    int x[2] = {}, y[2] = {};
    // The length is held to 80, the size the text is padded to, so it cannot run past the string.
    int n = std::clamp(stattext.len, 0, 80);
    call(x, y, n, 15, padded(stattext.text, 80), colrole.c[1][kButtonFore], colrole.c[1][kNormal]);
    stattext.mark = 0;
}

void clrwin() {
    if (!windowOpen()) return;
    // While the model is up or a hard copy is drawn, only the inner area of level 1 is filled with
    // the background; otherwise xwin op 6 does the clearing.
    if (grfgeom.modelup || hardCopyDrawing()) {
        int L = 1;
        fillrect(dlglev.ix1[L], dlglev.iy1[L], dlglev.ix2[L], dlglev.iy2[L],
                 colrole.c[std::clamp(dlglev.curkind, 1, 4)][kBodyBack],
                 colrole.c[std::clamp(dlglev.curkind, 1, 4)][kBodyBack]);
    } else {
        int x[2] = {}, y[2] = {};
        call(x, y, 1, 6, "", 0, 0);
    }
}

void gflush() {
    // Only tells the display that the canvas changed; without a display it does nothing.
    if (xwstate.display) xwstate.display->changed();
}

}  // namespace zix::screen
