// The R summary of a recycling run: the best R and the rows of the
// residual table of step A and step B.
#include <gtest/gtest.h>

#include "tests/common/listing.h"
#include "tests/common/scratch.h"
#include "control/blocks.h"
#include "phasing/recycle.h"
#include "platform/units.h"

using zix::control::resetAllBlocks;
using zix::platform::closeUnit;

namespace zix::phasing {
namespace {

TEST(RecyclingSummary, BestRAndRows) {
    struct Case {
        const char* what;
        int n, last;
        bool interrupted;
        double best;
        const char* stepA;
        const char* stepB;  // nullptr: no step-B row
    } cases[] = {
        // rec 4: the first phase only, entries 1..4, the best is entry 4.
        {"rec 4", 4, 4, false, 40.0, "Step A: 70.00% 60.00% 50.00% 40.00%", nullptr},
        // rec 100 ended by a rise at cycle 9: entry 8 is the best.
        {"R rose", 100, 9, false, 25.0,
         "Step A: 70.00% 60.00% 50.00% 40.00% 35.00% 30.00%", "Step B: 28.00% 25.00% 26.00%"},
        // The same run interrupted: its last cycle counts.
        {"Break", 100, 9, true, 26.0, "Step A: 70.00%", "Step B: 28.00% 25.00% 26.00%"},
        {"rec 10", 10, 10, false, 23.0, "Step A: 70.00%", "Step B: 28.00% 25.00% 26.00% 23.00%"},
    };
    const double r[] = {0, 70, 60, 50, 40, 35, 30, 28, 25, 26, 23};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetAllBlocks();
        zix::testing::ScratchDir dir("zixrsum_");
        ASSERT_TRUE(zix::testing::openListing(dir.file("l.out")));
        RecyclingRun run;
        for (int i = 1; i <= c.last; ++i) run.rtable[static_cast<size_t>(i)] = r[i];
        run.rtable[101] = c.last;
        EXPECT_DOUBLE_EQ(rSummary(run, c.n, c.interrupted, 3), c.best);
        const std::string text = zix::testing::flat(zix::testing::readListing(dir.file("l.out")));
        EXPECT_NE(text.find(zix::testing::flat("Set no. 3")), std::string::npos) << text;
        EXPECT_NE(text.find(c.stepA), std::string::npos) << text;
        if (c.stepB)
            EXPECT_NE(text.find(c.stepB), std::string::npos) << text;
        else
            EXPECT_EQ(text.find("Step B"), std::string::npos) << text;
        closeUnit(6);
    }
}

}  // namespace
}  // namespace zix::phasing
