// Entry of the "menu" command: the final residual of the structure and the
// model hand-over. The model session and the exchange files of other
// programs are not in this build; the section reports the residual of the
// atoms in list 15.
#include "refine/entries.h"

#include <cmath>
#include <string>

#include "control/runctl.h"
#include "control/section.h"
#include "crystal/refl6.h"
#include "crystal/speclib.h"
#include "lists/layout/reflections.h"
#include "lists/liststore.h"
#include "lists/peak_list.h"
#include "lists/refl_lists.h"
#include "lists/strfile.h"
#include "screen/window.h"

namespace zix {

namespace {

// The residual recorded in list 6's header (per cent), or -1 without it.
double list6Residual() {
    if (!listPresent(6)) return -1.0;
    int times = 0, first = 0, last = 0, hdrlen = 0, length = 0;
    dirget(6, times, first, last, hdrlen, length);
    if (first <= 0 || hdrlen < lists::l6::kLastR.word) return -1.0;
    std::array<Word, 1> w{};
    dskrd(first + lists::l6::kLastR.word - 1, w, 1);
    return w[0].r();
}

}  // namespace

// The final R of the model for the menu: from list 6's header when lists 5
// and 6 exist; shown in the status area in window mode. Returns the residual
// in per cent, -1 without a window.
double finmod() {
    if (grfgeom.wmode != 1) return -1.0;
    double r = -9999.0;
    if (listPresent(5)) {
        const double l6 = list6Residual();
        r = l6 >= 0.0 ? 0.01 * l6 : 0.0;
    }
    int n = 0, p = 1, bonds = 0;
    if (listPresent(15) && getl15(n, p, bonds) == 0) {
        lists::setPeakCount(n);
        if (r > 0.0) setLastResidual(r);
        putl15(pktab.npk, bonds);
    }
    dskfls();
    const double residual = 100.0 * runctl.lastr;
    if (residual > 0.1) {
        screen::setStatusText(fmtstr("(5h R = ,f5.2,1h%)", {residual}), 11);
    }
    return residual;
}

void menu(int& status) {
    status = 0;
    if (jobq.curpos == 1)
        sectionBanner("(/,/,/,A1,78('+'),/,/,' ZIX97 : Menu routine                  ',26X,'Release  97.01',/,/,' ',"
                      "20A4,/,' ',78('+'),/)");
    if (!listPresent(15)) {
        listing("(/,' *** error *** No coordinates in direct access file',/)");
        status = -1;
        return;
    }
    spcini();
    int n = 0, p = 1, bonds = 0;
    if (getl15(n, p, bonds) != 0) {
        status = -1;
        return;
    }
    lists::setPeakCount(n);
    finmod();
    if (!listPresent(7)) setLastResidual(0.0);
    const double r = 100.0 * runctl.lastr;
    if (r > 0.0) listing("(/,/,3X,'Final R value using',I4,' atoms is ',F7.2,'%')", {pktab.npk, r});
}

}  // namespace zix
