/*
 * Fails a command that has no section: status becomes -1 and an error naming it is reported.
 */
#include "control/notbuilt.h"

#include <string>

#include "control/section.h"

namespace zix::control {

void failNotBuilt(const char* command, int& status) {
    status = -1;
    const std::string text =
        std::string(" The command %") + command + " is not available in this build of the program";
    reportError(text);
}

}  // namespace zix::control
