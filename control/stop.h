// The single way a run ends.
//
// Every end of the run (the job's end, a fatal message, a numeric stop code,
// an interrupt, a run-time I/O error, a trapped floating-point exception)
// raises RunStop, which unwinds to the top of the computation thread
// (runGuarded). There the structure file and the listing are flushed and
// closed (closeAllFiles) and the exit status is handed back to main().
//
// Exit status of the process (also in README.md):
//   0  the job ended ok
//   1  run-time error (input/output failure, trapped floating-point exception)
//   2  the job ended in error (a negative status from a command or the reader,
//      or a fatal message about a list the job needs that is not stored yet)
//   3  fatal message (internal consistency failure, a damaged stored list)
//   4  numeric stop code (for example 7777 for an unknown generated command)
//   130 interrupted (Ctrl-C)
#pragma once

#include <string>
#include <string_view>

namespace zix::control {

enum ExitStatus : int {
    exitOk = 0,
    exitRuntime = 1,
    exitError = 2,
    exitFatal = 3,
    exitStopCode = 4,
    exitInterrupt = 130,
};

struct RunStop {
    int status;        // exit status of the process
    std::string text;  // stop text written on standard error ("OK", "ERROR", ...)
};

// Ends the run: raises RunStop. Never returns.
[[noreturn]] void zixstop(int status, std::string_view text);
// A numeric stop code (1234, 7777, ...): the code is the stop text.
[[noreturn]] void stopcode(int code);
// A run-time error: message on the listing and on standard error, status 1.
[[noreturn]] void runerror(std::string_view text);

// Flushes and closes the structure file and every other unit (the listing
// last). Safe to call more than once.
void closeAllFiles();

// Runs fn as the computation of a run: floating-point traps for invalid,
// divide-by-zero and overflow, RunStop and trapped exceptions caught here,
// files closed, stop text written. Returns the exit status. fn returning
// normally counts as an ok end.
int runGuarded(void (*fn)());

// Ctrl-C (SIGINT): the first asks the computation to stop at its next poll
// (through the stop routine, so that the files are closed); a second one
// ends the process at once.
void installInterruptHandler();

// Asks the running computation to stop (Ctrl-C); it stops at its next poll.
void requestInterrupt();
// Poll point: raises the interrupt stop when one was requested.
void checkInterrupt();
bool interruptRequested();
void clearInterrupt();

}  // namespace zix::control
