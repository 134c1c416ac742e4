#include <cstdio>

#include "screen/runlinks.h"
#include "screen/xwstate.h"

using zix::control::exitFatal;
using zix::control::zixstop;

namespace zix::screen {

void windowFatal(const std::string& out, const std::string& stopText) {
    if (!out.empty()) {
        std::printf("%s\n", out.c_str());
        std::fflush(stdout);
    }
    zixstop(exitFatal, stopText);
}

}  // namespace zix::screen
