// Sections run one after another inside the test process, as the
// dispatcher runs a job's commands: a scratch folder with a structure file
// (t.bin) and the listing (job.out), the commands with their directive lines
// in the job queue, each section's lists reaching the file when it ends ok.
// A test program derives its fixture from SectionJob and names the sections
// it links in runSection.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "control/blocks.h"
#include "control/runctl.h"
#include "lists/liststore.h"
#include "lists/refl_lists.h"
#include "lists/strfile.h"
#include "platform/units.h"
#include "tests/common/blockreset.h"
#include "tests/common/jobqueue.h"
#include "tests/common/scratch.h"

namespace zix::testing {

// An entry of list 7: indices, E, and the fifth word with the phase and its
// code packed.
struct L7Entry {
    int h = 0, k = 0, l = 0;
    double e = 0.0;
    int w5 = 0;
    int phase() const { return (std::abs(w5) % 32768) / 32; }
    int code() const { return (std::abs(w5) % 32768) % 32; }
};

// Opens the structure file at bin, every block reset first, for reading
// the lists a run left.
inline void openStructure(const std::string& bin) {
    control::resetAllBlocks();
    std::string title;
    int initialised = 0, status = 0;
    lists::openStructureFile(bin, false, title, initialised, status);
    EXPECT_EQ(status, 0);
    lists::lstclr();
}

class SectionJob : public ::testing::Test {
protected:
    explicit SectionJob(std::string title = "section test") : title_(std::move(title)) {}

    void TearDown() override {
        lists::closeStructureFile();
        platform::closeAllUnits();
    }

    // Runs the section of one command (the dispatcher's part); leaves the
    // command's code untouched when this program does not link it.
    virtual void runSection(int code, int& status) = 0;

    std::string path(const std::string& name) const { return dir_.file(name); }
    void write(const std::string& name, const std::string& text) const { dir_.write(name, text); }

    // Starts a run: every unit closed and block reset, the listing in a new
    // job.out, the structure file t.bin new (or, with fresh false, the one
    // an earlier run left) and open, the start-up's constants in place.
    void start(bool fresh = true) {
        lists::closeStructureFile();
        freshRun();
        control::runctl.title = control::padded(title_, 80);
        control::supfil.xen = std::string(ZIX_SOURCE_DIR) + "/data/Korvane.xen";
        control::supfil.spg = std::string(ZIX_SOURCE_DIR) + "/data/Korvane.spg";
        control::runctl.wdir = dir_.dir();
        control::setStructureNames("t");
        if (fresh) std::filesystem::remove(path("t.bin"));
        std::filesystem::remove(path("job.out"));
        int ios = 0;
        ASSERT_EQ(platform::opnseq(control::kUnitListing, path("job.out"), 80, 0, 3, 1, ios), 0);
        std::string title = control::padded(title_, 80);
        int initialised = 0, status = 0;
        lists::openStructureFile(path("t.bin"), fresh, title, initialised, status);
        ASSERT_EQ(status, 0);
        lists::lstclr();
        control::consts.pi = M_PI;
        control::consts.twopi = 2 * M_PI;
        control::consts.rad = M_PI / 180.0;
        control::consts.deg = 180.0 / M_PI;
        for (int d = 0; d < 450; ++d) control::sintab[static_cast<size_t>(d)] = static_cast<float>(std::sin(d * control::consts.rad));
    }

    // Runs the commands in order, each between beginSectionWrites and commitSectionWrites (or
    // rollbackSectionWrites after a negative status, which ends the job); the statuses.
    std::vector<int> runCommands(const Job& cmds) {
        setjob(cmds, 0);
        std::vector<int> out;
        for (size_t c = 0; c < cmds.size(); ++c) {
            control::jobq.curpos = static_cast<int>(c) + 1;
            int status = 0;
            lists::beginSectionWrites();
            runSection(cmds[c].code, status);
            if (status < 0) lists::rollbackSectionWrites();
            else lists::commitSectionWrites();
            out.push_back(status);
            if (status < 0) break;
        }
        platform::flushUnit(control::kUnitListing);
        return out;
    }

    // The listing written so far.
    std::string listing() const {
        platform::flushUnit(control::kUnitListing);
        return slurp(path("job.out"));
    }

    // The reflections of list 7 in list order; phased := how many of them
    // are to be phased.
    static std::vector<L7Entry> list7(int* phased = nullptr) {
        std::vector<L7Entry> out;
        int count = 0, nref = 0, nzro = 0, p25 = 0, p26 = 0;
        lists::opnl7(count, nref, nzro, p25, p26);
        std::array<platform::Word, 9> r{};
        for (int i = 0; i < count && lists::nxtl7(r) == 0; ++i)
            out.push_back({r[0].i(), r[1].i(), r[2].i(), r[3].r(), r[7].i()});
        if (phased) *phased = nref;
        return out;
    }

    // Whether list t is on the structure file.
    static bool stored(int t) {
        int times = 0, first = 0, last = 0, hdrlen = 0, length = 0;
        lists::dirget(t, times, first, last, hdrlen, length);
        return first > 0;
    }

    ScratchDir dir_{"zixjob_"};
    std::string title_;
};

}  // namespace zix::testing
