// The default chain run one command per job on one structure file (data,
// normal, invariants, phase, fourier, menu, each in a run of its own) ends
// every run ok and solves the structure as the one default job does: every
// run opens the file that the run before it wrote. On a generated set of ten
// atoms in P 21/c (tools/chain_testdata.py) and on the measured sets
// (skipped without them).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/common/jobrun.h"
#include "tests/common/measured.h"
#include "tests/common/scratch.h"

namespace zix {
namespace {

namespace fs = std::filesystem;

struct ChainSet {
    const char* name;
    std::string hkl;  // empty: one of the measured sets
    const char* cell;
    const char* spac;
    const char* cont;
};

void PrintTo(const ChainSet& s, std::ostream* os) { *os << s.name; }

// The best residual of the last recycling in a listing, -1 without one.
double bestResidual(const std::string& listing) {
    const std::string key = "Best R-Factor =";
    const auto p = listing.rfind(key);
    return p == std::string::npos ? -1.0 : std::atof(listing.c_str() + p + key.size());
}

std::string dataJob(const std::string& structure, const ChainSet& s, const char* end) {
    return "%structure " + structure + "\n%initialize\n%job chain\n%data\ncell " + s.cell + "\nspac " + s.spac +
           "\ncont " + s.cont + "\nfosq\nrefl d.hkl\n" + end + "\n";
}

class ChainTest : public ::testing::TestWithParam<ChainSet> {};

TEST_P(ChainTest, OneCommandPerJobEndsOkAndSolvesAsTheDefaultJob) {
    ChainSet s = GetParam();
    fs::path hkl = s.hkl;
    if (hkl.empty()) {
        ZIX_SKIP_WITHOUT_MEASURED_DATA();
        for (const testing::MeasuredSet& m : testing::kMeasuredSets)
            if (std::string(m.name) == s.name) hkl = testing::measuredFile(m);
    }
    testing::ScratchDir dir("zixchain_", "/tmp");
    fs::create_symlink(fs::absolute(hkl), dir.path() / "d.hkl");

    dir.write("c0.zix", dataJob("s", s, "%end"));
    const char* commands[] = {"normal", "invariants", "phase", "fourier", "menu"};
    for (int i = 0; i < 5; ++i)
        dir.write("c" + std::to_string(i + 1) + ".zix",
                  std::string("%structure s\n%job chain\n%") + commands[i] + "\n%end\n");
    for (int i = 0; i <= 5; ++i) {
        const std::string job = "c" + std::to_string(i);
        SCOPED_TRACE(job);
        EXPECT_EQ(testing::runProgram(dir.dir(), job + ".zix", dir.file(job + ".txt"), testing::programPath(), 900), 0);
        const std::string listing = testing::slurp(dir.file(job + ".out"));
        EXPECT_NE(listing.find("ZIX97 ends ok"), std::string::npos) << listing;
        ASSERT_EQ(listing.find("damaged"), std::string::npos) << listing;
    }
    const double chained = bestResidual(testing::slurp(dir.file("c4.out")));

    dir.write("one.zix", dataJob("t", s, "%continue"));
    ASSERT_EQ(testing::runProgram(dir.dir(), "one.zix", dir.file("one.txt"), testing::programPath(), 900), 0);
    const double whole = bestResidual(testing::slurp(dir.file("one.out")));
    EXPECT_GT(whole, 0.0);
    EXPECT_LT(whole, 25.0);
    EXPECT_DOUBLE_EQ(chained, whole);
}

INSTANTIATE_TEST_SUITE_P(
    Sets, ChainTest,
    ::testing::Values(ChainSet{"generated", std::string(ZIX_SOURCE_DIR) + "/tests/jobs/data/gen10_p21c.hkl",
                               "7.0106 9.1138 11.9181 90 109 90", "p 21/c", "c 28 n 4 o 8"},
                      ChainSet{"sucrose", "", "7.716 8.664 10.812 90 102.98 90", "p 21", "c 24 h 44 o 22"},
                      ChainSet{"thpp", "", "6.9196 14.5749 9.7248 90 90.637 90", "p 21/n", "c 40 h 40 f 8 n 16"},
                      ChainSet{"ru", "", "14.264 12.143 19.665 90 99.335 90", "p 21/c",
                               "c 156 h 188 n 4 o 4 p 8 ru 4"}),
    [](const ::testing::TestParamInfo<ChainSet>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zix
