// The start of an in-process run in a test: every unit closed and every
// shared block back to its starting state (through the owners' registered
// resets).
#pragma once

namespace zix::testing {

void freshRun();

}  // namespace zix::testing
