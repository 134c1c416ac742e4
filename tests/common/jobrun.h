// Runs the built program on a job, as a user would, without any display.
#pragma once

#include <string>
#include <vector>

namespace zix::testing {

// The executable of this build.
std::string programPath();

// Runs `exe args` in the folder cwd with its standard output and error in
// outfile; returns the exit status, or -1 when the program did not exit
// (killed by a signal). With seconds above 0 a run still going after that
// long is ended (status 124), so that a hang fails the test.
int runProgram(const std::string& cwd, const std::string& args, const std::string& outfile,
               const std::string& exe = programPath(), int seconds = 0);

// Starts the program on the job `job` (an instruction file in cwd) as a
// child process, without a display and with its output thrown away, and
// returns its process id at once (for tests that signal or kill it).
int startProgram(const std::string& cwd, const std::string& job, const std::string& exe = programPath());

// Copies the executable and the named support files of this build into the
// folder home (created) and returns the copy's path. A run keeps its
// Korvane.cfg, and the temporary file it rewrites it through, beside its
// executable: a test that kills runs gives them a copy of their own, so that
// what a killed run leaves behind stays in the test's folder and never lands
// beside the build's executable that every other test runs.
std::string installProgram(const std::string& home, const std::vector<std::string>& support);

// What a shell command writes on its standard output (empty when it cannot
// be started).
std::string commandOutput(const std::string& cmd);

}  // namespace zix::testing
