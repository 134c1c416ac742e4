// A "data" command run inside the test process: a fresh structure file and
// listing in a scratch folder, the directive lines in the job, and readers
// of what the section stored.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "control/blocks.h"
#include "control/runctl.h"
#include "crystal/datsec.h"
#include "lists/liststore.h"
#include "lists/refl_lists.h"
#include "lists/strfile.h"
#include "platform/units.h"
#include "tests/common/listing.h"
#include "tests/common/scratch.h"
#include "tests/common/jobqueue.h"

namespace zix::test {

// One record of list 7 as the data section writes it.
struct L7 {
    int h, k, l;
    float key, f;
    int w5;
    float sig;
    int phase() const { return w5 / 32; }
    int code() const { return w5 % 32; }
};

class DataJob : public ::testing::Test {
protected:
    void SetUp() override {
        platform::closeAllUnits();
        control::resetAllBlocks();
        control::supfil.xen = std::string(ZIX_SOURCE_DIR) + "/data/Korvane.xen";
        control::supfil.spg = std::string(ZIX_SOURCE_DIR) + "/data/Korvane.spg";
        int ios = 0;
        ASSERT_EQ(platform::opnseq(control::kUnitListing, file("job.out"), 80, 0, 3, 1, ios), 0);
        std::string title = control::padded("Data test", 80);
        int initd = 0, status = 0;
        lists::openStructureFile(file("t.bin"), true, title, initd, status);
        ASSERT_EQ(status, 0);
        lists::lstclr();
    }
    void TearDown() override {
        lists::closeStructureFile();
        platform::closeAllUnits();
    }
    std::string file(const std::string& name) const { return scratch_.file(name); }
    void write(const std::string& name, const std::string& text) const { scratch_.write(name, text); }

    // Runs "data" with these directive lines; returns the status.
    int run(const std::vector<std::string>& lines) {
        testing::setjob({{control::cmdData, lines}}, 1);
        int status = 0;
        crystal::datsec(status);
        platform::flushUnit(control::kUnitListing);
        return status;
    }
    std::string listing() const { return testing::slurp(file("job.out")); }
    // The listing as one line of words (tests/common/listing.h).
    static std::string flat(const std::string& text) { return testing::flat(text); }
    bool listed(const std::string& text) const { return flat(listing()).find(flat(text).substr(1)) != std::string::npos; }
    bool stored(int t) {
        int times = 0, first = 0, last = 0, hdrlen = 0, length = 0;
        lists::dirget(t, times, first, last, hdrlen, length);
        return first > 0;
    }
    std::vector<L7> list7() {
        std::vector<L7> out;
        int count = 0, nref = 0, nzro = 0, p25 = 0, p26 = 0;
        lists::opnl7(count, nref, nzro, p25, p26);
        std::array<platform::Word, 9> r{};
        for (int i = 0; i < count && lists::nxtl7(r) == 0; ++i) {
            // The key word and F come back as read; word 5 and sigma unchanged.
            out.push_back({r[0].i(), r[1].i(), r[2].i(), r[3].r(), r[4].r(), r[7].i(), r[8].r()});
        }
        return out;
    }

private:
    testing::ScratchDir scratch_{"zds"};
};

// The directive lines of a small job in the given group, with reflections
// from the file name (none when empty).
inline std::vector<std::string> basejob(const std::string& cell, const std::string& spac, const std::string& refl) {
    std::vector<std::string> v = {"cell " + cell, "spac " + spac, "cont c 24 o 8"};
    if (!refl.empty()) v.push_back("refl " + refl);
    return v;
}

}  // namespace zix::test
