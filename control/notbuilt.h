// Entry of a command whose section this build does not have.
#pragma once

namespace zix::control {

// Reports that a command has no section in this build and fails it.
void failNotBuilt(const char* command, int& status);

}  // namespace zix::control
