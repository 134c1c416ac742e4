// The drawing routine: every line, box, text, font change, saved picture,
// cursor change and window-size question of the program is one numbered
// operation of xwin.
//
//   op  what                               op  what
//   -1  screen size                        17  rectangle (outline c1, inside c2 >= 0)
//    0  close graphics (text mode)         18  delete files matching a bare name
//    1  open / re-open the window          19..28 image buffers 1..10 (count 1 saves)
//    2  line point 1 - point 2             29  open polyline
//    3  beep x(1) Hz, y(1) ms              30  x(1) := pixel width of the text
//  5,7  nothing                            31  status line on level 1's inner top
//    6  clear (count 1 viewport, else all) 32  select font by request text
//    8  clip rectangle                     33  metrics into the font cells
// 9,90  text (negative x: callout)         44  preset font (1 proportional, else fixed)
//10,11  circle outline / filled            80  cursor (1 wait, else arrow)
//   12  colour of the callout arrow        81  frame title
//13,14  polygon outline / filled
//   15  status line at the window foot
//   16  two-character items into chr2tab
#include "screen/xwin.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "control/blocks.h"
#include "control/runctl.h"
#include "platform/units.h"
#include "screen/fontdlg.h"
#include "screen/palette.h"
#include "screen/screen.h"
#include "screen/xwstate.h"

using zix::control::BlockOwner;
using zix::control::lentrim;
using zix::control::registerBlockReset;
using zix::control::runctl;
using zix::platform::Canvas;
using zix::platform::Display;
using zix::platform::FontMetrics;
using zix::platform::FontSystem;
using zix::platform::trimmedFileName;
using zix::platform::writeLine;

namespace zix::screen {

// xwin reads whichever arrays its caller passes; this pair is long enough for the largest polygon
// it accepts.
XwPts xwpts;
// xwin raises the flag and leaves it up, so one look after a series of figures tells whether one
// of them spilled.
Spill spill;
Chr2Tab chr2tab;
// openWindow hands the canvas and the lock in this object to the display, so the picture is shared
// from then on and drawing code must hold the lock while changing it.
XwState xwstate;

// The screen blocks start as clearWindowLayer leaves them: no window, no display.
[[maybe_unused]] const bool kResetRegistered = registerBlockReset(BlockOwner::screen, clearWindowLayer);

namespace {

// The window layer carries coordinates as 16-bit values; values beyond that
// range are held at its ends instead of wrapping around.
int clampToShort(long long v) { return static_cast<int>(std::clamp<long long>(v, -32768, 32767)); }


// count is the caller's length and may exceed the text, in which case the whole text is returned:
// 10 with "abc" gives "abc". Zero or a negative count gives an empty string.
std::string textOf(std::string_view text, int count) {
    if (count <= 0) return {};
    return std::string(text.substr(0, std::min<size_t>(static_cast<size_t>(count), text.size())));
}

// Largest picture an image buffer may hold (pixels); beyond it the memory
// "cannot be had".
constexpr long long kMaxImagePixels = 64LL << 20;

// Copies the font metrics of the current font into the shared cells.
void readMetrics() {
    FontMetrics m = xwstate.fonts.metrics();
    fontmet.ascent = m.ascent;
    fontmet.charh = m.height;
    fontmet.avgw = m.avgw;
    // A fixed width below 0.1 is taken as none, and the average width stands in, so charw can
    // serve as column width for both kinds of font.
    fontmet.charw = m.fixedw < 0.1 ? m.avgw : m.fixedw;
    fontmet.descent = m.height - m.ascent;
}

// Does nothing while no display exists, so callers need no test of their own.
void changed() {
    if (xwstate.display) xwstate.display->changed();
}

// A pattern is accepted for deletion only when it names files of the
// working directory by a bare name: no directory part, nothing hidden, and
// wildcards only in the name before a literal extension.
bool deletablePattern(const std::string& p) {
    if (p.empty() || p.size() > 255) return false;
    if (p.find('/') != std::string::npos || p.find('\\') != std::string::npos) return false;
    if (p[0] == '.' || p.find(':') != std::string::npos) return false;
    // fnmatch would read a bracket as the start of a character set and a backslash as an escape.
    // Refusing both leaves * and ? as the wildcards to judge below.
    if (p.find('[') != std::string::npos) return false;
    bool wild = p.find_first_of("*?") != std::string::npos;
    if (!wild) return true;
    // The last dot starts the extension, and at least one character must follow it. So "plot*.tmp"
    // passes, while "*", "plot*." and "plot.*" are refused. A name without wildcards was accepted
    // above, with or without an extension.
    size_t dot = p.rfind('.');
    if (dot == std::string::npos || dot + 1 >= p.size()) return false;
    return p.find_first_of("*?", dot) == std::string::npos;
}

// Names are gathered first and removed after the directory is closed, because it is unspecified
// what readdir returns for entries that come or go during the walk. A refused pattern or an
// unreadable directory ends the call silently.
void deleteFiles(const std::string& pattern) {
    if (!deletablePattern(pattern)) return;
    DIR* d = opendir(".");
    if (!d) return;
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n == "." || n == ".." || n[0] == '.') continue;
        if (fnmatch(pattern.c_str(), n.c_str(), FNM_PERIOD) == 0) names.push_back(n);
    }
    closedir(d);
    for (const auto& n : names) {
        struct stat st{};
        // lstat looks at the entry itself, so a symbolic link does not count as a regular file and
        // stays, as directories do. A failed removal is not reported.
        if (lstat(n.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(n.c_str());
    }
}

// Status line (ops 15 and 31).
void statusStrip(const std::string& text, int c1, int c2, bool foot) {
    Canvas& cv = xwstate.canvas;
    // Both forms span dlglev.foot - 4 pixels from y1 to y2. With y2[1] 600, border 4 and
    // dlglev.foot 24 the lower strip runs from 574 to 594; with the parameter foot set, the strip
    // ends 3 pixels above the inner top of level 1.
    int b = dlglev.noborder[1] ? 0 : dlglev.border[1];
    int x1 = dlglev.x1[1] + b + 2;
    int x2 = x1 + grfgeom.statw;
    int y1, y2;
    if (!foot) {
        y1 = dlglev.y2[1] - dlglev.foot - b + 2;
        y2 = dlglev.y2[1] - b - 2;
    } else {
        y1 = dlglev.iy1[1] - dlglev.foot + 1;
        y2 = dlglev.iy1[1] - 3;
    }
    cv.setColor(c2);
    cv.rect(x1, y1, x2, y2, true);
    cv.setColor(role(kShadow));
    cv.rect(x1, y1, x2, y2, false);
    // These two lines go over the shadow outline at the bottom and right, which gives the strip a
    // sunken look; drawn before the outline they would be covered.
    cv.setColor(role(kHighLight));
    cv.line(x1, y2, x2, y2);
    cv.line(x2, y1, x2, y2);
    // A text that is too wide loses characters from its front until it fits, so its end stays
    // readable. The 6 pixels are the margins, 3 on either side.
    std::string t = text;
    while (!t.empty() && xwstate.fonts.textWidth(t) > grfgeom.statw - 6) t.erase(0, 1);
    cv.setColor(c1);
    xwstate.fonts.draw(cv, x1 + 3, y1 + 4, t);
}

// Text at a point, with the callout form for a negative x (ops 9 and 90).
void textAt(int op, int x0, int y0, const std::string& text, int c1, int c2) {
    // xwin calls this with the lock held, and the mutex is not recursive, so it must not be taken
    // again here. An empty text returns before the callout background is wiped.
    if (text.empty()) return;
    Canvas& cv = xwstate.canvas;
    int W = static_cast<int>(grfgeom.porgx);
    int x = x0, y = y0;
    bool callout = x0 < 0;
    int b = dlglev.border[1];
    if (callout) {
        x = -x0;
        // The callout first wipes a column a quarter of porgx wide. With porgx 200 and x0 -150, x
        // is 150 and the column runs from 50 to 100.
        int bx1 = x - W / 2;
        int bx2 = x - W / 2 + W / 4;
        // Held right of the border so that the wipe leaves the frame intact.
        if (bx1 <= b) bx1 = b + 1;
        cv.setColor(role(kBodyBack));
        cv.rect(bx1, static_cast<int>(grfgeom.porgy), bx2, grfgeom.height - dlglev.foot - b - 1, true);
    }
    if (y > grfgeom.height) y = grfgeom.height - 7;
    if (op == 9) {
        // Op 9 shifts the text right by a quarter of porgx and paints its own ground, allowing 8
        // pixels a character instead of measuring the text.
        x += W / 4;
        cv.setColor(c2);
        cv.rect(x, y, x + 8 * static_cast<int>(text.size()), y + grfgeom.linestep - 5, true);
    }
    cv.setColor(c1);
    xwstate.fonts.draw(cv, x, y, text);
    if (callout) {
        // The corners of an arrow pointing right at the text: the shaft covers y + 5 to y + 11,
        // the head y to y + 16, and the tip lies 7 pixels left of x. x already holds the op 9
        // shift, so the arrow moves with the text.
        int ax[8] = {x - 30, x - 15, x - 15, x - 7, x - 15, x - 15, x - 30, x - 30};
        int ay[8] = {y + 5, y + 5, y, y + 8, y + 16, y + 11, y + 11, y + 5};
        cv.setColor(xwstate.arrowColour);
        cv.polygon(ax, ay, 8, true);
    }
}

// Opening the window (op 1).
void openWindow(int* x, int* y, const std::string& title) {
    // Taken before the results overwrite y[1]; it goes back to the caller in x[3]. Results reach
    // index 4, so both arrays need five elements.
    int entryY2 = y[1];
    xwstate.title = title;
    Display* d = xwstate.display.get();
    if (!d) return;
    // Configure the window, cutting it to the screen until it fits.
    for (int pass = 0; pass < 3; ++pass) {
        {
            // The inner block frees the lock before open, which is handed the same mutex.
            std::lock_guard<std::mutex> g(xwstate.lock);
            xwstate.canvas.resize(grfgeom.width, grfgeom.height);
        }
        if (!d->open(xwstate.canvas, xwstate.lock, grfgeom.width, grfgeom.height, title)) {
            // No window after all: the run goes on as a batch run, so that
            // nothing waits for a click that cannot come.
            std::lock_guard<std::mutex> g(xwstate.lock);
            // An empty canvas makes drawingReachesWindow false, so later drawing operations return
            // early. On this path x and y keep the caller's values.
            xwstate.canvas.resize(0, 0);
            grfgeom.wmode = 0;
            return;
        }
        bool cut = false;
        // The limits are those op -1 stored; zero or negative ones are ignored. A width of 1600
        // with scrw 1280 is cut to 1280, and the next pass sizes canvas and window again to match.
        if (grfgeom.scrw > 0 && grfgeom.width > grfgeom.scrw) {
            grfgeom.width = grfgeom.scrw;
            cut = true;
        }
        if (grfgeom.scrh > 0 && grfgeom.height > grfgeom.scrh) {
            grfgeom.height = grfgeom.scrh;
            cut = true;
        }
        if (!cut) break;
    }
    if (grfgeom.open == 0) {
        d->setTitle(title);
        xwstate.procInstalled = 1;
    }
    // Installed-font table.
    int n = xwstate.fonts.listFonts();
    // A negative count means failure. Zero does not: the face table then stays empty and the
    // indices below become 0.
    if (n < 0) {
        std::string path = trimmedFileName(runctl.home);
        if (!path.empty() && path.back() != '/') path += '/';
        path += "*.FON";
        d->close();
        std::printf("Error: cannot find font files:\n%s\n Check %%PATH command  \n", path.c_str());
        listingLine("Error: cannot find font files:");
        listingLine(path);
        listingLine(" Check %PATH command  ");
        listingLine("Program ends in error.");
        windowFatal("", "Program ends in error.");
    }
    xwstate.faces.clear();
    for (int i = 1; i <= n; ++i) {
        std::string f = xwstate.fonts.faceOf(i);
        // A face listed more than once is entered once. The limit keeps the first 200 different
        // faces in listing order, since sorting comes afterwards.
        if (std::find(xwstate.faces.begin(), xwstate.faces.end(), f) != xwstate.faces.end()) continue;
        if (xwstate.faces.size() >= 200) break;
        xwstate.faces.push_back(f);
    }
    std::sort(xwstate.faces.begin(), xwstate.faces.end());
    // Gives the position in the sorted table counted from 1, so it must run after the sort; 0
    // means the resolved face is not in the table.
    auto findFace = [](const std::string& face) {
        std::string want = FontSystem::resolveFace(face);
        for (size_t i = 0; i < xwstate.faces.size(); ++i)
            if (xwstate.faces[i] == want) return static_cast<int>(i) + 1;
        return 0;
    };
    int k = findFace(xwstate.mainface);
    // Without a usable main font both fonts fall back to height 15 and width 6, and the index is
    // looked up anew. It can still be 0 if the table lacks that face too.
    if (k == 0 || xwstate.mainh <= 0) {
        xwstate.fonts.select("t'Arial'h15w6be");
        xwstate.mainface = "Arial";
        xwstate.mainh = 15;
        xwstate.mainw = 6;
        xwstate.secface = "Courier";
        xwstate.sech = 15;
        xwstate.secw = 6;
        k = findFace(xwstate.mainface);
    }
    xwstate.faceUse = k;
    xwstate.faceDef = k;
    xwstate.defh = xwstate.mainh;
    xwstate.defw = xwstate.mainw;
    xwstate.fonts.select(screen::fontRequest(xwstate.mainface, static_cast<int>(xwstate.mainface.size()),
                                             xwstate.mainh, xwstate.mainw));
    // Must follow the select, because the character sizes returned in x and y below come from the
    // cells filled here.
    readMetrics();
    {
        std::lock_guard<std::mutex> g(xwstate.lock);
        xwstate.canvas.resetClip();
        xwstate.canvas.clear(0);
    }
    xwstate.cursor = 0;
    d->setCursor(0);
    changed();
    // Element 0 returns the window size, 1 the character width and height, 2 the ascent and
    // descent, 4 the usable screen. Fractions are cut off, so a width of 7.8 comes back as 7.
    x[0] = grfgeom.width;
    y[0] = grfgeom.height;
    x[1] = static_cast<int>(fontmet.charw);
    y[1] = static_cast<int>(fontmet.charh);
    x[2] = static_cast<int>(fontmet.ascent);
    y[2] = static_cast<int>(fontmet.charh - fontmet.ascent);
    x[3] = entryY2;
    x[4] = grfgeom.scrw;
    y[4] = grfgeom.scrh;
}

// Image buffers (ops 19..28).
void imageOp(int op, int count, int px1, int py1, int px2, int py2) {
    // Op 19 maps to buffer 1 and op 28 to buffer 10; element 0 of the array stays unused.
    int nbuf = op - 18;
    auto& slot = xwstate.image[nbuf];
    if (count == 1) {
        // Both corners belong to the picture, hence the + 1: 0 to 799 is 800 pixels. Clamped
        // corners can span 65536 pixels each way, a product too large for 32 bits.
        long long w = std::llabs(static_cast<long long>(px2) - px1) + 1;
        long long h = std::llabs(static_cast<long long>(py2) - py1) + 1;
        // The old picture is freed first, so that two large ones are not held together.
        slot.reset();
        if (w * h > kMaxImagePixels) windowFatal("", "ERROR : insufficient memory to Get Image");
        slot = xwstate.canvas.getImage(px1, py1, px2, py2);
        return;
    }
    if (!slot) return;  // nothing saved in this buffer: nothing to put back
    xwstate.canvas.putImage(*slot, px1, py1);
    // Buffers 3 and 4 (ops 21 and 22) give their picture back once; the others can be put back
    // repeatedly.
    if (nbuf == 3 || nbuf == 4) slot.reset();
}

}  // namespace

// Both tests are needed: op 0 and a failed opening keep the display object but shrink the canvas
// to width 0.
bool drawingReachesWindow() { return xwstate.display != nullptr && xwstate.canvas.width() > 0; }

void listingLine(const std::string& line) { writeLine(runctl.lstunit, line); }

std::string supportDir() {
    std::string d = trimmedFileName(runctl.home);
    if (d.empty()) {
        // the support files lie beside the executable
        char buf[4096];
        // readlink adds no terminating zero, so its return value sets the string length. On
        // failure that value is negative and the function returns an empty string.
        ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
        if (n > 0) {
            d.assign(buf, static_cast<size_t>(n));
            // The slash is kept: "/opt/app/prog" becomes "/opt/app/".
            d.erase(d.rfind('/') + 1);
        }
    }
    if (!d.empty() && d.back() != '/') d += '/';
    return d;
}

// Takes ownership and destroys the display held before. displayTried is set for a null pointer
// too, so having no display counts as settled.
void setWindowDisplay(std::unique_ptr<Display> display) {
    connectScreen();
    xwstate.display = std::move(display);
    xwstate.displayTried = true;
}

// The pointer is borrowed: it dies when setWindowDisplay replaces the display or clearWindowLayer
// resets it.
Display* windowDisplay() { return xwstate.display.get(); }

void clearWindowLayer() {
    grfgeom = GrfGeom{};
    fontmet = FontMet{};
    colrole = ColRole{};
    stattext = StatText{};
    planbox = PlanBox{};
    dlglev = DlgLev{};
    ctltab = CtlTab{};
    waittime = WaitTime{};
    menuact = MenuAct{};
    clearWindowFlags();
    resetEventState();
    evdrag = EvDrag{};
    xhstate = XhState{};
    spill = Spill{};
    chr2tab = Chr2Tab{};
    palette = Palette{};
    clearSavedScreens();
    screen::forgetOpenLevels();
    screen::forgetPanels();
    xwReset();
    // The calls above run before the lock is taken, so none of them can block on it. xwstate is
    // reset member by member because it holds a mutex, which makes the struct unassignable.
    std::lock_guard<std::mutex> g(xwstate.lock);
    xwstate.display.reset();
    xwstate.displayTried = false;
    xwstate.canvas.resize(0, 0);
    xwstate.canvas.resetClip();
    xwstate.cursor = 0;
    xwstate.procInstalled = 0;
    xwstate.title.clear();
    xwstate.faces.clear();
    xwstate.faceUse = xwstate.faceDef = 0;
    xwstate.defh = 15;
    xwstate.defw = 6;
    // A main height of 0 sends the next openWindow to its default fonts, unless a font line is set
    // before it.
    xwstate.mainh = xwstate.mainw = xwstate.sech = xwstate.secw = 0;
    xwstate.mainface.clear();
    xwstate.secface.clear();
    for (auto& im : xwstate.image) im.reset();
    xwstate.arrowColour = 0;
}

// Works in stages: arguments are held to 16 bits, operations that settle themselves return from
// the first switch, and the rest draw under the lock in the second.
void xwin(int* x, int* y, int count, int& op, std::string_view text, int textlen, int colour1,
          int colour2) {
    bool foot = false;
    if (op == 31) {
        op = 15;
        foot = true;
    }
    int c1 = clampToShort(colour1), c2 = clampToShort(colour2);
    int px1 = 0, py1 = 0, px2 = 0, py2 = 0;
    bool pointOp = (op == 2 || op == 8 || op == 9 || op == 90 || op == 10 || op == 11 || op == 17 ||
                    (op >= 19 && op <= 28));
    if (pointOp && x && y) {
        px1 = clampToShort(x[0]);
        py1 = clampToShort(y[0]);
        // The second point is read just for operations that have one. drawText passes arrays of a
        // single element, so reading x[1] for its operations would run past the end.
        if (op == 2 || op == 8 || op == 17 || (op >= 19 && op <= 28 && count == 1)) {
            px2 = clampToShort(x[1]);
            py2 = clampToShort(y[1]);
        }
    }
    // Held to the size of the local arrays in ops 13, 14 and 29; points beyond the hundredth are
    // dropped.
    int npts = std::clamp(count, 0, kMaxPoints);
    bool live = drawingReachesWindow();
    Canvas& cv = xwstate.canvas;

    switch (op) {
    case -1: {
        int w = 0, h = 0;
        if (xwstate.display) xwstate.display->screenSize(w, h);
        // The usable height is the screen's less w / 40 and a fixed part: 1920 by 1080 gives 1080
        // - 48 - 5 = 1027. Without a display both sizes are 0 and scrh becomes -18, which
        // openWindow ignores.
        int uh;
        if (w < 1000)
            uh = h - w / 40 - 18;
        else if (w < 1100)
            uh = h - w / 40 - 10;
        else
            uh = h - w / 40 - 5;
        grfgeom.scrw = w;
        grfgeom.scrh = uh;
        return;
    }
    case 0:
        // The display object survives, so op 1 can open it again.
        if (xwstate.display) xwstate.display->close();
        {
            std::lock_guard<std::mutex> g(xwstate.lock);
            cv.resize(0, 0);
        }
        return;
    case 1:
        openWindow(x, y, textOf(text, count));
        return;
    case 3:
        if (live && x && y) xwstate.display->beep(x[0], y[0]);
        return;
    case 5:
    case 7:
        return;
    case 12:
        xwstate.arrowColour = c1;
        return;
    case 16: {
        int n = std::clamp(count, 0, 8);
        chr2tab.count = n;
        for (int i = 1; i <= n; ++i) {
            // Items stand three characters apart, two used and one skipped: "AB CD EF" with count
            // 3 gives AB, CD and EF. An item the text does not hold in full becomes two blanks;
            // slots past n keep their old content.
            size_t p = static_cast<size_t>(3 * i - 3);
            chr2tab.item[i - 1] = p + 2 <= text.size() ? std::string(text.substr(p, 2)) : std::string(2, ' ');
        }
        return;
    }
    case 18: {
        std::string pat = textOf(text, count);
        pat.resize(static_cast<size_t>(lentrim(pat, static_cast<int>(pat.size()))));
        deleteFiles(pat);
        return;
    }
    case 30:
        if (x) x[0] = count > 0 ? xwstate.fonts.textWidth(textOf(text, count)) : 0;
        return;
    case 32:
        // The request length comes in textlen here, not in count. The font cells keep the old
        // metrics until op 33; op 44 does both steps itself.
        xwstate.fonts.select(textOf(text, textlen));
        return;
    case 33:
        readMetrics();
        return;
    case 44:
        xwstate.fonts.select(count == 1 ? "t'Arial'h17w7be" : "t'Courier'h16w8be");
        readMetrics();
        if (x && y) {
            x[0] = static_cast<int>(fontmet.charw);
            y[0] = static_cast<int>(fontmet.charh);
        }
        return;
    case 80:
        xwstate.cursor = count == 1 ? 1 : 0;
        if (xwstate.display) xwstate.display->setCursor(xwstate.cursor);
        return;
    case 81:
        if (xwstate.display) xwstate.display->setTitle(textOf(text, count));
        return;
    default:
        break;
    }

    bool known = op == 2 || op == 6 || op == 8 || op == 9 || op == 90 || op == 10 || op == 11 ||
                 op == 13 || op == 14 || op == 15 || op == 17 || (op >= 19 && op <= 29);
    // Tested ahead of the window check, so an unknown number stops a batch run too.
    if (!known) windowFatal(" Xwin ind=" + std::to_string(op), "xwin");
    if (op == 2 || op == 10 || op == 11) {
        // spill: the figure reaches the plot origin or beyond it
        int ox = static_cast<int>(grfgeom.porgx), oy = static_cast<int>(grfgeom.porgy);
        // Touching the origin already counts. A line is tested at both ends; for a circle, point 1
        // is the top left corner of its enclosing box, so that corner alone is enough.
        if (op == 2) {
            if (px1 <= grfgeom.porgx || px2 <= grfgeom.porgx || py1 <= grfgeom.porgy || py2 <= grfgeom.porgy)
                spill.flag = 1;
        } else if (px1 <= grfgeom.porgx || py1 <= grfgeom.porgy) {
            spill.flag = 1;
        }
        (void)ox;
        (void)oy;
    }
    // Comes after the spill test, so the flag is set even when nothing can be drawn.
    if (!live) return;

    {
        // Held for the whole switch; textAt, statusStrip and imageOp rely on it.
        std::lock_guard<std::mutex> g(xwstate.lock);
        switch (op) {
        case 2:
            cv.setColor(c1);
            cv.line(px1, py1, px2, py2);
            break;
        case 6: {
            int keep = cv.color();
            cv.clear(0);
            cv.setColor(keep);
            break;
        }
        case 8:
            cv.setClip(px1, py1, px2, py2);
            break;
        case 9:
        case 90:
            textAt(op, x[0] < 0 ? clampToShort(x[0]) : px1, py1, textOf(text, count), c1, c2);
            break;
        case 10:
            cv.setColor(c1);
            // count is the side of the enclosing box: (100, 50) with count 20 reaches to (120,
            // 70). The sum is formed in long long, so a huge count is clamped instead of
            // overflowing.
            cv.ellipse(px1, py1, clampToShort(static_cast<long long>(px1) + count), clampToShort(static_cast<long long>(py1) + count), false);
            break;
        case 11:
            cv.setColor(c2);
            cv.ellipse(px1, py1, clampToShort(static_cast<long long>(px1) + count), clampToShort(static_cast<long long>(py1) + count), true);
            // The outline follows the filling, which would otherwise cover it. With equal colours
            // it would not show and is left out.
            if (c1 != c2) {
                cv.setColor(c1);
                cv.ellipse(px1, py1, clampToShort(static_cast<long long>(px1) + count), clampToShort(static_cast<long long>(py1) + count), false);
            }
            break;
        case 13:
        case 14: {
            int xs[kMaxPoints], ys[kMaxPoints];
            for (int i = 0; i < npts; ++i) {
                // Clamped into local copies, so the caller's points stay unchanged.
                xs[i] = clampToShort(x[i]);
                ys[i] = clampToShort(y[i]);
            }
            if (op == 14) {
                cv.setColor(c2);
                cv.polygon(xs, ys, npts, true);
                if (c1 != c2) {
                    cv.setColor(c1);
                    cv.polygon(xs, ys, npts, false);
                }
            } else {
                cv.setColor(c1);
                cv.polygon(xs, ys, npts, false);
            }
            break;
        }
        case 15:
            statusStrip(textOf(text, count), c1, c2, foot);
            if (xwstate.display) xwstate.display->note("status " + textOf(text, count));
            break;
        case 17:
            cv.setColor(c1);
            cv.rect(px1, py1, px2, py2, false);
            if (c2 >= 0) {
                cv.setColor(c2);
                // The inside is inset by one pixel to spare the outline: corners 10 and 20 fill 11
                // to 19. A box too thin for that, or with point 2 left of or above point 1, gets
                // no inside.
                if (px2 - px1 >= 2 && py2 - py1 >= 2) cv.rect(px1 + 1, py1 + 1, px2 - 1, py2 - 1, true);
            }
            break;
        case 29: {
            int xs[kMaxPoints], ys[kMaxPoints];
            for (int i = 0; i < npts; ++i) {
                xs[i] = clampToShort(x[i]);
                ys[i] = clampToShort(y[i]);
            }
            cv.setColor(c1);
            cv.polyline(xs, ys, npts);
            break;
        }
        default:  // 19..28
            imageOp(op, count, px1, py1, px2, py2);
            break;
        }
    }
    changed();
}

void xwbond(const int* xs, const int* ys, const int* xm, const int* ym, const int* xe,
            const int* ye, const int* c1, const int* c2, int n) {
    if (!drawingReachesWindow()) return;
    std::lock_guard<std::mutex> g(xwstate.lock);
    Canvas& cv = xwstate.canvas;
    // The colour is switched when it differs from the last one set, so last must start at the
    // colour set here. With c1 {4, 4} and c2 {4, 7}, two switches serve four lines.
    int last = 0;
    cv.setColor(0);
    // Bonds are drawn in index order, later ones over earlier ones. The arrays must hold n
    // elements; an n of 0 draws nothing.
    for (int i = 0; i < n; ++i) {
        if (c1[i] != last) {
            last = c1[i];
            cv.setColor(last);
        }
        cv.line(clampToShort(xs[i]), clampToShort(ys[i]), clampToShort(xm[i]), clampToShort(ym[i]));
        if (c2[i] != last) {
            last = c2[i];
            cv.setColor(last);
        }
        cv.line(clampToShort(xm[i]), clampToShort(ym[i]), clampToShort(xe[i]), clampToShort(ye[i]));
    }
    changed();
}

}  // namespace zix::screen
