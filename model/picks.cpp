/*
 * Holds the shared pick list; its registered reset clears everything, whereas clearPicks only sets
 * the count to zero.
 */
#include "model/picks.h"

#include "control/blocks.h"

namespace zix::model {

PickList picks;

namespace {
[[maybe_unused]] const bool kResetRegistered =
    control::registerBlockReset(control::BlockOwner::model, [] { picks = PickList{}; });
}  // namespace

void clearPicks() { picks.npick = 0; }

void setPickFilter(int z) { picks.pickfilter = z; }

}  // namespace zix::model
