/*
 * Defines the refinement's shared control and results words; the registered block reset restores
 * both, while resetLsqRun leaves the results alone.
 */
#include "refine/lsqrun.h"

#include "control/blocks.h"

using zix::control::BlockOwner;
using zix::control::registerBlockReset;

namespace zix::refine {

LsqRun lsqrun;
LsqRes lsqres;

namespace {
[[maybe_unused]] const bool kLsqRunResetRegistered = registerBlockReset(BlockOwner::refine, [] {
    lsqrun = LsqRun{};
    lsqres = LsqRes{};
});
}  // namespace

void resetLsqRun() { lsqrun = LsqRun{}; }

}  // namespace zix::refine
