/*
 * Sets single words of the model store for the session, and moves the whole model. The setters
 * only store values; nothing is redrawn or recomputed here.
 */
#include "model/session_words.h"

#include <algorithm>

namespace zix::model {

namespace {
// Entries count from 1; the setters ignore an index outside the table.
bool inStore(int i) { return i >= 1 && i <= kMaxEntries; }
}  // namespace

void setDisplayRadius(int i, double r) {
    if (inStore(i)) molat.disprad[static_cast<std::size_t>(i)] = r;
}

void setEditCode(int i, int code) {
    if (inStore(i)) molwrk.editcode[static_cast<std::size_t>(i)] = code;
}

void markModelChanged() { molview.modchg = 1; }

void setFitMode(int mode) { molview.fitmode = mode; }

void setPlotStyle(int style) { molbnd.pstyle = style; }

void setLabelsOption(int on) { plotopt.lblon = on; }

void setHydrogensOption(int on) { plotopt.hydron = on; }

void setFrameOption(int on) { molview.frameon = on; }

void setUserAxis(const Vec3& v) {
    molbnd.axsel = 1.0;
    molbnd.axtab[1] = v;
}

void shiftModel(const Vec3& c) {
    const int n = std::min(molat.natoms + molat.nadd, kMaxEntries);
    for (int i = 1; i <= n; ++i)
        for (int k = 0; k < 3; ++k) molat.xyz[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)] -= c[static_cast<std::size_t>(k)];
    // The window moves with the atoms, so their place in it stays: with c[0] = 2, an atom at 2
    // goes to 0 and window edges -5 and 5 to -7 and 3.
    molbnd.wwin[0] -= c[0];
    molbnd.wwin[2] -= c[0];
    molbnd.wwin[1] -= c[1];
    molbnd.wwin[3] -= c[1];
}

}  // namespace zix::model
