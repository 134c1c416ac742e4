// The "data", "normal", "invariants" and "seminvariants" sections run one after another
// inside the test process on a fresh structure file, with readers of what
// they stored and of the listing.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "control/runctl.h"
#include "crystal/datsec.h"
#include "relations/entries.h"
#include "relations/normal.h"
#include "lists/liststore.h"
#include "lists/refl_lists.h"
#include "lists/seminv_lists.h"
#include "lists/strfile.h"
#include "platform/units.h"

namespace zix::test {

namespace fs = std::filesystem;

struct L7Entry {
    int h = 0, k = 0, l = 0;
    double e = 0.0;
    int w5 = 0;
    int phase() const { return (std::abs(w5) % 32768) / 32; }
    int code() const { return (std::abs(w5) % 32768) % 32; }
};

// What the sections left behind.
struct Outcome {
    std::vector<int> status;      // per command
    std::vector<std::string> result;  // result line per command
    std::string listing;
    std::vector<L7Entry> list7;
    bool have26 = false, have27 = false;
    std::vector<lists::OnePhaseSeminv> l26;
    std::vector<lists::TwoPhaseSeminv> l27;
    int reliable26 = 0, reliable27 = 0;

    bool listed(const std::string& text) const { return listing.find(text) != std::string::npos; }
};

// One command of the job: its code and directive lines.
struct Cmd {
    int code;
    std::vector<std::string> lines;
};

class SeminvJob : public ::testing::Test {
protected:
    void SetUp() override {
        static int serial = 0;
        dir_ = fs::temp_directory_path() / ("zsem" + std::to_string(::getpid()) + "_" + std::to_string(++serial));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        sfclose();
        platform::iocloseall();
        if (!std::getenv("ZIX_KEEP")) fs::remove_all(dir_);
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    void write(const std::string& name, const std::string& text) const { std::ofstream(dir_ / name) << text; }

    // Runs the commands in order (a negative status ends the job, as the
    // dispatcher does) and reads the lists back: on a new structure file, or
    // with fresh false on the file the last run left.
    Outcome run(const std::vector<Cmd>& cmds, bool fresh = true) {
        sfclose();
        platform::iocloseall();
        runctl = RunCtl{};
        runctl.title = padded("seminvariants test", 80);
        jobq = JobQ{};
        supfil.xen = std::string(ZIX_SOURCE_DIR) + "/data/Korvane.xen";
        supfil.spg = std::string(ZIX_SOURCE_DIR) + "/data/Korvane.spg";
        if (fresh) fs::remove(dir_ / "t.bin");
        fs::remove(dir_ / "job.out");
        int ios = 0;
        EXPECT_EQ(platform::opnseq(kUnitListing, path("job.out"), 80, 0, 3, 1, ios), 0);
        std::string title = padded("seminvariants test", 80);
        int initd = 0, st = 0;
        sfopen(path("t.bin"), fresh, title, initd, st);
        EXPECT_EQ(st, 0);
        lstclr();
        for (int d = 0; d < 450; ++d) sintab[static_cast<size_t>(d)] = static_cast<float>(std::sin(d * M_PI / 180.0));
        jobq.ncmd = static_cast<int>(cmds.size());
        int line = 0;
        for (size_t c = 0; c < cmds.size(); ++c) {
            jobq.code[c + 1] = cmds[c].code;
            jobq.ndir[c + 1] = static_cast<int>(cmds[c].lines.size());
            for (const std::string& l : cmds[c].lines) jobq.dir[static_cast<size_t>(++line)] = padded(l, 80);
        }
        Outcome o;
        for (size_t c = 0; c < cmds.size(); ++c) {
            jobq.curpos = static_cast<int>(c) + 1;
            int status = 0;
            // As the dispatcher does: a command's lists reach the file together.
            sfbegin();
            if (cmds[c].code == cmdData) datsec(status);
            else if (cmds[c].code == cmdNormal) normal(status);
            else if (cmds[c].code == cmdSeminv) seminv(status);
            else if (cmds[c].code == cmdInvar) invar(status);
            if (status < 0) sfrollback();
            else sfcommit();
            o.status.push_back(status);
            o.result.push_back(jobq.result[c + 1]);
            if (status < 0) break;
        }
        platform::ioflush(kUnitListing);
        std::stringstream ss;
        ss << std::ifstream(path("job.out")).rdbuf();
        o.listing = ss.str();
        lstclr();
        if (stored(7)) {
            int count = 0, nref = 0, nzro = 0, p25 = 0, p26 = 0;
            opnl7(count, nref, nzro, p25, p26);
            std::array<platform::Word, 9> r{};
            for (int i = 0; i < count && nxtl7(r) == 0; ++i)
                o.list7.push_back({r[0].i(), r[1].i(), r[2].i(), r[3].r(), r[7].i()});
        }
        o.have26 = lists::getl26(o.l26, o.reliable26);
        o.have27 = lists::getl27(o.l27, o.reliable27);
        return o;
    }

    static bool stored(int t) {
        int times = 0, first = 0, last = 0, hdrlen = 0, length = 0;
        dirget(t, times, first, last, hdrlen, length);
        return first > 0;
    }

    fs::path dir_;
};

// The data section's lines for a reflection file of F (or F squared).
inline std::vector<std::string> dataLines(const std::string& cell, const std::string& spac, const std::string& cont,
                                          const std::string& refl, const std::vector<std::string>& more = {}) {
    std::vector<std::string> v = {"cell " + cell, "spac " + spac, "cont " + cont, "refl " + refl};
    v.insert(v.end(), more.begin(), more.end());
    return v;
}

}  // namespace zix::test
