/*
 * Runs the program from tests either to its end through a shell or as a forked child left running,
 * and copies it into a folder of its own. Both ways remove the display variables from the
 * environment.
 */
#include "tests/common/jobrun.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace zix::testing {

std::string programPath() { return std::string(ZIX_BIN_DIR) + "/zix97"; }

int runProgram(const std::string& cwd, const std::string& args, const std::string& outfile, const std::string& exe,
               int seconds) {
    const std::string limit = seconds > 0 ? "timeout " + std::to_string(seconds) + " " : "";
    // The shell changes folder first, so a relative outfile or exe is taken from cwd; args stays
    // unquoted and is split into words by the shell.
    const std::string cmd = "cd '" + cwd + "' && env -u DISPLAY -u WAYLAND_DISPLAY " + limit + "'" + exe + "' " +
                            args + " > '" + outfile + "' 2>&1";
    const int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// The child becomes the program itself, so a signal to the returned id reaches it directly; the id
// is -1 when fork fails, and the caller has to wait for the child.
int startProgram(const std::string& cwd, const std::string& job, const std::string& exe) {
    const pid_t pid = fork();
    if (pid == 0) {
        // The child leaves through _exit so that the parent's exit handlers and buffered output
        // are not run twice.
        if (chdir(cwd.c_str()) != 0) _exit(100);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr)) _exit(101);
        execl(exe.c_str(), exe.c_str(), job.c_str(), static_cast<char*>(nullptr));
        _exit(102);
    }
    return pid;
}

std::string installProgram(const std::string& home, const std::vector<std::string>& support) {
    namespace fs = std::filesystem;
    fs::create_directories(home);
    const fs::path bin(ZIX_BIN_DIR);
    fs::copy_file(bin / "zix97", fs::path(home) / "zix97", fs::copy_options::overwrite_existing);
    for (const auto& s : support) fs::copy_file(bin / s, fs::path(home) / s, fs::copy_options::overwrite_existing);
    return (fs::path(home) / "zix97").string();
}

std::string commandOutput(const std::string& cmd) {
    std::string out;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

}  // namespace zix::testing
