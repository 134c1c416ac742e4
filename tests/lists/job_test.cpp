// The structure file as a job meets it: the program itself run on small jobs
// over new, foreign, damaged and valid files.
#include <sys/wait.h>

#include <cstdlib>

#include "lists_fixture.h"

namespace zixtest {
namespace {

// The smallest job, with or without the request to initialise.
std::string job(bool initialise) {
    return std::string("%structure t1\n") + (initialise ? "%initialize\n" : "") + "%job Test\n%end\n";
}
const std::string kPlain = job(false);
const std::string kInit = job(true);

class JobTest : public ListsTest {
protected:
    // Runs zix97 on t1.zix in the test directory; returns the exit status.
    int run(const std::string& text) {
        std::ofstream(dir / "t1.zix") << text;
        std::string cmd = "cd '" + dir.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY '" +
                          std::string(ZIX_BIN_DIR) + "/zix97' t1 > stdout.txt 2>&1";
        int rc = std::system(cmd.c_str());
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    }
    std::string joblisting() {
        std::ifstream in(dir / "t1.out");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(JobTest, ForeignAndDamagedFilesAreRefusedUntilInitialised) {
    // A valid structure file holding one list, to damage below.
    ASSERT_EQ(open(false), 0);
    storelist(1, 40);
    zix::sfclose();
    auto valid = slurp(bin);
    auto damaged = valid;
    setraw(damaged, 1603, Word::ofInt(500));  // header length
    std::string text = "not a structure file\n";

    struct Case {
        const char* what;
        std::vector<unsigned char> file;
        const char* says;
    } cases[] = {
        {"text file", std::vector<unsigned char>(text.begin(), text.end()), "is not a binary structure file"},
        {"damaged header", damaged, "is damaged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        spit(bin, c.file);
        EXPECT_NE(run(kPlain), 0);
        EXPECT_EQ(slurp(bin), c.file) << "the file was changed";
        std::string msg = boxed(joblisting());
        EXPECT_NE(msg.find(c.says), std::string::npos) << joblisting();

        EXPECT_EQ(run(kInit), 0) << joblisting();
        EXPECT_EQ(slurp(bin).size(), 8192u);
        EXPECT_NE(joblisting().find("Direct access structure file has been initialized"), std::string::npos);
    }

    // A valid file is kept as it stands by a job that does not initialise.
    spit(bin, valid);
    EXPECT_EQ(run(kPlain), 0) << joblisting();
    EXPECT_EQ(slurp(bin), valid);
    EXPECT_NE(joblisting().find("Direct access structure file actually contains:"), std::string::npos);
}

}  // namespace
}  // namespace zixtest
