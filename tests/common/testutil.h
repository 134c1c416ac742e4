// A job read in the test process: a scratch folder, the instruction file on
// unit 5 and a listing on unit 6 that can be read back.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "control/runctl.h"
#include "control/stop.h"
#include "platform/units.h"
#include "tests/common/blockreset.h"
#include "tests/common/listing.h"
#include "tests/common/scratch.h"

namespace zix::testing {

// A job read from a scratch directory: instruction file on unit 5, listing
// on unit 6, structure files beside them.
class JobFixture : public ::testing::Test {
protected:
    void SetUp() override {
        freshRun();
        control::runctl.wdir = dir.dir();
        control::setStructureNames("struct");
        control::fnames.lst = control::fileNameField(dir.file("job.out"));
        int ios = 0;
        ASSERT_EQ(platform::opnseq(control::kUnitListing, dir.file("job.out"), 80, 0, 3, 1, ios), 0);
    }
    // The structure file (when a job opened it) and every unit closed, as
    // at the end of a run.
    void TearDown() override { control::closeAllFiles(); }
    // Puts the job on unit 5.
    void job(const std::string& text) {
        dir.write("job.zix", text);
        int ios = 0;
        ASSERT_EQ(platform::opnseq(control::kUnitInput, dir.file("job.zix"), 80, 0, 2, 1, ios), 0);
        control::fnames.inp = control::fileNameField(dir.file("job.zix"));
    }
    std::string listing() { return readListing(dir.file("job.out")); }
    ScratchDir dir;
};

}  // namespace zix::testing
