/*
 * Carries the inner rectangle of the current dialog level and the stored model through the view
 * kernels and writes the results back to the shared stores. winscl sets the window, scales and
 * offsets; project reads them back through currentWorldMap, so it must run after winscl whenever
 * the area or the window has changed.
 */
#include "model/fit.h"

#include <algorithm>
#include <vector>

#include "screen/window.h"

namespace zix::model {

namespace {
int currentLevel() { return std::clamp(screen::dlglev.level, 1, screen::kMaxLevels); }
}  // namespace

void winscl(int fitmode) {
    const int L = currentLevel();
    const auto& d = screen::dlglev;
    const double w = d.ix2[L] - d.ix1[L], h = d.iy2[L] - d.iy1[L];
    molbnd.area = {static_cast<double>(d.ix1[L]), static_cast<double>(d.iy1[L]), static_cast<double>(d.ix2[L]),
                   static_cast<double>(d.iy2[L]), w, h};
    molview.aspect = h > 0.0 && w > 0.0 ? w / h : 1.0;
    if (fitmode != 0) {
        const Box b = fitBox(molbnd.bbox, fitmode, molview.aspect);
        molbnd.bbox = b;
        // Mode 4 leaves the old window, scales and pixel size standing; area, aspect and box are
        // already updated.
        if (fitmode == 4) return;
        molbnd.wwin = b;
    }
    const WorldMap m = winmap(molbnd.wwin, molview.aspect, w, h, screen::grfgeom.porgx, screen::grfgeom.porgy,
                              d.iy2[L]);
    molbnd.wwin = m.wwin;
    molview.scaleX = m.scaleX;
    molview.scaleY = m.scaleY;
    molview.offsetX = m.offsetX;
    molview.offsetY = m.offsetY;
    molview.baseY = m.baseY;
    // World units per pixel: a window 12 wide over 600 pixels gives 0.02; an empty area gives 0
    // instead of a division by zero.
    molbnd.wpp = {w > 0.0 ? (m.wwin[2] - m.wwin[0]) / w : 0.0, h > 0.0 ? (m.wwin[3] - m.wwin[1]) / h : 0.0};
}

WorldMap currentWorldMap() {
    WorldMap m;
    m.wwin = molbnd.wwin;
    m.scaleX = molview.scaleX;
    m.scaleY = molview.scaleY;
    m.offsetX = molview.offsetX;
    m.offsetY = molview.offsetY;
    m.baseY = molview.baseY;
    return m;
}

void project() {
    const int n = molat.natoms + molat.nadd;
    std::vector<ViewEntry> entries(n);
    for (int i = 1; i <= n; ++i) entries[i - 1] = {molat.xyz[i], molat.disprad[i], false, false};
    const Projection p = project(entries, molat.natoms, currentWorldMap(), molview.perspd);
    for (int i = 1; i <= n; ++i) {
        molat.scrpos[i] = p.scrpos[i - 1];
        molat.hiddenByView[i] = p.visible[i - 1] ? 0 : 1;
    }
    molview.meanPixelRadius = p.meanRadius;
}

}  // namespace zix::model
