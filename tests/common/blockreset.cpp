/*
 * Closes every unit first, then resets all shared blocks for an in-process run.
 */
#include "tests/common/blockreset.h"

#include "control/blocks.h"
#include "platform/units.h"

using zix::control::resetAllBlocks;
using zix::platform::closeAllUnits;

namespace zix::testing {

void freshRun() {
    closeAllUnits();
    resetAllBlocks();
}

}  // namespace zix::testing
