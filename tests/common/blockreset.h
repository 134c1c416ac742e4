// The start of an in-process run in a test: every unit closed and every
// shared block back to its starting state (through the owners' registered
// resets).
#pragma once

#include <gtest/gtest.h>

#include "control/blocks.h"

namespace zix::testing {

void freshRun();

// Puts one shared block back to its starting state through its owner's
// registered reset, leaving every other block and the open structure file
// as they are (the step of a test that clears one table before it is read
// back or built again). Fails the test when the owner registers no reset of
// that block alone.
template <typename Block>
void resetToStart(const Block& block) {
    ASSERT_TRUE(control::resetBlock(&block)) << "no reset of this block alone is registered";
}

}  // namespace zix::testing
