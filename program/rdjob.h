// Job reader, dispatcher and history.
#pragma once

#include <string>

namespace zix::program {

// Reads one job of the instruction file into jobq, acting at once on the
// read-time commands; then opens the structure file, deletes the cancelled
// lists and writes the job listing header.
//   line/linelen: work buffer (80 characters)
//   initd out: 1 when the structure file was initialised
//   endfl in/out: negative on entry; +1 at a normal end, +2 at a "%%" line
//   menufl out: 1 when the job holds "menu"
//   status out: 0, or -2 after a failure
void rdjob(std::string& line, int& linelen, int& initd, int& endfl, int& menufl, int& status);

// Runs the queued commands in order until the job ends or one fails.
void runjob(int& endfl, int& status);

// The "history" command.
void history();

// Deletes list type t from the structure file (nothing when absent).
void dellst(int t);

// Code of a command line's keyword (characters 2 to 5), 0 when none matches.
int commandCode(const std::string& line);

}  // namespace zix::program
