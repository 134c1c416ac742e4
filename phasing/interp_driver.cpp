#include <cstdio>

#include "control/blocks.h"
#include "control/section.h"
#include "phasing/interp.h"
#include "platform/format.h"

namespace zix::phasing {

FixedAtoms pkfix;
InterpretDirectives pkdir;
InterpretAniso pkaniso;

// Starting state of the fixed-atom flags, the interpretation directives and
// the displacement parameters handed to the model display.
[[maybe_unused]] const bool kInterpResetRegistered = registerBlockReset(BlockOwner::phasing, [] {
    pkfix = FixedAtoms{};
    pkdir = InterpretDirectives{};
    pkaniso = InterpretAniso{};
});

int pkint(PeakCodes& codes, int& mode, int printLevel) {
    if (pktab.npk < 1) {
        listing("(A)", {listline({" No peaks to be interpretated Maincl can not run"})});
        return 0;
    }
    // The interpretation proper is not in yet: every peak keeps its species.
    for (int i = 1; i <= pktab.npk && i <= kMaxPeaks; ++i) codes[static_cast<size_t>(i)] = kNeglectedPeak;
    return 0;
}

}  // namespace zix::phasing
