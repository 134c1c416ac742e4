/*
 * Runs an interactive session that draws contour lines of a Fourier map over one face of the unit
 * cell, with the atoms near the shown sections on top. contmap reads the map, turns the model and
 * restores it afterwards; in between contses fixes the face corners and map statistics and
 * alternates between contmnu, which changes the choice, and contdrw, which redraws. For each
 * section mapsect must fill currentSection before contlev traces it; the lines then pass through
 * contarc to contpen and contseg. All of them share contst, whose face corners hold only for the
 * view that contori set up.
 */
#include "model/contour.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "control/blocks.h"
#include "control/msgout.h"
#include "control/plat.h"
#include "control/runctl.h"
#include "lists/map_grid.h"
#include "lists/peak_list.h"
#include "lists/refl_lists.h"
#include "model/draw.h"
#include "model/fit.h"
#include "model/load.h"
#include "model/packmodel.h"
#include "model/store.h"
#include "model/transforms.h"
#include "phasing/map_section.h"
#include "platform/format.h"
#include "screen/levelwords.h"
#include "screen/menus.h"
#include "screen/menutab.h"
#include "screen/pickers.h"
#include "screen/screen.h"
#include "screen/valuedlg.h"

namespace zix::model {

ContourState contst;

namespace {

// The initialiser is there for its side effect: it registers the reset of contst at program start.
// The map and the section below are not part of that reset; contmap empties them itself.
[[maybe_unused]] const bool kResetRegistered =
    control::registerBlockReset(control::BlockOwner::model, [] { contst = ContourState{}; });

// The map of the running session and the section read last.
MapValues sessionMap;
// Overwritten by each mapsect and read by contlev, which draws nothing while it is empty.
MapSection currentSection;

const char kAxisLetters[] = "XYZ";

void reportMapError(const std::string& text) {
    control::msgout(-1, text, static_cast<int>(text.size()), 1);
}

// The entry of frame point k (1 a, 2 b, 3 c, 4 origin, 5 a+b, 6 a+c, 7 b+c, 8 a+b+c).
const Vec3& framePoint(int k) { return molat.xyz[molat.natoms + k]; }

// The view turned to look along cell axis `axis` with the next axis along x.
void lookAlongAxis(int axis) {
    // The frame points follow the atoms in molat, and nadd counts them. The three axis ends and
    // the origin, points 1 to 4, must exist before the direction can be formed.
    if (molat.nadd < 4) return;
    const Vec3& o = framePoint(4);
    const Vec3& e = framePoint(axis);
    const AxisTurn t = axview({e[0] - o[0], e[1] - o[1], e[2] - o[2]});
    molbnd.rotang = t.angle;
    molbnd.axsel = 1.0;
    molbnd.rotaxis = 4.0;
    molbnd.axtab[1] = t.axis;
    Mat3 m{};
    viewini(m, 1, axis + 3);
}

// The atoms in the current plot style, over the contours.
void drawAtoms() {
    // Style 0 shows no atoms, 1 and 2 go to drawsim, higher ones to drawbal. The ball radii are
    // zeroed on both sides of drawbal, so none from an earlier drawing enter it and none are left
    // behind.
    if (molbnd.pstyle <= 0) return;
    if (molbnd.pstyle <= 2) {
        drawsim(0);
    } else {
        std::fill(molat.ballrad.begin(), molat.ballrad.end(), 0.0);
        drawbal(0);
        std::fill(molat.ballrad.begin(), molat.ballrad.end(), 0.0);
    }
}

void innerClip() {
    const auto& d = screen::dlglev;
    const int L = d.level;
    screen::setclip(d.ix1[L], d.iy1[L], d.ix2[L], d.iy2[L]);
}

void faceFrame() {
    for (int k = 0; k < 4; ++k) {
        // The modulo joins corner 3 back to corner 0 and closes the outline.
        const int l = (k + 1) % 4;
        wline(contst.fx[static_cast<size_t>(k)], contst.fy[static_cast<size_t>(k)], contst.fx[static_cast<size_t>(l)],
              contst.fy[static_cast<size_t>(l)], contst.frame);
    }
}

// Both passes over the section last read.
void traceSection() {
    // The second pass draws the negative levels and is left out when radiation is 2. Its extremum,
    // mapmin, is a magnitude; the nonzero pass number is what tells contlev to treat the section
    // as negative. pass and coloff return to 0 because the next section starts with positive
    // levels.
    const bool electron = control::runctl.radiation == 2;
    contst.pass = 0;
    contlev(contst.mapmax, contst.grid[0], contst.grid[1], contst.grid[2], contst.mean, contst.rms);
    if (!electron) {
        contst.pass = 6;
        contst.coloff = 16;
        contlev(contst.mapmin, contst.grid[0], contst.grid[1], contst.grid[2], contst.mean, contst.rms);
        contst.coloff = 0;
        contst.pass = 0;
    }
}

void caption(const std::string& text) {
    if (!screen::windowOpen()) return;
    int x[2] = {0, 0}, y[2] = {0, 0};
    const int len = static_cast<int>(text.size());
    int op = 30;
    control::grcmd(x, y, len, op, text, len, 0, 0);
    // The first command hands back the text width in x[0], which is needed to end the caption near
    // the right edge. With a window of 800, a text of 200 and porgx 40 it starts at 800 - 200 - 20
    // - 10 = 570.
    const int width = x[0];
    x[0] = static_cast<int>(screen::grfgeom.width - width - screen::grfgeom.porgx / 2 - 10);
    y[0] = static_cast<int>(screen::grfgeom.height - 1.6 * screen::dlglev.foot);
    op = 9;
    control::grcmd(x, y, len, op, text, len, contst.frame, 0);
}

// The inverse of the styles table in contmnu; the two must change together. Style 3 is preset 4
// and style 4 is preset 3.
int presetOfStyle(int style) {
    switch (style) {
        case 0: return 5;
        case 1: return 1;
        case 2: return 2;
        case 3: return 4;
        default: return 3;
    }
}

}  // namespace

std::array<double, 2> faceToView(const ContourState& c, double u, double v) {
    // Corner 0 is the origin, corner 1 the end of u and corner 3 the end of v; the diagonal corner
    // 2 is not needed. With fx = {0, 10, 12, 2}, the point (0.5, 0.5) lies at x = 0 + 5 + 1 = 6.
    return {c.fx[0] + u * (c.fx[1] - c.fx[0]) + v * (c.fx[3] - c.fx[0]),
            c.fy[0] + u * (c.fy[1] - c.fy[0]) + v * (c.fy[3] - c.fy[0])};
}

SectionList sectionList(int s, int m, int n) {
    SectionList r;
    // Section s lies at the fraction (s - 1) / n, so section 1 is at 0 and section n is one step
    // short of 1.
    if (m <= 1) {
        r.list[0] = s;
        r.f1 = (s - 1.0) / n;
        return r;
    }
    // The fractions come from the unwrapped numbers, so they keep rising across the cell edge. For
    // s = 1 and n = 20 the list is 20, 1, 2 while f1 is -0.05 and f2 is 0.05.
    if (m == 3) {
        r.list = {s - 1, s, s + 1, 0, 0};
        r.f1 = (s - 2.0) / n;
        r.f2 = static_cast<double>(s) / n;
        if (r.list[0] < 1) r.list[0] = n;
        if (r.list[2] > n) r.list[2] = 1;
        return r;
    }
    r.list = {s - 2, s - 1, s, s + 1, s + 2};
    r.f1 = (s - 3.0) / n;
    r.f2 = (s + 1.0) / n;
    // With n = 20, s = 1 begins as -1, 0 and becomes 19, 20. For s = 2 only the first entry is 0,
    // which the next test turns into 20.
    if (s - 2 < 0) {
        r.list[0] = n - 1;
        r.list[1] = n;
    }
    if (r.list[0] == 0) r.list[0] = n;
    // The upper end wraps in the same way: with n = 20, s = 20 ends in 1, 2 and s = 19 ends in 20,
    // 1.
    if (s + 2 == n + 2) {
        r.list[3] = 1;
        r.list[4] = 2;
    }
    if (s + 2 == n + 1) r.list[4] = 1;
    return r;
}

void mapsect(int axis, int s, int nx, int ny, int nz, int& count) {
    count = 0;
    // Grid counts that differ from the held map leave currentSection as it was.
    if (sessionMap.nx != nx || sessionMap.ny != ny || sessionMap.nz != nz) return;
    currentSection = mapSection(sessionMap, axis, s);
}

void mapstat(int nx, int ny, int nz, int& max, int& min, double& mean, double& rms) {
    MapStatistics st;
    if (sessionMap.nx == nx && sessionMap.ny == ny && sessionMap.nz == nz) st = mapStatistics(sessionMap);
    max = st.max;
    min = st.min;
    mean = st.mean;
    rms = st.rms;
}

void contlev(double extremum, int, int, int, double mean, double rms) {
    if (currentSection.v.empty()) return;
    // The same flag goes to the levels and to the grid, so that both describe the same sign of the
    // density.
    const bool negative = contst.pass != 0;
    const ContourLevels levels = contourLevels(extremum, mean, rms, control::runctl.radiation == 2, negative);
    const std::vector<ContourLine> lines = traceContours(contourGrid(currentSection, negative), levels);
    for (const ContourLine& line : lines) {
        // contseg reads the colour from the state, so it has to be set before the line is drawn.
        contst.levcol = line.colour;
        contarc(line.points, line.closed ? 2 : 1);
    }
}

void contarc(std::span<const SectionPoint> points, int mode) {
    const PenPath path = contourArcs(points, mode);
    // No chords come back for an empty line or one whose points all coincide with the first.
    if (path.to.empty()) return;
    contpen(path.start[0], path.start[1]);
    for (const SectionPoint& p : path.to) contseg(p[0], p[1]);
}

void contpen(double u, double v) { contst.pen = {u, v}; }

// The pen is kept in section coordinates and both ends are converted here. contpen must therefore
// come before the first chord of a line, or that chord would start at the end of the previous
// line.
void contseg(double u, double v) {
    const int colour = contst.levcol + contst.coloff;
    screen::setcolor(colour);
    const auto a = faceToView(contst, contst.pen[0], contst.pen[1]);
    const auto b = faceToView(contst, u, v);
    wline(a[0], a[1], b[0], b[1], colour);
    contst.pen = {u, v};
}

// Uses the tick vectors tu and tv that contses computes. Only the tenths 1 to 9 are drawn, as the
// sides themselves belong to faceFrame. Each even line gets a tick that reaches outside the face
// by 0.2 of a tenth, which is 2 percent of the side.
void contgrd(double x1, double y1, double x2, double y2, double x4, double y4) {
    const int colour = 2 + contst.coloff;
    const auto& u = contst.tu;
    const auto& v = contst.tv;
    for (int k = 1; k <= 9; ++k) {
        const double ox = x1 + k * u[0], oy = y1 + k * u[1];
        wline(ox, oy, x4 + k * u[0], y4 + k * u[1], colour);
        if (k % 2 == 0) wline(ox, oy, ox - 0.2 * v[0], oy - 0.2 * v[1], colour);
    }
    for (int k = 1; k <= 9; ++k) {
        const double ox = x1 + k * v[0], oy = y1 + k * v[1];
        wline(ox, oy, x2 + k * v[0], y2 + k * v[1], colour);
        if (k % 2 == 0) wline(ox, oy, ox - 0.2 * u[0], oy - 0.2 * u[1], colour);
    }
}

// The sign of disprad is the visibility: a negative radius hides an atom and keeps its size.
// Values at or below kDeletedRadius mark deleted atoms and must stay untouched. Every call first
// shows all other atoms again, so slabs do not add up, and a projection leaves them all shown.
void contslb(int axis, std::span<const int> list, int m, int nx, int ny, int nz) {
    const int n = molat.natoms;
    for (int i = 1; i <= n; ++i)
        if (molat.disprad[i] > kDeletedRadius) molat.disprad[i] = std::fabs(molat.disprad[i]);
    if (lists::rflrun.projection != 0 || list.empty() || molat.nadd < 4) return;
    const double edge = molsym.cellpar[static_cast<size_t>(axis - 1)];
    const int count = axis == 1 ? nx : axis == 2 ? ny : nz;
    const double t = edge / count;
    const double z0 = framePoint(4)[2];
    const int last = list[static_cast<size_t>(std::clamp(m, 1, static_cast<int>(list.size())) - 1)];
    double lo = 0.0, hi = 0.0;
    // One section takes half a spacing on either side. With an edge of 10, 20 sections and section
    // 5, t is 0.5 and the slab runs from 1.75 to 2.25 above the origin, around the section at 2.0.
    if (m <= 1) {
        lo = z0 + (list[0] - 1.5) * t;
        hi = z0 + (list[0] - 0.5) * t;
    } else {
        // Several sections bound the slab by the first and last of the list. For 20, 1, 2 in the
        // same cell lo is 9.5 and hi is 0.5.
        lo = z0 + (list[0] - 1) * t;
        hi = z0 + (last - 1) * t;
    }
    for (int i = 1; i <= n; ++i) {
        if (molat.disprad[i] <= kDeletedRadius) continue;
        const double z = molat.xyz[i][2];
        // When the list wraps round the cell, lo is above hi and the atoms between them are the
        // ones to hide; both ends of the cell stay visible.
        const bool hide = lo < hi ? (z < lo || z > hi) : (z > hi && z < lo);
        if (hide) molat.disprad[i] = -molat.disprad[i];
    }
}

// Must run before contses, which takes the face corners from the view coordinates left here. The
// cell is packed only if it is not packed yet, and atoms hidden earlier are shown again before the
// view is fitted.
void contori(int axis) {
    screen::busycur(1);
    molview.frameon = 1;
    if (molview.packed == 0) molpack2(1);
    for (int i = 1; i <= molat.natoms; ++i)
        if (molat.disprad[i] > kDeletedRadius) molat.disprad[i] = std::fabs(molat.disprad[i]);
    lookAlongAxis(axis);
    molbox();
    winscl(molview.fitmode);
    project();
    screen::busycur(0);
}

void contabt() {
    const int help = screen::menuact.help;
    screen::setMenuHelp(0);
    const std::string title = "About Contour Routine";
    const std::string text = "Contour sections of the Fourier map, drawn by the program's own contour routines.";
    int answer = 0;
    screen::msgbox(title, static_cast<int>(title.size()), text, static_cast<int>(text.size()), 9, answer);
    screen::setMenuHelp(help);
}

void contmnu(int axis, int& s, int n, int& grid, int& m, int& code) {
    // The last item leaves the menu: 5 for a projection, which has no other sections to pick, and
    // 7 otherwise. The cases for the section dialog and the section count are thus reached only
    // without a projection.
    const int items = lists::rflrun.projection != 0 ? 5 : 7;
    int x = 0, y = 0, k = 0;
    for (;;) {
        screen::evwait(x, y, k);
        if (k <= 0) {
            screen::beep(100, 100);
            continue;
        }
        break;
    }
    if (k >= items) {
        code = 0;
        return;
    }
    // The item number stands as the result unless a cancelled dialog below replaces it by -1,
    // which spares the redraw.
    code = k;
    switch (k) {
        case 1:
            // Stepping is cyclic, since section n is followed by section 1 of the next cell.
            if (++s > n) s = 1;
            return;
        case 2:
            if (--s < 1) s = n;
            return;
        case 3:
            grid = grid == 0 ? 1 : 0;
            return;
        case 4: {
            screen::menurdr(0);
            const std::vector<std::string> captions{"Sticks", "Simple", "Balls & Labels", "Sticks & Balls", "No Atoms"};
            int chosen = presetOfStyle(molbnd.pstyle), result = 0;
            screen::choice(140, 60, captions, 14, 5, chosen, result);
            screen::menurdr(1);
            // The accepting result is one more than the number of captions: 6 for five captions
            // here, 4 for the three of the section count.
            if (result != 6) {
                code = -1;
                return;
            }
            // "Sticks & Balls" is the sticks-and-balls style 3; "Balls &
            // Labels" the bubbles with their labels.
            const int styles[6] = {0, 1, 2, 4, 3, 0};
            molbnd.pstyle = styles[std::clamp(chosen, 1, 5)];
            plotopt.lblon = chosen == 3 ? 1 : 0;
            code = 4;
            return;
        }
        case 5: {
            screen::menurdr(0);
            const int help = screen::menuact.help;
            screen::setMenuHelp(0);
            const auto& d = screen::dlglev;
            const int L = std::clamp(d.level, 1, screen::kMaxLevels);
            // Room for five text lines besides both borders and the title.
            const int y2 = 140 + 5 * screen::ctltab.lineh + 2 * d.border[L] + d.titleh[L];
            const std::string title = platform::formatText("('Select section along ',A1)", {kAxisLetters[axis - 1]});
            const std::string label = platform::formatText("(I3,' Sections')", {n});
            double value = (s - 1.0) / n;
            int result = 0;
            screen::valdlg(140, 140, 400, y2, title, static_cast<int>(title.size()), label, static_cast<int>(label.size()),
                           0.0, 1.0, value, 1.0 / n, 5.0 / n, result);
            screen::menurdr(1);
            screen::setMenuHelp(help);
            if (result != 1) {
                code = -1;
                return;
            }
            // Rounding guards against a fraction that falls just below its section. With n = 20
            // the value 0.25 gives 5 + 1 = 6; the value 1.0 gives 21, which is the same plane as
            // section 1.
            s = static_cast<int>(std::lround(value * n)) + 1;
            if (s > n) s = 1;
            return;
        }
        default: {
            screen::menurdr(0);
            const std::vector<std::string> captions{"One Section", "Three Sections", "Five Sections"};
            int chosen = m == 5 ? 3 : m == 3 ? 2 : 1, result = 0;
            screen::choice(140, 60, captions, 14, 3, chosen, result);
            screen::menurdr(1);
            if (result != 4) {
                code = -1;
                return;
            }
            // Choices 1, 2 and 3 become 1, 3 and 5 sections.
            m = 2 * std::clamp(chosen, 1, 3) - 1;
            code = 6;
            return;
        }
    }
}

// The order is the stacking on the screen: the frame, the grid and the axes first, then the
// contour lines, and the atoms last over them. contslb comes before drawAtoms so that the radii
// already carry the visibility of this slab.
void contdrw() {
    screen::busycur(1);
    auto& c = contst;
    const SectionList sl = sectionList(c.s, c.m, c.n);
    c.list = sl.list;
    const int m = std::clamp(c.m, 1, 5);
    contslb(c.axis, std::span<const int>(c.list.data(), static_cast<size_t>(m)), m, c.grid[0], c.grid[1], c.grid[2]);
    innerClip();
    screen::clrwin();
    faceFrame();
    if (c.gridon != 0) {
        // The offset turns the grid colour 2 into 18; it goes back to 0 so that the positive
        // levels keep their own colours.
        c.coloff = 16;
        contgrd(c.fx[0], c.fy[0], c.fx[1], c.fy[1], c.fx[3], c.fy[3]);
        c.coloff = 0;
    }
    cellaxes();
    const char letter = kAxisLetters[c.axis - 1];
    for (int k = 1; k <= m; ++k) {
        int count = 0;
        // currentSection holds one section at a time, so each is traced before the next is read.
        // The caption counts k upward while its two fractions stay those of the whole slab.
        mapsect(c.axis, c.list[static_cast<size_t>(k - 1)], c.grid[0], c.grid[1], c.grid[2], count);
        traceSection();
        const std::string text =
            m == 1 ? platform::formatText("('One Section:  ',A1,' = ',F6.3)", {letter, sl.f1})
                   : platform::formatText("(I3,' of ',I3,' Sections: ',A1,'min  = ',F6.3,' ,',A1,'max  = ',F6.3)",
                                          {k, m, letter, sl.f1, letter, sl.f2});
        caption(text);
    }
    drawAtoms();
    screen::busycur(0);
}

void contses() {
    auto& c = contst;
    screen::setWindowKind(1);
    const int axis = c.axis;
    const auto [n1, n2] = inPlaneCounts(axis, c.grid[0], c.grid[1], c.grid[2]);
    c.n1 = n1;
    c.n2 = n2;
    // The face through the origin: X 0, b, b+c, c; Y 0, c, c+a, a; Z 0, a, a+b, b.
    static const int corners[3][4] = {{4, 2, 7, 3}, {4, 3, 6, 1}, {4, 1, 5, 2}};
    for (int k = 0; k < 4; ++k) {
        // The diagonal corners are among points 5 to 7, hence the demand for all eight points;
        // with fewer the corners are zero.
        const Vec3 p = molat.nadd >= 8 ? framePoint(corners[axis - 1][k]) : Vec3{};
        c.fx[static_cast<size_t>(k)] = p[0];
        c.fy[static_cast<size_t>(k)] = p[1];
    }
    const double dx = c.fx[1] - c.fx[0], dy = c.fy[1] - c.fy[0];
    const double l1 = std::hypot(dx, dy), l2 = std::hypot(c.fx[3] - c.fx[0], c.fy[3] - c.fy[0]);
    // copysign gives a quarter turn with the sign of dy where the quotient would divide by zero.
    const double theta = dx != 0.0 ? std::atan(dy / dx) : std::copysign(M_PI / 2, dy);
    const double gamma = molsym.cellpar[static_cast<size_t>(2 + axis)];  // alpha, beta, gamma in radians
    c.tu = {l1 * std::cos(theta) / 10.0, l1 * std::sin(theta) / 10.0};
    // The cell angle is taken from the view's x axis, which relies on the first side having been
    // turned along x. Axis 3 uses element 5, the angle between a and b.
    c.tv = {l2 * std::cos(gamma) / 10.0, l2 * std::sin(gamma) / 10.0};
    c.n = c.grid[static_cast<size_t>(axis - 1)];
    c.secfrac = 1.0 / c.n;
    for (int k = 0; k < 3; ++k) c.step[static_cast<size_t>(k)] = 1.0 / c.grid[static_cast<size_t>(k)];
    c.offx = (c.fx[2] - c.fx[0]) / 2;
    c.offy = (c.fy[2] - c.fy[0]) / 2;
    c.gridon = 0;
    c.m = 1;
    c.s = 1;
    c.list = {1, 2, 3, 4, 5};
    screen::busycur(1);
    int mx = 0, mn = 0;
    mapstat(c.grid[0], c.grid[1], c.grid[2], mx, mn, c.mean, c.rms);
    c.mapmax = mx;
    // Kept as a magnitude, because contlev expects a positive extremum for either sign.
    c.mapmin = std::abs(mn);
    contdrw();
    for (;;) {
        // Opens the clip to the whole window while the menu waits; contdrw narrows it again for
        // itself.
        screen::setclip(0, 0, screen::grfgeom.width, screen::grfgeom.height);
        screen::busycur(0);
        int code = 0;
        contmnu(axis, c.s, c.n, c.gridon, c.m, code);
        if (code == 0) break;
        if (code == -1) continue;
        screen::busycur(1);
        contdrw();
    }
}

void contmap(int axis, int& status) {
    auto& c = contst;
    c.coloff = 0;
    c.axis = std::clamp(axis, 1, 3);
    // Taken before contori turns the model, since it is the only copy of the user's view.
    const ViewOrientation keptView = viewOrientation();
    status = 0;
    const std::string name = phasing::mapFileName(control::fnames.bin);
    std::array<int, 3> grid{};
    if (!lists::mapGridCounts(grid)) grid = {};
    MapFileRead read = readMapFile(control::kUnitAux, name, grid);
    // A missing grid is reported as an open error if the file does not exist either, so the more
    // basic cause is named. This and the other error returns come before the model is changed, so
    // they have nothing to restore.
    if (read.status == -1 || (read.status == -3 && !std::filesystem::exists(name))) {
        status = -1;
        reportMapError(platform::formatText("(' Open error, code =',I5,' file is ',A,'. Fourier Map expected')",
                                            {read.ios, name}));
        return;
    }
    if (read.status == -3) {
        status = -1;
        reportMapError(platform::formatText("(' No map grid counts in list 15 for the map file ',A,'. Fourier Map expected')", {name}));
        return;
    }
    if (read.status == -2) {
        status = -1;
        reportMapError(platform::formatText(
            "(' The map file ',A,' holds ',I12,' bytes; its grid of ',I4,' x',I4,' x',I4,' points needs ',I12,'. Fourier Map expected')",
            {name, static_cast<long long>(read.bytes), grid[0], grid[1], grid[2], static_cast<long long>(read.expected)}));
        return;
    }
    if (read.status == -5) {
        status = -1;
        reportMapError(platform::formatText("(' No room in memory for the ',I12,' bytes of the map file ',A)",
                                            {static_cast<long long>(read.bytes), name}));
        return;
    }
    if (read.status != 0) {
        status = -1;
        reportMapError(platform::formatText("(' Read error, code =',I5,' file is ',A,'. Fourier Map expected')", {read.ios, name}));
        return;
    }
    sessionMap = std::move(read.map);
    c.grid = grid;
    // The session packs the cell, shows the frame and starts in style 4, balls with labels in the
    // menu's table. These values bring back the earlier state when it ends.
    const int keptFrame = molview.frameon, keptAtoms = molat.natoms, keptStyle = molbnd.pstyle;
    molbnd.pstyle = 4;
    innerClip();
    contori(c.axis);
    contses();
    sessionMap = {};
    currentSection = {};
    molbnd.pstyle = keptStyle;
    molview.frameon = keptFrame;
    molat.natoms = keptAtoms;
    // If no orientation was stored before the session, it is unset again instead of storing the
    // empty one.
    if (keptView.set)
        storeViewOrientation(keptView.v);
    else
        lists::unsetViewOrientation();
    // After the atoms are restored, the loop shows those that contslb hid in the last slab;
    // deleted ones keep their mark. The box, the scale and the projection are then made anew for
    // the restored view.
    molrest(molsym.natoms0);
    for (int i = 1; i <= molat.natoms; ++i)
        if (molat.disprad[i] > kDeletedRadius) molat.disprad[i] = std::fabs(molat.disprad[i]);
    molbox();
    winscl(1);
    project();
    screen::setclip(0, 0, screen::grfgeom.width, screen::grfgeom.height);
}

}  // namespace zix::model
