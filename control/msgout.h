// Message reporter and status line.
#pragma once

#include <string>
#include <string_view>

namespace zix::control {

// Message statuses with a meaning of their own.
constexpr int kMsgFatal = 1111;       // the run ends after the message
constexpr int kMsgScreenOnly = 2222;  // nothing on the listing

// Reports one message: boxed in stars on the listing (unless status is
// 2222) and in a message window when the graphics window is open. kind 1
// error, 9 notice, any other warning. Status 1111 ends the run. An error
// written on the listing is counted in runctl.errorsReported: the run then
// does not end ok.
void msgout(int status, std::string_view text, int len, int kind);
// Reports an error message as msgout does and ends the run as status 1111
// does, but with the given exit status.
[[noreturn]] void fatalMessage(std::string_view text, int exitStatus);

// Heading of a message: the running command's keyword (or "main program"),
// first letter upper-cased, followed by " module: ".
std::string messageHeading();

// Status text and progress bar at the foot of the window; window mode only.
void stprog(std::string_view text, int len, int done, int total);

}  // namespace zix::control
