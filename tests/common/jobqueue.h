// A job put straight into the job queue and read back from it, for the
// tests of the generated commands (re-runs, the mixed-set rewrite).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "control/blocks.h"
#include "control/runctl.h"
#include "platform/units.h"
#include "tests/common/scratch.h"
#include "tests/common/blockreset.h"

namespace zix::testing {

// One command of a job with its directive lines (short texts; the job
// keeps them blank-padded to 80 characters).
struct Cmd {
    int code;
    std::vector<std::string> dirs;
    bool operator==(const Cmd&) const = default;
};
using Job = std::vector<Cmd>;

inline std::ostream& operator<<(std::ostream& os, const Cmd& c) {
    os << "{" << c.code;
    for (const auto& d : c.dirs) os << " '" << d << "'";
    return os << "}";
}

// Puts a job into jobq with the command at `running` running and its
// directive lines (and those of the commands before it) consumed.
inline void setjob(const Job& job, int running) {
    testing::resetToStart(control::jobq);
    for (auto& d : control::jobq.dir) d = std::string(80, ' ');
    int line = 0;
    for (std::size_t i = 0; i < job.size(); ++i) {
        const auto pos = i + 1;
        control::jobq.code[pos] = job[i].code;
        control::jobq.ndir[pos] = static_cast<int>(job[i].dirs.size());
        for (const auto& d : job[i].dirs) control::jobq.dir[static_cast<std::size_t>(++line)] = control::padded(d, 80);
        if (static_cast<int>(pos) == running) control::jobq.dirptr = line;
    }
    control::jobq.ncmd = static_cast<int>(job.size());
    control::jobq.curpos = running;
}

// The job as jobq holds it: commands 1..ncmd with their lines, trailing
// blanks cut.
inline Job getjob() {
    Job job;
    int line = 0;
    for (int i = 1; i <= control::jobq.ncmd; ++i) {
        Cmd c{control::jobq.code[static_cast<std::size_t>(i)], {}};
        for (int k = 0; k < control::jobq.ndir[static_cast<std::size_t>(i)]; ++k) {
            std::string d = control::jobq.dir[static_cast<std::size_t>(++line)];
            d.erase(d.find_last_not_of(' ') + 1);
            c.dirs.push_back(d);
        }
        job.push_back(c);
    }
    return job;
}

// Every unit closed and every block reset, with a listing on unit 6 in a
// scratch folder of its own (tag names it).
class QueueFixture : public ::testing::Test {
protected:
    explicit QueueFixture(const std::string& tag) : dir_("zix" + tag + "_"), path_(dir_.path() / "listing.out") {}
    void SetUp() override {
        platform::closeAllUnits();
        control::resetAllBlocks();
        int ios = 0;
        ASSERT_EQ(platform::opnseq(control::kUnitListing, path_.string(), 80, 0, 3, 1, ios), 0);
    }
    void TearDown() override { platform::closeAllUnits(); }
    ScratchDir dir_;
    std::filesystem::path path_;
};

}  // namespace zix::testing
