// Runs the program itself on small jobs in a scratch directory.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <regex>
#include <string>

#include "tests/common/testutil.h"
#include "tests/common/jobrun.h"

namespace zix {
namespace {

using testing::ScratchDir;

// Each test writes an instruction file into a fresh scratch directory, runs the program on it as a
// separate process and then judges it only from outside: by exit status, captured standard output
// and the files left on disk. The two helpers below start the run and read the output back once it
// has ended. The tests cover a normal end, the placing of output files, the listing sent to
// standard output, and runs that must fail.
struct ProgRun {
    int exitstatus = -1;
    std::string out;  // standard output
};

// Runs zix97 with the arguments in the directory cwd, without any display.
ProgRun zixin(const std::string& cwd, const std::string& args, const std::string& outfile) {
    ProgRun r;
    r.exitstatus = testing::runProgram(cwd, args, outfile);
    r.out = testing::slurp(outfile);
    return r;
}

ProgRun zix(const ScratchDir& dir, const std::string& args) {
    return zixin(dir.dir(), args, dir.file("stdout.txt"));
}

const char* kJob =
    "%structure t1\n"
    "%initialize\n"
    "%job Test\n"
    "%quartets\n"
    "%history\n"
    "%end\n";

// Strips blanks only, not tabs; a string of nothing but blanks comes back empty, and the empty
// test must come first because back() needs a character.
std::string rtrim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

TEST(Program, JobEndsOk) {
    ScratchDir dir;
    dir.write("t1.zix", kJob);
    const ProgRun r = zix(dir, "t1");
    EXPECT_EQ(r.exitstatus, 0) << r.out;
    const auto lst = testing::lines(testing::slurp(dir.file("t1.out")));
    // Guards the indexing from the end below, down to size() - 3.
    ASSERT_GE(lst.size(), 3u);
    // The whole line must match; the first digit of each time field may be a blank, as in "
    // 9:05:12".
    EXPECT_TRUE(std::regex_match(rtrim(lst.back()), std::regex(" At [ 0-9]\\d:[ 0-9]\\d:[ 0-9]\\d  ZIX97 ends ok")))
        << "[" << lst.back() << "]";
    EXPECT_EQ(lst[lst.size() - 2], "");
    EXPECT_EQ(lst[lst.size() - 3], "");
    EXPECT_EQ(std::filesystem::file_size(dir.file("t1.bin")), 8192u);
}

TEST(Program, ListingAndFilesBesideTheInstructionFile) {
    ScratchDir dir;
    // The dot in v1.2 checks that a folder name is not mistaken for a file extension.
    std::filesystem::create_directories(dir.file("runs/v1.2"));
    std::filesystem::create_directories(dir.file("work"));
    dir.write("runs/v1.2/t1.zix", kJob);
    const ProgRun r = zixin(dir.file("work"), "../runs/v1.2/t1.zix", dir.file("stdout.txt"));
    EXPECT_EQ(r.exitstatus, 0) << r.out;
    EXPECT_TRUE(std::filesystem::exists(dir.file("runs/v1.2/t1.out")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("runs/v1.2/t1.bin")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("work/t1.out")));
}

TEST(Program, TestModeWritesTheListingOnStandardOutput) {
    ScratchDir dir;
    dir.write("t1.zix", kJob);
    const ProgRun r = zix(dir, "t1.zix %test");
    EXPECT_EQ(r.exitstatus, 0);
    EXPECT_FALSE(std::filesystem::exists(dir.file("t1.out")));
    EXPECT_NE(r.out.find("ZIX97 ends ok"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Used commands & directives:"), std::string::npos);
}

TEST(Program, FailingRunsEndInError) {
    struct Case {
        const char* job;   // instruction file t2.zix
        const char* args;
        int status;
        const char* listed;  // text expected in t2.out ("" none)
    };
    // The last two cases, a missing instruction file and a second argument equal to the
    // instruction file, expect no listing text, so only their exit status is checked.
    const Case cases[] = {
        {"%structure t2\n%frob\n%end\n", "t2", 2, "Error in command %frob"},
        {"%structure t2\n%quartets\n", "t2", 2, "no   %end or %continue   command specified"},
        {"%structure t2\n%use missing.zix\n%quartets\n%end\n", "t2", 2, "Open error"},
        {"%structure t2\n%data\n%end\n", "t2", 2, "No cell parameters supplied"},
        {"%structure t2\n%end\n", "nothere", 2, ""},
        {"%structure t2\n%end\n", "t2 t2.zix", 2, ""},
    };
    for (const auto& c : cases) {
        // A new directory for each case, so that no t2.out of an earlier case can satisfy the
        // search.
        ScratchDir dir;
        dir.write("t2.zix", c.job);
        const ProgRun r = zix(dir, c.args);
        EXPECT_EQ(r.exitstatus, c.status) << c.job << r.out;
        if (*c.listed) {
            const std::string lst = testing::slurp(dir.file("t2.out"));
            EXPECT_NE(lst.find(c.listed), std::string::npos) << lst;
            const auto all = testing::lines(lst);
            ASSERT_FALSE(all.empty());
            EXPECT_NE(all.back().find("ZIX97 ends in error"), std::string::npos) << all.back();
        }
    }
    // The instruction file is never overwritten by its listing.
    ScratchDir dir;
    dir.write("t2.zix", "%structure t2\n%end\n");
    // The status is ignored here because the last case above already checks it.
    zix(dir, "t2 t2.zix");
    EXPECT_EQ(testing::slurp(dir.file("t2.zix")), "%structure t2\n%end\n");
}

}  // namespace
}  // namespace zix
