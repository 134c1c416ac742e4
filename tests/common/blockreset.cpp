#include "tests/common/blockreset.h"

#include "control/blocks.h"
#include "platform/units.h"

using zix::control::resetAllBlocks;
using zix::platform::iocloseall;

namespace zix::testing {

void freshRun() {
    iocloseall();
    resetAllBlocks();
}

}  // namespace zix::testing
