// The main routine of the computation and the start-up of a run.
#pragma once

#include <string>

namespace zix::program {

// Body of the computation thread: start-up, job reading, job running and
// the run end. Ends the run through the stop routine; never returns.
[[noreturn]] void mainprg();

// Installs the higher layers' services in the lower ones' seams.
void connectLayers();

// Instruction and listing files from the command line. status: 0, -1 (the
// listing cannot be opened, or no arguments without a window), -2 (the
// instruction file cannot be opened).
void inpproc(int& status, int& shown);

// The two command-line arguments (blank when not given).
void cmdline(std::string& arg1, int len1, std::string& arg2, int len2);

}  // namespace zix::program
