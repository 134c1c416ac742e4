// A run killed at any moment, and most of all while it writes the structure
// file, leaves the file in the state before the run or in the state after
// it: never a mix. The number of killed runs is ZIX_KILL_RUNS (default 40).
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

#include "tests/common/jobrun.h"
#include "tests/lists/lists_fixture.h"

namespace zixtest {
namespace {

class KillRunTest : public ListsTest {
protected:
    // Starts zix97 on job t1.zix in the test directory: a copy of its own,
    // since a killed run leaves its temporary files beside the executable.
    pid_t start() { return zix::testing::startProgram(dir.string(), "t1", exe()); }
    const std::string& exe() {
        if (exe_.empty()) exe_ = zix::testing::installProgram((dir / "home").string(), {"Korvane.xen", "Korvane.pal", "Korvane.spg"});
        return exe_;
    }
    std::string exe_;
    int finish(pid_t pid) {
        int st = 0;
        waitpid(pid, &st, 0);
        return WIFEXITED(st) ? WEXITSTATUS(st) : -WTERMSIG(st);
    }
    int run(const std::string& job) {
        std::ofstream(dir / "t1.zix") << job;
        return finish(start());
    }
    static std::string textOf(const std::string& file) {
        std::ifstream in(file);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static std::string tailOf(const std::string& file, std::size_t lines) {
        std::ifstream in(file);
        std::vector<std::string> all;
        for (std::string l; std::getline(in, l);) all.push_back(l);
        std::string out;
        for (std::size_t k = all.size() > lines ? all.size() - lines : 0; k < all.size(); ++k) out += all[k] + "\n";
        return out;
    }
    std::string folderListing() const {
        std::string out;
        for (const auto& e : fs::directory_iterator(dir))
            out += e.path().filename().string() + " " +
                   (e.is_regular_file() ? std::to_string(e.file_size()) : std::string("-")) + "\n";
        return out;
    }
    // Every list's stored count (its header word 3) agrees with its
    // directory entry.
    static bool versionsAgree(const std::vector<unsigned char>& b) {
        for (int t = 1; t <= 39; ++t) {
            const int e = 1650 + 6 * t;
            if (rawword(b, e).i() != t) continue;
            const int times = rawword(b, e + 1).i(), first = rawword(b, e + 2).i();
            if (rawword(b, first + 2).r() != static_cast<float>(times)) return false;
        }
        return true;
    }
};

const char* kOpenOnly = "%structure t1\n%job Check\n%end\n";
const char* kNormal = "%structure t1\n%job Test\n%normal\n%end\n";

TEST_F(KillRunTest, AKilledRunLeavesTheOldOrTheNewFile) {
    fs::copy_file(fs::path(ZIX_SOURCE_DIR) / "examples" / "example.hkl", dir / "example.hkl");
    ASSERT_EQ(run("%structure t1\n%initialize\n%job Test\n%data\ncell 7.9754 10.7302 14.8455 90 101.547 90\n"
                  "spac p 21/c\ncont c 60 h 60 n 4 o 8\nrefl example.hkl\n%end\n"),
              0);
    const auto old = slurp(bin);
    // The two states as the next run sees them.
    ASSERT_EQ(run(kNormal), 0);
    ASSERT_EQ(run(kOpenOnly), 0);
    const auto fresh = slurp(bin);
    spit(bin, old);
    ASSERT_EQ(run(kOpenOnly), 0);
    const auto stale = slurp(bin);
    ASSERT_NE(fresh, stale);

    const char* env = std::getenv("ZIX_KILL_RUNS");
    const int runs = env ? std::atoi(env) : 40;
    std::mt19937 rng(12345);
    const fs::path jnl = bin.string() + ".jnl";
    int sawJournal = 0, keptOld = 0, gotNew = 0;
    for (int i = 0; i < runs; ++i) {
        spit(bin, old);
        std::ofstream(dir / "t1.zix") << kNormal;
        const pid_t pid = start();
        // Every other run is killed a moment after its journal appears, the
        // rest at a random moment of the run.
        const bool targeted = i % 2 == 0;
        const auto t0 = std::chrono::steady_clock::now();
        const auto delay = std::chrono::microseconds(
            std::uniform_int_distribution<int>(0, targeted ? 3000 : 60000)(rng));
        bool seen = false;
        struct stat st {};
        for (;;) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) goto ended;
            if (targeted && !seen && ::stat(jnl.c_str(), &st) == 0) {
                seen = true;
                std::this_thread::sleep_for(delay);
                break;
            }
            if (!targeted && std::chrono::steady_clock::now() - t0 >= delay) break;
            if (std::chrono::steady_clock::now() - t0 > std::chrono::seconds(60)) break;
        }
        kill(pid, SIGKILL);
        finish(pid);
    ended:
        if (fs::exists(jnl)) ++sawJournal;
        std::ofstream(dir / "t1.zix") << kOpenOnly;
        {
            // The run that opens the file after the kill: what it printed and
            // the end of its listing say why, should it fail.
            const std::string out = (dir / "check.txt").string();
            const int rc = zix::testing::runProgram(dir.string(), "t1", out, exe(), 600);
            ASSERT_EQ(rc, 0) << "run " << i << (targeted ? " (killed after its journal appeared)" : "")
                             << "\n--- output:\n" << textOf(out) << "\n--- end of the listing:\n"
                             << tailOf(lis.string(), 40) << "\n--- files:\n" << folderListing();
        }
        const auto now = slurp(bin);
        ASSERT_TRUE(now == stale || now == fresh) << "run " << i << ": a mix of the old and the new file";
        ASSERT_TRUE(versionsAgree(now)) << "run " << i;
        (now == stale ? keptOld : gotNew) += 1;
    }
    std::printf("killed runs: %d, journal left by the kill: %d, old file kept: %d, new file: %d\n", runs, sawJournal,
                keptOld, gotNew);
}

}  // namespace
}  // namespace zixtest
