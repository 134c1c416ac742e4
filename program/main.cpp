// Process entry point of zix97: the computation runs on its own thread
// (mainprg); this thread serves the window, or just waits in a batch run.
#include <csignal>
#include <string>

#include "program/mainprg.h"
#include "control/runctl.h"
#include "control/stop.h"
#include "platform/display.h"

namespace {

int computation(void*) { return zix::control::runGuarded(&zix::program::mainprg); }

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) zix::control::cfgnam.args.emplace_back(argv[i]);
    zix::control::installInterruptHandler();
    zix::platform::useSdlDisplay();
    return zix::platform::runInterface(&computation, nullptr);
}
