// Process entry point of zix97: the computation runs on its own thread
// (mainprg) while this thread serves the window; a batch run computes here.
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
    zix::control::setProgramArguments(argc, argv);
    zix::control::installInterruptHandler();
    // a batch run (no display) never loads the window library
    if (const zix::platform::InterfaceLoop loop = zix::platform::loadWindowBackend()) return loop(&computation, nullptr);
    return computation(nullptr);
}
