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
        runctl.wdir = dir.dir();
        setnames("struct");
        fnames.lst = namefield(dir.file("job.out"));
        int ios = 0;
        ASSERT_EQ(platform::opnseq(kUnitListing, dir.file("job.out"), 80, 0, 3, 1, ios), 0);
    }
    // The structure file (when a job opened it) and every unit closed, as
    // at the end of a run.
    void TearDown() override { closeall(); }
    // Puts the job on unit 5.
    void job(const std::string& text) {
        dir.write("job.zix", text);
        int ios = 0;
        ASSERT_EQ(platform::opnseq(kUnitInput, dir.file("job.zix"), 80, 0, 2, 1, ios), 0);
        fnames.inp = namefield(dir.file("job.zix"));
    }
    std::string listing() { return readListing(dir.file("job.out")); }
    ScratchDir dir;
};

}  // namespace zix::testing
