/*
 * Replaces the model in the store with a given list of balls and draws it once. The entries must
 * be filled before bonddst runs, and the box is widened before redraw.
 */
#include "model/startpic.h"

#include <algorithm>
#include <string>

#include "model/draw.h"
#include "model/load.h"
#include "model/store.h"
#include "screen/startdlg.h"
#include "screen/window.h"

namespace zix::model {

namespace {

// The perspective distance of the start-up picture (the drawing leaves out
// the axes tripod at it).
constexpr double kStartupPerspective = 60.06;

}  // namespace

void showBallModel(std::span<const BallAtom> atoms) {
    const int n = std::min(static_cast<int>(atoms.size()), kMaxEntries);
    molat.natoms = n;
    molat.nadd = 0;
    for (int i = 1; i <= n; ++i) {
        const BallAtom& a = atoms[static_cast<size_t>(i - 1)];
        molat.xyz[i] = {a.x, a.y, a.z};
        std::string label = a.label;
        // Pads or cuts to exactly 8 characters, the size of the store's label; a longer one would
        // be copied past its end.
        label.resize(8, ' ');
        std::copy(label.begin(), label.end(), molat.label[i].begin());
        molat.bondrad[i] = a.bondrad;
        molat.disprad[i] = a.disprad;
        molat.colour[i] = a.colour;
        // Each atom is its own source under the identity operator, so none counts as a copy.
        molat.srcatom[i] = i;
        molat.genop[i] = 1;
    }
    bonddst(99);
    // Makes room for whole balls, not just centres: x = 1 with radius 0.5 brings xmin to 0.5 or
    // less.
    for (int i = 1; i <= n; ++i) {
        molbnd.bbox[0] = std::min(molbnd.bbox[0], molat.xyz[i][0] - molat.disprad[i]);
        molbnd.bbox[1] = std::min(molbnd.bbox[1], molat.xyz[i][1] - molat.disprad[i]);
        molbnd.bbox[2] = std::max(molbnd.bbox[2], molat.xyz[i][0] + molat.disprad[i]);
        molbnd.bbox[3] = std::max(molbnd.bbox[3], molat.xyz[i][1] + molat.disprad[i]);
    }
    const auto& d = screen::dlglev;
    // The call returns the former origin, which is put back after the drawing.
    const double origin = screen::setPlotOriginX(d.border[d.level]);
    molbnd.pstyle = 2;
    molview.perspd = kStartupPerspective;
    int flag = 0;
    redraw(molview.fitmode, flag);
    screen::setPlotOriginX(origin);
    molbnd.pstyle = 0;
}

}  // namespace zix::model
