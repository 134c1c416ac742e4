/*
 * Turns the model table into a polyhedra picture and draws it. keepModelLooks has to save labels,
 * radii and colours before showPolyPicture overwrites the entries with the picture's vertices;
 * restoreModelLooks puts them back. The shared polydsp holds the picture, the kept looks and a
 * bond list that polyPreview extends and polydrw draws. After showPolyPicture, vertex v of the
 * picture, counted from 0, is model entry v + 1, and the drawing code depends on that.
 */
#include "model/polydraw.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "control/blocks.h"
#include "control/msgout.h"
#include "control/plat.h"
#include "lists/peak_list.h"
#include "model/draw.h"
#include "model/load.h"
#include "model/view.h"
#include "screen/dialogkit.h"
#include "screen/palette.h"
#include "screen/screen.h"

using zix::control::BlockOwner;
using zix::control::registerBlockReset;

namespace zix::model {

PolyhedraDisplay polydsp;

namespace {

[[maybe_unused]] const bool kResetRegistered = registerBlockReset(BlockOwner::model, [] { polydsp = PolyhedraDisplay{}; });

constexpr int kBondColour = 14;  // the bonds of the polyhedra view
constexpr int kCellEdges = 12;   // position of the cell-edge colour among the drawing colours

int currentLevel() { return std::clamp(screen::dlglev.level, 1, screen::kMaxLevels); }

// The range test comes first, as it guards the two table accesses after it.
bool drawable(int atom) { return atom >= 1 && atom <= molat.natoms && isShown(molat.disprad[atom]) && molat.hiddenByView[atom] == 0; }

void polygon(int op, const std::vector<int>& xs, const std::vector<int>& ys, int c1, int c2) {
    int x[screen::kMaxPoints], y[screen::kMaxPoints];
    // Points beyond kMaxPoints are dropped, because the arrays handed to grcmd have a fixed size.
    const int n = std::min<int>(static_cast<int>(xs.size()), screen::kMaxPoints);
    std::copy_n(xs.begin(), n, x);
    std::copy_n(ys.begin(), n, y);
    control::grcmd(x, y, n, op, "", 0, c1, c2);
}

void reportFault(PolyFault fault) {
    if (fault == PolyFault::none) return;
    const std::string text = polyFaultText(fault);
    control::msgout(0, text, static_cast<int>(text.size()), 2);
}

}  // namespace

// `used` is indexed by atom number, so its element 0 is ignored; an atom beyond its end counts as
// unused. Atoms that are not shown are left out.
std::vector<LoneAtom> loneAtoms(std::span<const unsigned char> used) {
    std::vector<LoneAtom> out;
    for (int i = 1; i <= molsym.natoms0; ++i) {
        if (static_cast<size_t>(i) < used.size() && used[static_cast<size_t>(i)]) continue;
        if (!isShown(molat.disprad[i])) continue;
        const Vec3 frac{lists::pktab.x[i], lists::pktab.y[i], lists::pktab.z[i]};
        out.push_back({frac, i, molat.disprad[i], entryColour(i)});
    }
    return out;
}

// Atom i goes to element i - 1 of each kept list. A second call replaces the first, so call it
// only while the table still holds the model's own looks.
void keepModelLooks() {
    const int n = molsym.natoms0;
    polydsp.keptCount = n;
    polydsp.keptLabels.assign(molat.label.begin() + 1, molat.label.begin() + 1 + n);
    polydsp.keptRadii.assign(molat.disprad.begin() + 1, molat.disprad.begin() + 1 + n);
    polydsp.keptColours.assign(molat.colour.begin() + 1, molat.colour.begin() + 1 + n);
    polydsp.keptBondRadii.assign(molat.bondrad.begin() + 1, molat.bondrad.begin() + 1 + n);
}

void restoreModelLooks() {
    // With nothing kept the count is 0 and the table stays untouched.
    const int n = std::min(polydsp.keptCount, kMaxEntries);
    for (int i = 1; i <= n; ++i) {
        molat.label[i] = polydsp.keptLabels[static_cast<size_t>(i - 1)];
        molat.disprad[i] = polydsp.keptRadii[static_cast<size_t>(i - 1)];
        molat.colour[i] = polydsp.keptColours[static_cast<size_t>(i - 1)];
        molat.bondrad[i] = polydsp.keptBondRadii[static_cast<size_t>(i - 1)];
    }
}

void showPolyPicture(PolyPicture picture) {
    // A fault is reported but does not stop the picture from being shown.
    reportFault(picture.fault);
    // The looks of the source atoms before their entries are overwritten.
    const int n0 = molsym.natoms0;
    // Copies are needed because vertex k overwrites entry k, which a later vertex may still need
    // as its source. If vertex 1 comes from atom 5 and vertex 2 from atom 1, the second must find
    // the old label of atom 1.
    std::vector<std::array<char, 8>> label(molat.label.begin(), molat.label.begin() + n0 + 1);
    std::vector<double> disprad(molat.disprad.begin(), molat.disprad.begin() + n0 + 1);
    std::vector<double> bondrad(molat.bondrad.begin(), molat.bondrad.begin() + n0 + 1);
    std::vector<int> colour(static_cast<size_t>(n0) + 1);
    for (int i = 1; i <= n0; ++i) colour[static_cast<size_t>(i)] = entryColour(i);
    const int room = kMaxEntries - 8;
    // Vertices past the room are dropped; polydrw later passes over the faces that use them.
    const int nv = std::min<int>(static_cast<int>(picture.vertices.size()), room);
    for (int k = 1; k <= nv; ++k) {
        const PolyVertex& v = picture.vertices[static_cast<size_t>(k - 1)];
        // Source 0 stands for a vertex without a valid source atom: it gets a blank label, bond
        // radius 0 and colour 1.
        const int s = v.source >= 1 && v.source <= n0 ? v.source : 0;
        molat.xyz[k] = mxv3(molcel.orth, v.frac);
        molat.label[k] = s ? label[static_cast<size_t>(s)] : std::array<char, 8>{' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
        // The vertex's own radius comes first, then the size of the source's radius without its
        // sign, so -0.3 gives 0.3. What is still not positive, or would read as deleted when
        // negated, becomes 0.1, so each vertex has a positive radius.
        double r = v.radius > 0.0 ? v.radius : (s ? std::fabs(disprad[static_cast<size_t>(s)]) : 0.0);
        if (!(r > 0.0) || isDeleted(-r)) r = 0.1;
        molat.disprad[k] = r;
        molat.bondrad[k] = s ? bondrad[static_cast<size_t>(s)] : 0.0;
        molat.colour[k] = s ? colour[static_cast<size_t>(s)] : 1;
        molat.srcatom[k] = s;
        molat.genop[k] = 1;
        molat.order[k] = k;
        molat.ballrad[k] = 0.0;
        molat.hiddenByView[k] = 0;
    }
    molat.natoms = nv;
    polydsp.picture = std::move(picture);
    // The old bonds name entries of the previous table and would join the wrong points now.
    polydsp.bonds.clear();
    // Both calls come after natoms is set to the number of vertices.
    cellfrm();
    viewset();
    polydsp.on = 1;
    molbnd.pstyle = 7;
}

// Outlines each face whose corners are all drawable and returns the number of bonds added. Faces
// index ligandAtoms, which in turn gives model entries.
int polyPreview(const Hull& hull, std::span<const int> ligandAtoms, int colour) {
    const int L = currentLevel();
    const auto& d = screen::dlglev;
    screen::setclip(d.ix1[L], d.iy1[L], d.ix2[L], d.iy2[L]);
    int appended = 0;
    for (const auto& face : hull.faces) {
        std::vector<int> atoms, xs, ys;
        for (int l : face) atoms.push_back(ligandAtoms[static_cast<size_t>(l)]);
        if (!std::all_of(atoms.begin(), atoms.end(), drawable)) continue;
        for (size_t k = 0; k < atoms.size(); ++k) {
            xs.push_back(molat.scrpos[atoms[k]][0]);
            ys.push_back(molat.scrpos[atoms[k]][1]);
            // The modulo closes the ring: corners a, b, c give a-b, b-c and c-a. An edge shared by
            // two faces is added twice, so a tetrahedron gives 12 bonds for its 6 edges.
            polydsp.bonds.push_back({atoms[k], atoms[(k + 1) % atoms.size()]});
            ++appended;
        }
        polygon(13, xs, ys, colour, colour);
    }
    // The clip goes back to the whole window, so that later drawing is not confined to this dialog
    // level.
    screen::setclip(0, 0, screen::grfgeom.width, screen::grfgeom.height);
    return appended;
}

void polydrw(int mode) {
    if (mode != 1) return;
    const int L = currentLevel();
    const auto& d = screen::dlglev;
    screen::busycur(1);
    screen::setclip(d.ix1[L], d.iy1[L], d.ix2[L], d.iy2[L]);
    screen::clrwin();
    const PolyPicture& pic = polydsp.picture;
    const int nv = std::min<int>(static_cast<int>(pic.vertices.size()), molat.natoms);
    // Sized for all vertices so that polysrt can index it by vertex number; those beyond the table
    // stay at zero.
    std::vector<Vec3> view(pic.vertices.size());
    for (int k = 0; k < nv; ++k) view[static_cast<size_t>(k)] = molat.xyz[k + 1];
    const std::vector<PolyTriangle> order = polysrt(pic, view, molview.perspd);
    // Bonds are drawn before the faces, so a face drawn later covers the lines behind it.
    for (const auto& b : polydsp.bonds) {
        if (!drawable(b[0]) || !drawable(b[1])) continue;
        screen::drline(molat.scrpos[b[0]][0], molat.scrpos[b[0]][1], molat.scrpos[b[1]][0], molat.scrpos[b[1]][1],
                       kBondColour);
    }
    std::vector<unsigned char> faceDrawn(pic.faces.size(), 0);
    for (const PolyTriangle& t : order) {
        // A negative face number marks a lone atom, whose entry comes from the first vertex of its
        // triangle.
        if (t.face < 0) {
            // A lone atom: its ball.
            const int atom = triangleVertices(pic, t)[0] + 1;
            if (!drawable(atom)) continue;
            const auto& p = molat.scrpos[atom];
            ballpnt(atom, p[0], p[1], p[2], t.colour);
            continue;
        }
        // A face is drawn whole, with the first of its triangles in the order.
        if (faceDrawn[static_cast<size_t>(t.face)]) continue;
        const std::vector<int>& face = pic.faces[static_cast<size_t>(t.face)];
        // One corner that is missing or hidden drops the whole face.
        if (!std::all_of(face.begin(), face.end(), [](int v) { return drawable(v + 1); })) continue;
        faceDrawn[static_cast<size_t>(t.face)] = 1;
        std::vector<int> xs, ys;
        std::vector<Vec3> corners;
        for (int v : face) {
            xs.push_back(molat.scrpos[v + 1][0]);
            ys.push_back(molat.scrpos[v + 1][1]);
            corners.push_back(molat.xyz[v + 1]);
        }
        const int b = faceBrightness(corners);
        const int c = t.colour;
        polygon(14, xs, ys, c, c);
        // A face with brightness below 50 is drawn a second time over the first, with the colour
        // number raised by 16.
        if (b < 50) polygon(14, xs, ys, c + 16, c + 16);
        polygon(13, xs, ys, 0, 0);
    }
    if (molview.frameon != 0) {
        // The cell edges: the frame's bonds among the points behind the atoms.
        const int edges = screen::palette.drawuse[kCellEdges];
        // Takes the last nubond bonds, counting down from bondlim: with 100 and 12 these are 100
        // to 89. A bond is drawn only if both ends lie among the nadd entries behind the atoms, so
        // bonds that touch an atom are passed over.
        for (int k = molbnd.bondlim; k > molbnd.bondlim - molbnd.nubond && k >= 1; --k) {
            const int a = molbnd.bond1[k], b = molbnd.bond2[k];
            if (a <= molat.natoms || b <= molat.natoms || a > molat.natoms + molat.nadd || b > molat.natoms + molat.nadd)
                continue;
            if (molat.hiddenByView[a] || molat.hiddenByView[b]) continue;
            screen::drline(molat.scrpos[a][0], molat.scrpos[a][1], molat.scrpos[b][0], molat.scrpos[b][1], edges);
        }
    }
    screen::setclip(0, 0, screen::grfgeom.width, screen::grfgeom.height);
    screen::busycur(0);
}

}  // namespace zix::model
