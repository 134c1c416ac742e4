// Two runs of the example in one process, each started afresh (every block
// reset): what a phase command keeps for the next phase command of its run
// (the divergence heading printed once) does not reach the next run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "control/runctl.h"
#include "crystal/datsec.h"
#include "phasing/entries.h"
#include "relations/entries.h"
#include "relations/normal.h"
#include "tests/common/sectionjob.h"

namespace zix::phasing {
namespace {

using testing::Job;

class FreshRuns : public testing::SectionJob {
protected:
    FreshRuns() : SectionJob("fresh runs") {}
    void runSection(int code, int& status) override {
        switch (code) {
            case control::cmdData: crystal::datsec(status); break;
            case control::cmdNormal: relations::normal(status); break;
            case control::cmdInvar: relations::invar(status); break;
            case control::cmdPhase: phase(status); break;
            default: break;
        }
    }
};

TEST_F(FreshRuns, EachRunListsTheDivergenceHeading) {
    std::filesystem::copy_file(std::string(ZIX_SOURCE_DIR) + "/examples/example.hkl", path("example.hkl"));
    const Job job = {{control::cmdData,
                      {"cell 7.9754 10.7302 14.8455 90 101.547 90", "spac p 21/c", "cont c 60 h 60 n 4 o 8", "fosq",
                       "refl " + path("example.hkl")}},
                     {control::cmdNormal, {}},
                     {control::cmdInvar, {}},
                     {control::cmdPhase, {"list 3", "maxt 2"}}};
    for (int run = 1; run <= 2; ++run) {
        start();
        const std::vector<int> statuses = runCommands(job);
        ASSERT_EQ(statuses.size(), job.size()) << "run " << run;
        for (int s : statuses) ASSERT_GE(s, 0) << "run " << run;
        EXPECT_NE(listing().find("divergence mapping"), std::string::npos) << "run " << run;
    }
}

}  // namespace
}  // namespace zix::phasing
