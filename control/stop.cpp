#include "control/stop.h"

#include <atomic>
#include <cfenv>
#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <exception>
#include <string>

#include <unistd.h>

#include "control/runctl.h"
#include "control/seams.h"
#include "platform/units.h"

using zix::platform::closeUnit;
using zix::platform::closeAllUnits;
using zix::platform::flushUnit;
using zix::platform::flushAllUnits;
using zix::platform::isUnitOpen;
using zix::platform::writeLine;

namespace zix::control {

namespace {

std::atomic<bool> g_interrupt{false};
std::atomic<bool> g_closing{false};

// Jump target of the floating-point trap: the top of the guarded computation.
thread_local sigjmp_buf* t_fpjump = nullptr;

void floatingPointHandler(int) {
    if (t_fpjump != nullptr) siglongjmp(*t_fpjump, 1);
    // A trap outside a guarded computation: nothing sensible is left to do.
    std::_Exit(exitRuntime);
}

void writeListing(std::string_view line) {
    if (isUnitOpen(kUnitListing)) writeLine(kUnitListing, line);
}

}  // namespace

void zixstop(int status, std::string_view text) { throw RunStop{status, std::string(text)}; }

void stopcode(int code) { zixstop(exitStopCode, std::to_string(code)); }

void runerror(std::string_view text) {
    writeListing(std::string(" Run-time error: ") + std::string(text));
    zixstop(exitRuntime, std::string("Run-time error: ") + std::string(text));
}

void closeAllFiles() {
    bool expected = false;
    if (!g_closing.compare_exchange_strong(expected, true)) return;
    // The structure file first, then everything else; the listing is closed
    // by closeAllUnits with the other units after its final flush. The block
    // buffers of the structure file are written back before its unit closes;
    // a write that fails then cannot stop the closing.
    try {
        closeStructure();
    } catch (...) {
    }
    if (isUnitOpen(kUnitStruct)) {
        flushUnit(kUnitStruct);
        closeUnit(kUnitStruct);
    }
    flushAllUnits();
    closeAllUnits();
    g_closing.store(false);
}

namespace {

void sigint(int) {
    if (g_interrupt.exchange(true)) {
        static const char msg[] = "\n zix97: interrupted\n";
        (void)!write(2, msg, sizeof msg - 1);
        _exit(exitInterrupt);
    }
}

}  // namespace

void installInterruptHandler() {
    struct sigaction sa {};
    sa.sa_handler = sigint;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
}

void requestInterrupt() { g_interrupt.store(true); }
bool interruptRequested() { return g_interrupt.load(); }
void clearInterrupt() { g_interrupt.store(false); }
void checkInterrupt() {
    if (g_interrupt.load()) zixstop(exitInterrupt, "Interrupted");
}

int runGuarded(void (*fn)()) {
    // volatile: it is set after sigsetjmp and read after a possible longjmp.
    volatile int status = exitOk;
    std::string text;
    sigjmp_buf jump;
    struct sigaction sa {};
    sa.sa_handler = floatingPointHandler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_NODEFER;
    sigaction(SIGFPE, &sa, nullptr);

    if (sigsetjmp(jump, 1) == 0) {
        t_fpjump = &jump;
        std::feclearexcept(FE_ALL_EXCEPT);
        feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
        try {
            fn();
        } catch (const RunStop& s) {
            status = s.status;
            text = s.text;
        } catch (const std::exception& e) {
            status = exitRuntime;
            text = std::string("Run-time error: ") + e.what();
            writeListing(" " + text);
        }
    } else {
        // Arrived from the floating-point trap.
        status = exitRuntime;
        text = "Run-time error: floating-point exception";
        fedisableexcept(FE_ALL_EXCEPT);
        std::feclearexcept(FE_ALL_EXCEPT);
        writeListing(" " + text);
    }
    t_fpjump = nullptr;
    fedisableexcept(FE_ALL_EXCEPT);
    std::feclearexcept(FE_ALL_EXCEPT);
    closeAllFiles();
    if (!text.empty()) std::fprintf(stderr, "%s\n", text.c_str());
    return status;
}

}  // namespace zix::control
