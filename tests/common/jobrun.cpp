#include "tests/common/jobrun.h"

#include <sys/wait.h>

#include <cstdlib>

namespace zix::testing {

std::string programPath() { return std::string(ZIX_BIN_DIR) + "/zix97"; }

int runProgram(const std::string& cwd, const std::string& args, const std::string& outfile, const std::string& exe,
               int seconds) {
    const std::string limit = seconds > 0 ? "timeout " + std::to_string(seconds) + " " : "";
    const std::string cmd = "cd '" + cwd + "' && env -u DISPLAY -u WAYLAND_DISPLAY " + limit + "'" + exe + "' " +
                            args + " > '" + outfile + "' 2>&1";
    const int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

}  // namespace zix::testing
