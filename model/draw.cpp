/*
 * Paints the model held in the shared state molat, molbnd, molview and plotopt. redraw sets the
 * clip, the scale and the projection, then passes control to the routine of the current style,
 * which takes the pixel positions from molat.scrpos. drawsim and drawbal go through the entries
 * from far to near and lay background-coloured shapes under what they draw, so nearer parts hide
 * farther ones. Frame points made by cellfrm follow the atoms in the same arrays, so loops over
 * entries test for them. drawbal also uses molat.ballrad to know which entries it has reached, so
 * it must be zero beforehand.
 */
#include "model/draw.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "control/plat.h"
#include "lists/crystal_lists.h"
#include "lists/peak_list.h"
#include "model/drawgeom.h"
#include "model/ellipsoid.h"
#include "model/fit.h"
#include "model/polydraw.h"
#include "model/strokes.h"
#include "model/thermal.h"
#include "screen/dialogkit.h"
#include "screen/palette.h"
#include "screen/screen.h"

namespace zix::model {

namespace {

using screen::drawingColour;
using screen::kCellEdges;
using screen::kHighlights;
constexpr int kGhost = screen::kGhostAtoms, kBonds = screen::kBondColour, kLabels = screen::kLabelColour;
int bodyBackground() { return screen::colrole.c[std::clamp(screen::dlglev.curkind, 1, 4)][screen::kBodyBack]; }
int currentLevel() { return std::clamp(screen::dlglev.level, 1, screen::kMaxLevels); }

// Entries run from 1: the atoms up to natoms, then nadd frame points.
int entryCount() { return molat.natoms + molat.nadd; }
bool isAdditional(int i) { return i > molat.natoms; }
bool isPeak(int i) { return molat.label[i][0] == 'Q'; }
// The bracket keeps out other labels that begin with H, such as HO(1).
bool isHydrogen(int i) { return molat.label[i][0] == 'H' && molat.label[i][1] == '('; }
// A new, still unlabelled peak: a label that begins with a blank (the
// blank labels of the frame points are not labels).
bool isNewPeak(int i) {
    const auto& l = molat.label[i];
    return l[0] == ' ' && std::any_of(l.begin(), l.end(), [](char c) { return c != ' ' && c != '\0'; });
}
bool hiddenHydrogen(int i) { return plotopt.hydron != 1 && isHydrogen(i); }
bool hiddenPeak(int i) { return plotopt.peakson != 1 && isPeak(i); }
// Shown and in front of the viewer.
bool visible(int i) { return isShown(molat.disprad[i]) && molat.hiddenByView[i] == 0; }
// An entry without a source number stands for itself.
int sourceOf(int i) { return molat.srcatom[i] >= 1 ? molat.srcatom[i] : i; }

// The species index (1..nsp) of an entry's source atom; 0 without a
// species or with a code that names none.
int speciesOf(int i) {
    if (isAdditional(i)) return 0;
    const int s = sourceOf(i);
    if (s > lists::pktab.npk) return 0;
    // The hundreds of the code name the species whatever its sign: -312 gives 3, while 12 gives 0.
    const int k = std::abs(lists::pktab.code[s]) / 100;
    return k >= 1 && k <= std::min(lists::celcon.nsp, lists::CellContent::kMaxSpecies) ? k : 0;
}
bool hasSpeciesCode(int i) {
    const int s = sourceOf(i);
    return !isAdditional(i) && s <= lists::pktab.npk && lists::pktab.code[s] != 0;
}

// --- Operations of the graphics command entry --------------------------------
void command(int op, int* x, int* y, int count, int c1, int c2) {
    control::grcmd(x, y, count, op, "", 0, c1, c2);
}
void line(int x1, int y1, int x2, int y2, int colour) { screen::drline(x1, y1, x2, y2, colour); }
template <class Points>
void polygonOf(const Points& pts, int outline, int fill) {
    int x[screen::kMaxPoints], y[screen::kMaxPoints];
    // Points beyond the fixed buffer are dropped, so a longer outline is cut short.
    const int n = std::min<int>(static_cast<int>(pts.size()), screen::kMaxPoints);
    for (int i = 0; i < n; ++i) {
        x[i] = pts[i][0];
        y[i] = pts[i][1];
    }
    command(14, x, y, n, outline, fill);
}
void polyline(const std::vector<std::array<int, 2>>& pts, int colour) {
    int x[screen::kMaxPoints], y[screen::kMaxPoints];
    const int n = std::min<int>(static_cast<int>(pts.size()), screen::kMaxPoints);
    for (int i = 0; i < n; ++i) {
        x[i] = pts[i][0];
        y[i] = pts[i][1];
    }
    command(29, x, y, n, colour, 0);
}

// The bonds of the working list with both ends among the entries, and for
// each entry the bonds it ends, in table order.
struct BondIndex {
    std::vector<std::array<int, 2>> ends;
    std::vector<std::vector<int>> of;
};
// Bond ids count from 0 into ends, while entries count from 1, so of[0] stays empty. Bonds to an
// entry outside the list are left out, and ids can therefore differ from the table's numbers.
BondIndex bondIndex() {
    BondIndex b;
    const int n = entryCount();
    b.of.resize(n + 1);
    const int count = std::clamp(molbnd.nbond, 0, molbnd.bondlim);
    for (int k = 1; k <= count; ++k) {
        const int p = std::abs(molbnd.bond1[k]), q = molbnd.bond2[k];
        if (p < 1 || p > n || q < 1 || q > n) continue;
        const int id = static_cast<int>(b.ends.size());
        b.ends.push_back({p, q});
        b.of[p].push_back(id);
        // A bond from an entry to itself is listed once.
        if (q != p) b.of[q].push_back(id);
    }
    return b;
}

// Depth bands over the shown atoms.
DepthBands modelBands() {
    // Only atoms count here; the corners of the frame do not influence the bands.
    std::vector<double> z;
    for (int i = 1; i <= molat.natoms; ++i)
        if (visible(i)) z.push_back(molat.xyz[i][2]);
    return depthBands(z);
}
// The colour of an entry in this picture: by depth for atoms in monochrome.
int pictureColour(int i, const DepthBands& bands) {
    if (plotopt.mono == 1 && !isAdditional(i)) return bands.colour(molat.xyz[i][2]);
    return entryColour(i);
}

// The whole drawing order far to near, no entry left out.
void sortAllByDepth() {
    const int n = entryCount();
    std::vector<double> z(n + 1), all(n + 1, 0.0);
    for (int i = 1; i <= n; ++i) z[i] = molat.xyz[i][2];
    depthOrder(std::span<int>(molat.order.data() + 1, n), z, all);
}

void labels() {
    if (plotopt.lblon != 1) return;
    const auto s = labelScale(molview.meanPixelRadius);
    lbldraw(s[0], s[1], drawingColour(kLabels));
}

void clearDrawingArea(int mode) {
    // With another mode the picture goes on top of what is there.
    if (mode == 1) screen::clrwin();
}

// Dividing by this enlarges what is near: z = 6 at perspd = 60 gives 0.9. It must stay positive,
// as callers divide by it.
double perspectiveFactor(int i) { return 1.0 - molat.xyz[i][2] / molview.perspd; }

// The view orientation, the identity while it is unset.
Mat3 viewMatrix() {
    const ViewOrientation v = viewOrientation();
    return v.set ? v.v : kIdentity;
}

// The ellipsoid factor of an entry: the probability factor for an
// anisotropic atom, 1 for an isotropic one.
double ellipsoidFactor(int i) { return molther.bmark[sourceOf(i)] >= 0.0 ? probfac(plotopt.probab) : 1.0; }
// The ellipsoid of an entry in the view frame, x^T T x = 1.
Mat3 viewEllipsoid(int i, const Mat3& v) {
    Mat3 t = entryTensorInView(i, v);
    const double c = ellipsoidFactor(i), c2 = c * c;
    // Dividing the tensor by the factor squared stretches the half-axes by the factor: with factor
    // 2, a half-axis of 1 has its element fall from 1 to 0.25 and becomes 2.
    for (double& x : t) x /= c2;
    return t;
}
bool drawnAsEllipsoid(int i) {
    const int k = speciesOf(i);
    // Hydrogen and entries without a species are drawn as balls even in the ellipsoid style.
    return k != 0 && lists::celcon.atnum[k] != 1;
}

// The marker of the simple style at an atom's pixel position.
void simpleMarker(int i, int colour) {
    const int x = molat.scrpos[i][0], y = molat.scrpos[i][1];
    // This disc wipes the bond ends under the marker, leaving a gap round the smaller mark.
    gcircle(x, y, 4, bodyBackground(), 1, bodyBackground());
    if (isHydrogen(i)) {
        gcircle(x, y, 2, colour, 1, colour);
    } else if (isPeak(i)) {
        gcircle(x, y, 2, colour, 1, bodyBackground());
    } else if (isNewPeak(i)) {
        starmk(x, y, 4);
    } else {
        gcircle(x, y, 3, colour, 1, colour);
        gpoint(x + 1, y - 2, drawingColour(kHighlights));
    }
}

// The shaded ball's shape of each pixel radius, made once per picture.
class ShadeShapes {
public:
    const std::vector<ShadeShape>& of(int r) {
        auto it = shapes_.find(r);
        // References into a std::map stay valid as more radii are added, so the result can be
        // returned by reference.
        if (it == shapes_.end()) it = shapes_.emplace(r, shadedBallShape(r)).first;
        return it->second;
    }

private:
    std::map<int, std::vector<ShadeShape>> shapes_;
};

void shadePolygons(const std::vector<ShadePolygon>& polygons, int colour) {
    for (const ShadePolygon& p : polygons) {
        // Each shade is 16 colour numbers further on: colour 5 in shade 2 is 37.
        const int c = colour + 16 * p.shade;
        polygonOf(p.points, c, c);
    }
}

// ballpnt, with the shaded balls' shapes kept over a picture when shapes is given.
void drawBall(int atom, int x, int y, int r, int colour, ShadeShapes* shapes) {
    const int style = molbnd.pstyle;
    // The disc is two pixels wider than the ball, so a rim of background parts it from what lies
    // behind.
    gcircle(x, y, r + 2, bodyBackground(), 1, bodyBackground());
    if (isNewPeak(atom)) {
        starmk(x, y, r);
        return;
    }
    if (style == 3 || style == 5)
        gcircle(x, y, r, colour, 1, colour);
    else
        gcircle(x, y, r, colour, 0, 0);
    // The highlight appears only while labels are off; r = 10 puts a dot of radius 2 at x + 5, y -
    // 5.
    if (plotopt.lblon == 0 && (style == 3 || style == 4)) {
        const int h = drawingColour(kHighlights);
        gcircle(nint(x + 0.5 * r), nint(y - 0.5 * r), std::max(1, nint(0.2 * r)), h, 1, h);
    }
    if (style == 5 && r >= 1) {
        if (shapes)
            shadePolygons(placeShadedBall(shapes->of(r), x, y), colour);
        else
            ballshd(x, y, r, colour);
    }
}

}  // namespace

int entryColour(int i) {
    // A code that is set but names no species marks a ghost; an entry without a code keeps its own
    // colour.
    if (hasSpeciesCode(i) && speciesOf(i) == 0) return drawingColour(kGhost);
    return molat.colour[i];
}

void redraw() {
    int flag = 0;
    redraw(molview.fitmode, flag);
}

// The clip comes first and is opened to the whole picture only after the cell axes, so these are
// clipped as well. The style routines do not project the entries themselves, so new coordinates or
// a new scale show only after project has run.
void redraw(int fitmode, int& flag) {
    const int L = currentLevel();
    const auto& d = screen::dlglev;
    const bool busy = molbnd.pstyle != 1;
    if (busy) screen::busycur(1);
    screen::setclip(d.ix1[L], d.iy1[L], d.ix2[L], d.iy2[L]);
    winscl(fitmode);
    project();
    switch (molbnd.pstyle) {
        case 1: drawstk(1); break;
        case 2: drawsim(1); break;
        case 7: polydrw(1); break;
        default:
            // drawbal takes a radius above zero as an entry already reached, so old values would
            // let bonds appear before their ends.
            std::fill(molat.ballrad.begin(), molat.ballrad.end(), 0.0);
            drawbal(1);
            std::fill(molat.ballrad.begin(), molat.ballrad.end(), 0.0);
            break;
    }
    flag = 0;
    if (molview.perspd != 60.06) cellaxes();
    screen::setclip(0, 0, screen::grfgeom.width, screen::grfgeom.height);
    if (busy) screen::busycur(0);
}

void drawstk(int mode) {
    const DepthBands bands = modelBands();
    clearDrawingArea(mode);
    const int n = entryCount();
    std::vector<unsigned char> bonded(n + 1, 0);
    // Eight parallel arrays, one element per segment, filled for a single xwbond call.
    std::vector<int> xs, ys, xm, ym, xe, ye, c1, c2;
    // The two-colour segment from a to b, split at the midpoint.
    auto segment = [&](int a, int b, int ca, int cb) {
        const auto& pa = molat.scrpos[a];
        const auto& pb = molat.scrpos[b];
        xs.push_back(pa[0]);
        ys.push_back(pa[1]);
        // Whole pixels: 10 and 15 meet at 12.
        xm.push_back((pa[0] + pb[0]) / 2);
        ym.push_back((pa[1] + pb[1]) / 2);
        xe.push_back(pb[0]);
        ye.push_back(pb[1]);
        c1.push_back(ca);
        c2.push_back(cb);
    };
    const int count = std::clamp(molbnd.nbond, 0, molbnd.bondlim);
    for (int k = 1; k <= count; ++k) {
        const int a = std::abs(molbnd.bond1[k]), b = molbnd.bond2[k];
        if (a < 1 || a > n || b < 1 || b > n) continue;
        // Testing one end is enough, as cellfrm joins frame points only to each other.
        if (isAdditional(a) && (molview.frameon == 0 || polydsp.on == 1)) continue;
        if (plotopt.hydron != 1 && (isHydrogen(a) || isHydrogen(b))) continue;
        if (!visible(a) || !visible(b)) continue;
        bonded[a] = bonded[b] = 1;
        segment(a, b, pictureColour(a, bands), pictureColour(b, bands));
    }
    if (polydsp.on == 1) {
        // The sides of the polyhedra's faces (not the diagonals of their
        // fans), between the atoms of their vertices.
        const PolyPicture& pic = polydsp.picture;
        std::vector<unsigned char> side(pic.edges.size(), 0);
        // Marking first and drawing afterwards gives an edge shared by several triangles one
        // segment. Edge numbers in a triangle count from 1.
        for (const PolyTriangle& t : pic.triangles)
            for (int e : t.edge)
                if (e > 0 && t.face >= 0) side[static_cast<size_t>(e - 1)] = 1;
        for (size_t k = 0; k < pic.edges.size(); ++k) {
            if (!side[k]) continue;
            // Picture points count from 0 and entries from 1.
            const int a = pic.edges[k][0] + 1, b = pic.edges[k][1] + 1;
            if (a == b || a > molat.natoms || b > molat.natoms || !visible(a) || !visible(b)) continue;
            segment(a, b, 1, 1);
        }
    }
    if (!xs.empty())
        screen::xwbond(xs.data(), ys.data(), xm.data(), ym.data(), xe.data(), ye.data(), c1.data(), c2.data(),
                       static_cast<int>(xs.size()));
    // An atom without a segment would not show at all, so it gets a small circle.
    for (int i = 1; i <= molat.natoms; ++i)
        if (visible(i) && !bonded[i]) gcircle(molat.scrpos[i][0], molat.scrpos[i][1], 1, pictureColour(i, bands), 0, 0);
    labels();
}

void drawsim(int mode) {
    const DepthBands bands = modelBands();
    const int n = entryCount();
    sortAllByDepth();
    std::vector<unsigned char> marked(n + 1, 0);
    clearDrawingArea(mode);
    const BondIndex bonds = bondIndex();
    const int style = molbnd.pstyle;
    const bool markers = style == 2 || style == 7;
    const int back = bodyBackground();
    auto marker = [&](int i) {
        // An atom is marked done even when it gets no marker, so later bonds do not try again.
        if (isAdditional(i) || marked[i]) return;
        marked[i] = 1;
        if (!markers || hiddenHydrogen(i)) return;
        simpleMarker(i, pictureColour(i, bands));
    };
    for (int pos = 1; pos <= n; ++pos) {
        const int a = molat.order[pos];
        if (a < 1 || a > n || !visible(a)) continue;
        if (isAdditional(a) && (molview.frameon == 0 || polydsp.on == 1)) continue;
        if (hiddenPeak(a) || hiddenHydrogen(a)) continue;
        for (int id : bonds.of[a]) {
            const int p = bonds.ends[id][0], q = bonds.ends[id][1];
            const int other = p == a ? q : p;
            // A bond is drawn from its nearer end, when the farther things are already on the
            // screen; at equal depth either end draws it.
            if (molat.xyz[other][2] > molat.xyz[a][2]) continue;
            if (!visible(p) || !visible(q)) continue;
            const bool noLine = plotopt.hydron != 1 && (isHydrogen(p) || isHydrogen(q));
            if (!noLine) {
                const auto& sp = molat.scrpos[p];
                const auto& sq = molat.scrpos[q];
                const bool pull = style != 1 && !isAdditional(p);
                const PulledBond b = pulledBond(sp[0], sp[1], sq[0], sq[1], pull);
                // A strip of background first cuts the lines behind, so the bond seems to pass in
                // front.
                if (pull) polygonOf(b.strip, back, back);
                line(b.a[0], b.a[1], b.mid[0], b.mid[1], pictureColour(p, bands));
                line(b.mid[0], b.mid[1], b.b[0], b.b[1], pictureColour(q, bands));
            }
            // Markers follow the line, so their discs cover its ends.
            marker(p);
            marker(q);
        }
        // Atoms that no bond has marked, such as lone ones, are drawn here.
        if (!isAdditional(a) && !marked[a]) {
            marked[a] = 1;
            const int x = molat.scrpos[a][0], y = molat.scrpos[a][1];
            if (style == 1) {
                if (isNewPeak(a))
                    starmk(x, y, 4);
                else
                    gpoint(x, y, drawingColour(kHighlights));
            } else {
                simpleMarker(a, pictureColour(a, bands));
            }
        }
    }
    labels();
}

void drawbal(int mode) {
    const DepthBands bands = modelBands();
    const int n = entryCount();
    sortAllByDepth();
    const int style = molbnd.pstyle;
    const double pi = molbnd.pi;
    // The root mean square displacement from B = 8 pi^2 U: B = 4 gives 0.225. The floor of 0.01
    // keeps the radius above zero.
    auto rms = [&](int s) { return std::sqrt(std::max(std::fabs(molther.bval[s]), 0.01) / (8.0 * pi * pi)); };
    const bool byHeight = plotopt.balmode == 2 && style != 6;
    const bool byRadius = plotopt.balmode == 1 && style != 6;
    // Ball scale: the mean of the size measure over the shown atoms.
    double mean = 0.0, s = 0.0;
    if (byRadius) {
        // Back from pixels to model units, since the sticks are drawn in those.
        s = molview.scaleX > 0.0 ? molview.meanPixelRadius / molview.scaleX : 0.0;
    } else {
        double sum = 0.0;
        int count = 0;
        for (int i = 1; i <= molat.natoms; ++i) {
            if (!visible(i) || isPeak(i)) continue;
            const int src = sourceOf(i);
            sum += byHeight ? (src <= lists::kMaxPeaks ? lists::pktab.height[src] : 0.0) : rms(src);
            ++count;
        }
        mean = count > 0 ? sum / count : 0.0;
        s = mean;
        if (byHeight) s = mean != 0.0 ? lists::pktab.height[1] / mean * molat.disprad[1] : 0.0;
        // Kept in the shared state for the label sizes, so labelScale has to come after it.
        molview.meanPixelRadius = molview.scaleX * s;
    }
    const double rs = stickRadius(s);
    const auto scale = labelScale(molview.meanPixelRadius);
    clearDrawingArea(mode);
    const double wpp = molbnd.wpp[0];
    const Mat3 v = style == 6 ? viewMatrix() : kIdentity;
    const BondIndex bonds = bondIndex();
    std::vector<unsigned char> drawn(bonds.ends.size(), 0);
    ShadeShapes shapes;
    auto divided = [&](int i) {
        const double f = perspectiveFactor(i);
        return Vec3{molat.xyz[i][0] / f, molat.xyz[i][1] / f, molat.xyz[i][2] / f};
    };
    for (int pos = 1; pos <= n; ++pos) {
        const int a = molat.order[pos];
        if (a < 1 || a > n || !visible(a) || hiddenPeak(a) || hiddenHydrogen(a)) continue;
        const int c = pictureColour(a, bands);
        const double f = perspectiveFactor(a);
        const int src = sourceOf(a);
        double r = molat.disprad[a] / f;
        int pr = molat.scrpos[a][2];
        if (!isAdditional(a) && plotopt.balmode == 2 && mean != 0.0) {
            // Heights are scaled so that one equal to the mean gets the radius of entry 1: mean 50
            // and disprad 0.3 make a height of 100 a radius of 0.6.
            r = lists::pktab.height[src] / mean * molat.disprad[1];
            pr = nint(r * molview.scaleX);
        } else if (!isAdditional(a) && plotopt.balmode == 3) {
            r = rms(src);
            pr = nint(r * molview.scaleX);
        }
        // Set before the bonds are looked at: a bond waits until both its ends have a radius,
        // which is when the nearer one is reached.
        molat.ballrad[a] = r;
        const int x = molat.scrpos[a][0], y = molat.scrpos[a][1];
        for (int id : bonds.of[a]) {
            if (drawn[id]) continue;
            const int b0 = bonds.ends[id][0], b1 = bonds.ends[id][1];
            if (!(molat.ballrad[b0] > 0.0) || !(molat.ballrad[b1] > 0.0)) continue;
            if ((isAdditional(b0) || isAdditional(b1)) && molview.frameon == 0) continue;
            drawn[id] = 1;
            const int other = b0 == a ? b1 : b0;
            // p is the farther end and q the nearer one, the order in which clipBond gets them;
            // cb.e then lies at p and cb.s at q.
            const bool otherFarther = molat.xyz[other][2] <= molat.xyz[a][2];
            const int p = otherFarther ? other : a, q = otherFarther ? a : other;
            const Vec3 pd = divided(p), qd = divided(q);
            const double rq = isAdditional(q) ? molat.ballrad[q] - 4.0 * wpp : molat.ballrad[q];
            ClippedBond cb = clipBond(pd, qd, molat.ballrad[p], rq);
            if (!cb.drawn) continue;
            if (isAdditional(a)) {
                wline(cb.s[0], cb.s[1], cb.e[0], cb.e[1], c);
                continue;
            }
            if (style == 6) {
                const double fp = perspectiveFactor(p), fq = perspectiveFactor(q);
                if (drawnAsEllipsoid(p)) {
                    // The ball radius does not fit an ellipsoid, so the end moves to where the
                    // line of centres leaves its surface.
                    const Vec3 e = ellsurf({qd[0] - pd[0], qd[1] - pd[1], qd[2] - pd[2]}, viewEllipsoid(p, v));
                    cb.e = {(molat.xyz[p][0] + e[0]) / fp, (molat.xyz[p][1] + e[1]) / fp};
                }
                if (drawnAsEllipsoid(q)) {
                    const Vec3 e = ellsurf({pd[0] - qd[0], pd[1] - qd[1], pd[2] - qd[2]}, viewEllipsoid(q, v));
                    cb.s = {(molat.xyz[q][0] + e[0]) / fq, (molat.xyz[q][1] + e[1]) / fq};
                }
            }
            stick(cb.s[0], cb.s[1], cb.e[0], cb.e[1], cb.t, rs);
            if (style < 6) gcircle(x, y, pr, c, 0, 0);
        }
        if (isAdditional(a)) continue;
        // Drawn after the bonds that end here, so the atom covers their near ends.
        if (style == 6 && drawnAsEllipsoid(a))
            elldraw(a);
        else
            drawBall(a, x, y, pr, c, &shapes);
        if (style >= 4 && style <= 6 && isPeak(a)) {
            // The inner disc is kept to pr - 2 at most, then raised to 1 if smaller: pr = 20 gives
            // 10, pr = 3 gives 1.
            int ri = static_cast<int>(std::trunc(0.6 * pr - 2.0));
            ri = std::max(std::min(ri, pr - 2), 1);
            gcircle(x, y, ri, style == 5 ? c : 0, 1, 0);
        }
    }
    if (plotopt.lblon == 1) lbldraw(scale[0], scale[1], drawingColour(kLabels));
    // With mode 0 the radii stay in ballrad for the caller.
    if (mode != 0) std::fill(molat.ballrad.begin(), molat.ballrad.end(), 0.0);
}

void ballpnt(int atom, int x, int y, int r, int colour) { drawBall(atom, x, y, r, colour, nullptr); }

void ballshd(int x, int y, int r, int colour) { shadePolygons(placeShadedBall(shadedBallShape(r), x, y), colour); }

void stick(double x1, double y1, double x2, double y2, double t, double r) {
    const WorldMap map = currentWorldMap();
    const auto q = stickOutline(x1, y1, x2, y2, t, r);
    std::array<std::array<int, 2>, 5> px{};
    for (int i = 0; i < 5; ++i) px[i] = worldPixel(map, q[i][0], q[i][1]);
    // The fill is background, so the stick hides what was drawn behind it.
    polygonOf(px, drawingColour(kBonds), bodyBackground());
}

void elldraw(int a) {
    const Mat3 v = viewMatrix();
    const Mat3 t = entryTensorInView(a, v);
    const EllipsoidPicture pic = ellipsoidPicture(t, entryAxesInView(a, v), ellipsoidFactor(a));
    const WorldMap map = currentWorldMap();
    // One factor, that of the centre, serves the whole ellipsoid.
    const double f = perspectiveFactor(a);
    const Vec3& c = molat.xyz[a];
    auto pixel = [&](const Vec3& p) { return worldPixel(map, (c[0] + p[0]) / f, (c[1] + p[1]) / f); };
    const int colour = entryColour(a);
    std::vector<std::array<int, 2>> pts;
    for (const Vec3& p : pic.outline) pts.push_back(pixel(p));
    // The filled outline must come first, or it would wipe out the sections and axes.
    polygonOf(pts, colour, bodyBackground());
    for (int k = 0; k < 3; ++k) {
        pts.clear();
        for (const Vec3& p : pic.sections[k]) pts.push_back(pixel(p));
        polyline(pts, colour);
        const auto e = pixel(pic.axes[k]);
        line(molat.scrpos[a][0], molat.scrpos[a][1], e[0], e[1], colour);
    }
}

void colourCellFrame(int colour) {
    for (int k = 1; k <= molat.nadd; ++k) molat.colour[molat.natoms + k] = colour;
}

void cellfrm() {
    const int room = kMaxEntries - molat.natoms;
    // One table place stays free for the zero entry that ends the frame's bonds: with bondlim 1000
    // and 900 bonds there is room for 99.
    const int bondRoom = std::max(0, molbnd.bondlim - std::max(molbnd.nbond, 0) - 1);
    const CellFrame frame = cellFrame(molcel.orth, molsym.ncells, molview.cellson != 0, room, bondRoom);
    const int base = molat.natoms;
    const int points = static_cast<int>(frame.frac.size());
    for (int k = 1; k <= points; ++k) {
        const int i = base + k;
        molat.xyz[i] = mxv3(molcel.orth, frame.frac[k - 1]);
        molat.label[i].fill(' ');
        molat.colour[i] = drawingColour(kCellEdges);
        // Small but not zero, as drawbal skips a bond with an end of radius zero.
        molat.disprad[i] = 0.01;
        molat.bondrad[i] = 0.0;
        molat.order[i] = i;
        molat.srcatom[i] = 0;
        molat.genop[i] = 1;
        molat.ballrad[i] = 0.0;
    }
    molat.nadd = points;
    const int nb = static_cast<int>(frame.bonds.size());
    for (int m = 0; m < nb; ++m) {
        // Frame bonds fill the table from its end downwards, while the working list fills it from
        // 1, so the two do not meet as long as bondRoom is kept.
        molbnd.bond1[molbnd.bondlim - m] = base + frame.bonds[m][0];
        molbnd.bond2[molbnd.bondlim - m] = base + frame.bonds[m][1];
    }
    molbnd.nubond = nb;
    if (molbnd.bondlim - nb >= 1) {
        molbnd.bond1[molbnd.bondlim - nb] = 0;
        molbnd.bond2[molbnd.bondlim - nb] = 0;
    }
}

void cellaxes() {
    // Relies on the order of cellfrm's points: the first three are the ends of the axes and the
    // fourth is the origin.
    if (molat.nadd < 4) return;
    const int base = molat.natoms;
    const Vec3 o = molat.xyz[base + 4];
    std::array<Vec3, 4> pts{molat.xyz[base + 1], molat.xyz[base + 2], molat.xyz[base + 3], o};
    // 30 pixels in model units: at 15 pixels per unit, 2.0.
    const double len = molview.scaleX > 0.0 ? 30.0 / molview.scaleX : 0.0;
    for (int k = 0; k < 3; ++k) {
        const Vec3 d{pts[k][0] - o[0], pts[k][1] - o[1], pts[k][2] - o[2]};
        const double l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        // A vector too short to have a direction is left as it is.
        if (l > 1e-4) pts[k] = {o[0] + d[0] / l * len, o[1] + d[1] / l * len, o[2] + d[2] / l * len};
    }
    const WorldMap map = currentWorldMap();
    std::array<std::array<int, 2>, 4> px{};
    for (int k = 0; k < 4; ++k) {
        const double f = 1.0 - pts[k][2] / molview.perspd;
        // A point level with the viewer or behind cannot be projected, so no axes are drawn.
        if (!(f > 0.0)) return;
        px[k] = worldPixel(map, pts[k][0] / f, pts[k][1] / f);
    }
    const int L = currentLevel();
    // Shifts the figure so that its origin lies 40 pixels right of porgx and 40 above the window's
    // iy2, wherever the projection put it.
    const int dx = static_cast<int>(screen::grfgeom.porgx) + 40 - px[3][0];
    const int dy = screen::dlglev.iy2[L] - 40 - px[3][1];
    const int edges = drawingColour(kCellEdges);
    const int letters = screen::hardCopyDrawing() ? edges : drawingColour(kLabels);
    static constexpr const char* kAxis[3] = {"a", "b", "c"};
    for (int k = 0; k < 3; ++k) {
        const int x = px[k][0] + dx, y = px[k][1] + dy;
        line(x, y, px[3][0] + dx, px[3][1] + dy, edges);
        strktxt(kAxis[k], 1, x + 3, y - 3, 2.0, 2.0, letters);
    }
}

void lbldraw(double sx, double sy, int colour) {
    for (int i = 1; i <= molat.natoms; ++i) {
        if (hiddenHydrogen(i) || hiddenPeak(i) || !visible(i)) continue;
        const std::string_view label(molat.label[i].data(), molat.label[i].size());
        // The count 2 is given because the set contains a NUL, which would otherwise end it. A
        // label of blanks only gives npos, and adding 1 wraps that to 0.
        int n = static_cast<int>(label.find_last_not_of(" \0", std::string_view::npos, 2) + 1);
        if (n <= 0) continue;
        const std::string text = lblstr(label, n);
        const auto& p = molat.scrpos[i];
        // The text starts 3 n sx left of the atom, so four characters at sx = 1 start 12 pixels to
        // its left.
        const int x = static_cast<int>(std::trunc(p[0] - 3.0 * n * sx));
        const int y = static_cast<int>(std::trunc(label[0] == ' ' ? p[1] - 4.0 * sy : p[1] + 2.0 * sy));
        strktxt(text, 8, x, y, sx, sy, colour);
    }
}

void strktxt(std::string_view text, int length, int x, int y, double sx, double sy, int colour) {
    for (const PixelSegment& s : strokeSegments(text, length, x, y, sx, sy)) line(s.x1, s.y1, s.x2, s.y2, colour);
}

void wline(double x1, double y1, double x2, double y2, int colour) {
    const WorldMap map = currentWorldMap();
    const auto a = worldPixel(map, x1, y1), b = worldPixel(map, x2, y2);
    line(a[0], a[1], b[0], b[1], colour);
}

void gpoint(int x, int y, int colour) {
    screen::setcolor(colour);
    // A line of no length gives the single pixel.
    line(x, y, x, y, colour);
}

void gcircle(int x, int y, int r, int c1, int fill, int c2) {
    // The command takes the corner of the enclosing square and the diameter: centre 100, 50 and
    // radius 4 become 96, 46 and 8.
    int px[2] = {x - r, 0}, py[2] = {y - r, 0};
    // Without a fill, c2 is ignored.
    if (fill != 0)
        command(11, px, py, 2 * r, c1, c2);
    else
        command(10, px, py, 2 * r, c1, c1);
}

void starmk(int x, int y, int r) {
    const int h = drawingColour(kHighlights);
    for (const auto& s : starStrokes(x, y, r)) line(s[0], s[1], s[2], s[3], h);
}

void marknew() {
    const int n = entryCount();
    for (int i = 1; i <= n; ++i) {
        if (!visible(i) || !isNewPeak(i)) continue;
        if (isAdditional(i) && molview.frameon == 0) continue;
        starmk(molat.scrpos[i][0], molat.scrpos[i][1], 4);
    }
}

}  // namespace zix::model
