// Entry of the "lsq" command: the banner, the set-up, then structure-factor
// passes and shift steps in turn until either ends the refinement.
#include "refine/entries.h"

#include <vector>

#include "control/msgout.h"
#include "control/section.h"
#include "refine/lsqrun.h"
#include "refine/lsqset.h"
#include "refine/lsqsfc.h"
#include "refine/parmap.h"
#include "refine/shifts_section.h"

using zix::control::listing;
using zix::control::reportError;
using zix::control::sectionBanner;
using zix::control::stprog;

namespace zix::refine {

void lsq(int& status) {
    sectionBanner("(/,/,/,A1,78('+'),/,/,' Least-Squares Routine                 ',26X,'Release  97.01',/,/,' ',20A4,/,' ',"
                  "78('+'),/,/)");
    int table = 0;
    refine::lsqset(status, table, 0);
    if (status < 0) return;
    const std::string text = refine::lsqrun.scalePass == 0 ? " Scale computing" : " Start refining ";
    stprog(text, 16, 0, 0);
    refine::SfParams params;
    if (refine::lsqrun.savedRefine >= 0)
        params = refine::passParameters(refine::loadedParameterMap(), refine::layoutParameters(), refine::layoutBlockSizes());
    std::vector<std::vector<double>> normal;
    int shifted = 0;
    while (refine::lsqsfc(table, params, normal) >= 0 &&
           (shifted = refine::lsqshf(table, refine::lsqrun.bequivAlarm, normal)) >= 0) {
    }
    listing("(/,' ',78('+'),/,/)");
    // A shift step that could not apply its shifts (singular matrix, a
    // coordinate thrown out of the cell, shifts that are not finite) or a
    // pass that found the refinement diverging leaves list 5 as it was: the
    // refinement failed, and the job does not go on as if it had ended.
    if (refine::lsqrun.diverged == 1) reportError(" The refinement diverges: it stops, list 5 is not stored");
    if (shifted < 0 || refine::lsqrun.diverged == 1) status = -1;
}

}  // namespace zix::refine
