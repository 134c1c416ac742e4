// Entry of a command whose section this build does not have.
#pragma once

namespace zix {

// Reports that a command has no section in this build and fails it.
void notbuilt(const char* command, int& status);

}  // namespace zix
