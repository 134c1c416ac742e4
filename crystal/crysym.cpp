#include "crystal/crysym.h"

#include "control/blocks.h"

namespace zix {

CrySym crysym;
SgTab sgtab;

// Starting state of the space group in core.
[[maybe_unused]] const bool kResetRegistered = registerBlockReset(BlockOwner::crystal, [] {
    crysym = CrySym{};
    sgtab = SgTab{};
});

}  // namespace zix
