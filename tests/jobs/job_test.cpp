// The structure file as a job meets it: the program itself run on small jobs
// over new, foreign, damaged and valid files.
#include <sys/wait.h>

#include <cstdlib>

#include "tests/lists/lists_fixture.h"
#include "tests/common/jobrun.h"

using zix::platform::Word;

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
        return zix::testing::runProgram(dir.string(), "t1", (dir / "stdout.txt").string());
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
    zix::lists::closeStructureFile();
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

namespace zixtest {
namespace {

// A data job on the shipped example's cell, group and content, reading the
// reflection file `refl`.
std::string dataJob(const std::string& refl, bool initialise) {
    return std::string("%structure t1\n") + (initialise ? "%initialize\n" : "") +
           "%job Test\n%data\ncell 7.9754 10.7302 14.8455 90 101.547 90\nspac p 21/c\n"
           "cont c 60 h 60 n 4 o 8\nrefl " + refl + "\n%end\n";
}

TEST_F(JobTest, AFailedDataJobLeavesEveryListAsItWas) {
    fs::copy_file(fs::path(ZIX_SOURCE_DIR) / "examples" / "example.hkl", dir / "good.hkl");
    ASSERT_EQ(run(dataJob("good.hkl", true)), 0) << joblisting();
    const auto before = slurp(bin);

    // The same reflections with a garbage line in the middle: the cell,
    // symmetry and content lists are written before the reflections fail.
    std::ifstream in(dir / "good.hkl");
    std::ofstream bad(dir / "bad.hkl");
    std::string line;
    for (int n = 0; std::getline(in, line); ++n) bad << (n == 500 ? "  1x  2   3   garbage\n" : line + "\n");
    bad.close();
    std::string failed = dataJob("bad.hkl", false);
    failed.replace(failed.find("cell 7.9754"), 11, "cell 7.9800");
    EXPECT_EQ(run(failed), 2);
    EXPECT_NE(joblisting().find("The structure file is left as it was before this command"), std::string::npos)
        << joblisting();
    EXPECT_EQ(slurp(bin), before);
    EXPECT_FALSE(fs::exists(dir / "t1.bin.jnl"));
}

}  // namespace
}  // namespace zixtest

namespace zixtest {
namespace {

// Reading the data again renumbers the reflections: the invariants, the
// seminvariants and the sets of phases built on the old list 7 are removed,
// and a phasing that needs them stops with the list it misses.
TEST_F(JobTest, NewReflectionsRemoveTheRelationsBuiltOnTheOldOnes) {
    fs::copy_file(fs::path(ZIX_SOURCE_DIR) / "examples" / "example.hkl", dir / "good.hkl");
    std::string first = dataJob("good.hkl", true);
    first.replace(first.find("%end"), 4, "%normal\n%invariants\n%seminvariants\n%end");
    ASSERT_EQ(run(first), 0) << joblisting();

    const std::vector<int> built{8, 10, 26};
    auto present = [&] {
        std::vector<int> found;
        EXPECT_EQ(open(false), 0);
        for (int t : built) {
            int times = 0, f = -1, l = 0, hl = 0, len = 0;
            zix::lists::dirget(t, times, f, l, hl, len);
            if (f > 0) found.push_back(t);
        }
        zix::lists::closeStructureFile();
        resetstate();
        return found;
    };
    ASSERT_EQ(present(), built);

    std::string again = dataJob("good.hkl", false);
    again.replace(again.find("refl good.hkl"), 13, "refl good.hkl\nrhom 0.3");
    ASSERT_EQ(run(again), 0) << joblisting();
    EXPECT_TRUE(present().empty());
    EXPECT_NE(joblisting().find("Removed with the previous reflections:"), std::string::npos) << joblisting();
    EXPECT_NE(joblisting().find("one-phase seminvariants"), std::string::npos);

    EXPECT_NE(run("%structure t1\n%job Test\n%phase\n%end\n"), 0);
    EXPECT_NE(joblisting().find("No triplets calculated"), std::string::npos) << joblisting();
    EXPECT_EQ(joblisting().find("ZIX97 ends ok"), std::string::npos);
}

}  // namespace
}  // namespace zixtest
