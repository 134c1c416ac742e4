/*
 * Connects the matrix, box and packing kernels to the shared model store. A turn goes through
 * rotate, which builds the matrix, composes it into the stored orientation, moves the coordinates
 * and then refits the box. Packing takes fractional coordinates from the peak table and overwrites
 * the entries, so the cell geometry and symmetry must be loaded first. Entries are numbered from
 * 1, with the added points following the atoms, while the kernels take arrays that start at 0.
 */
#include "model/transforms.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "lists/peak_list.h"
#include "lists/symmetry.h"
#include "model/view.h"

namespace zix::model {

void storeCellGeometry(const CellGeometry& g) {
    molcel.orth = g.orth;
    molcel.deorth = g.deorth;
    molsym.cellpar = g.cellpar;
    molsym.recip = g.recip;
    molsym.recang = g.recang;
    molsym.reccos = g.reccos;
    molsym.volume = g.volume;
    molsym.margin = g.margin;
    molsym.ncells = {1, 1, 1};
}

void loadPackingSymmetry() {
    const PackingSymmetry s = packingSymmetry(lists::spaceGroup());
    molsym.nsymop = static_cast<int>(s.rot.size());
    for (int k = 0; k < molsym.nsymop; ++k) {
        molsym.symrot[k] = s.rot[k];
        molsym.symtrn[k] = s.trn[k];
    }
    molsym.latsym = s.letter;
    molsym.ncentr = static_cast<int>(s.centring.size());
    for (int k = 0; k < molsym.ncentr; ++k) molsym.cenvec[k] = s.centring[k];
}

// The new turn is multiplied from the left, so it acts after the turns already stored.
void rotcomp(const Mat3& a) {
    const ViewOrientation v = viewOrientation();
    storeViewOrientation(mxm3(a, v.set ? v.v : kIdentity));
}

namespace {
int entryCount() { return molat.natoms + molat.nadd; }

bool inFit(int i) {
    if (i > molat.natoms) return molview.frameon > 0;
    return molat.disprad[i] >= 0.0;
}
}  // namespace

void xfmall(const Mat3& m, int mode) {
    const int n = entryCount();
    if (mode == 1) {
        for (int i = 1; i <= n; ++i) molat.xyz[i] = mxv3(m, molat.xyz[i]);
        std::vector<double> z(n + 1);
        for (int i = 1; i <= n; ++i) z[i] = molat.xyz[i][2];
        // The order values are entry numbers from 1, so z and the radii keep an unused slot 0,
        // while the order span itself starts at its slot 1.
        depthOrder(std::span<int>(molat.order.data() + 1, n), z, std::span<const double>(molat.disprad.data(), n + 1));
        return;
    }
    std::vector<ViewEntry> entries;
    for (int i = 1; i <= n; ++i)
        if (inFit(i)) entries.push_back({molat.xyz[i], molat.disprad[i], true, false});
    const Box b = turnedBox(entries, m);
    auto& bb = molbnd.bbox;
    // Nothing is moved in this mode. The old box is kept and extended, so successive calls gather
    // the room needed by several orientations, and an empty result leaves it as it was.
    if (!isEmptyBox(b)) bb = {std::min(bb[0], b[0]), std::min(bb[1], b[1]), std::max(bb[2], b[2]), std::max(bb[3], b[3])};
}

void molbox() {
    const int n = entryCount();
    std::vector<ViewEntry> entries(n);
    for (int i = 1; i <= n; ++i) {
        ViewEntry& e = entries[i - 1];
        e.xyz = molat.xyz[i];
        e.disprad = molat.disprad[i];
        const bool atom = i <= molat.natoms;
        // An entry whose label starts with 'Q' counts only while peaks are shown, and a negative
        // display radius excludes any atom.
        const bool counted = e.disprad >= 0.0 && (plotopt.peakson == 1 || molat.label[i][0] != 'Q');
        // Points after the atoms can enlarge the box but do not shift the centre, so switching the
        // frame on leaves the atoms where they were.
        e.inCentre = atom && counted;
        e.inFit = atom ? counted : molview.frameon == 1;
    }
    const FitBox fit = molbox(entries, molview.perspd);
    // Hidden entries are shifted as well, otherwise they would be out of place when shown again.
    // Depth stays unchanged.
    for (int i = 1; i <= n; ++i) {
        molat.xyz[i][0] -= fit.cx;
        molat.xyz[i][1] -= fit.cy;
    }
    molbnd.bbox = fit.box;
}

// The whole of M goes into the orientation and onto the coordinates, so with a negative code
// whatever M held on entry is applied too.
void rotate(double angle, int axis, Mat3& m) {
    molbnd.rotang = angle;
    molbnd.rotaxis = axis < 0 ? -axis : axis;
    if (axis > 0) m = kIdentity;
    const long sel = std::lround(molbnd.axsel);
    // A selection outside 1..10 gives the zero vector, for which rotmat returns M without a
    // further turn.
    const Vec3 vector = sel >= 1 && sel <= 10 ? molbnd.axtab[sel] : Vec3{};
    m = rotmat(m, molbnd.rotang, molbnd.rotaxis, vector);
    rotcomp(m);
    // The old box no longer fits the turned model. It stays empty when the fit mode is 0, since
    // mode 1 of xfmall does not compute one.
    molbnd.bbox = kEmptyBox;
    xfmall(m, 1);
    if (molview.fitmode != 0) molbox();
}

int prinax(int mode) {
    std::vector<Vec3> points;
    std::vector<int> rows;
    for (int i = 1; i <= molat.natoms; ++i) {
        // Strictly positive: atoms of zero radius are left out here, although the box functions
        // count them.
        if (!(molat.disprad[i] > 0.0)) continue;
        if (mode == 1) {
            points.push_back(molat.xyz[i]);
        } else if (i <= lists::pktab.npk) {
            points.push_back({lists::pktab.x[i], lists::pktab.y[i], lists::pktab.z[i]});
            rows.push_back(i);
        }
    }
    const PrincipalAxes axes = principalAxes(points);
    // Returning before the first store keeps the previous axes in molcel.
    if (axes.count == 0) return 0;
    const Vec3& c = axes.centroid;
    if (mode == 1) {
        for (int i = 1; i <= entryCount(); ++i)
            for (int k = 0; k < 3; ++k) molat.xyz[i][k] -= c[k];
    } else {
        // Only the rows that entered the mean are moved here, whereas mode 1 shifts hidden entries
        // and added points too.
        for (int i : rows)
            lists::setPeakSite(i, static_cast<float>(lists::pktab.x[i] - c[0]), static_cast<float>(lists::pktab.y[i] - c[1]),
                               static_cast<float>(lists::pktab.z[i] - c[2]));
    }
    molcel.centroid = c;
    molcel.tensor = axes.tensor;
    molcel.eigval = axes.eigval;
    molcel.eigvec = axes.eigvec;
    return axes.count;
}

PackingSymmetry storedPackingSymmetry() {
    PackingSymmetry sym;
    for (int k = 0; k < molsym.nsymop; ++k) {
        sym.rot.push_back(molsym.symrot[k]);
        sym.trn.push_back(molsym.symtrn[k]);
    }
    // With no operators loaded the identity stands in, so that packing still has an operator to
    // apply.
    if (sym.rot.empty()) {
        sym.rot.push_back(kIdentity);
        sym.trn.push_back({0, 0, 0});
    }
    for (int k = 0; k < molsym.ncentr; ++k) sym.centring.push_back(molsym.cenvec[k]);
    sym.letter = molsym.latsym;
    return sym;
}

void storePackedEntries(const PackingResult& r) {
    const int n = static_cast<int>(r.entries.size());
    // Runs downwards because the source atoms occupy the low slots being overwritten. Entry 5 made
    // from atom 2 must copy slot 2 before entry 2 is written, which requires that srcatom is not
    // greater than i.
    for (int i = n; i >= 1; --i) {
        const PackedEntry& e = r.entries[static_cast<size_t>(i - 1)];
        const int s = e.srcatom;
        molat.label[i] = molat.label[s];
        molat.bondrad[i] = molat.bondrad[s];
        molat.disprad[i] = molat.disprad[s];
        molat.colour[i] = molat.colour[s];
        molat.srcatom[i] = s;
        molat.genop[i] = e.genop;
        molat.xyz[i] = mxv3(molcel.orth, e.frac);
        molat.order[i] = i;
    }
    molat.natoms = n;
}

PackingStop packModel() {
    const int n0 = molsym.natoms0;
    std::vector<Vec3> frac(n0);
    std::vector<unsigned char> deleted(n0);
    for (int i = 1; i <= n0; ++i) {
        frac[i - 1] = {lists::pktab.x[i], lists::pktab.y[i], lists::pktab.z[i]};
        deleted[i - 1] = isDeleted(molat.disprad[i]) ? 1 : 0;
    }
    const PackingResult r =
        molpack(frac, deleted, storedPackingSymmetry(), molsym.ncells, molsym.margin, kMaxEntries - molat.nadd);
    storePackedEntries(r);
    return r.stop;
}

}  // namespace zix::model
