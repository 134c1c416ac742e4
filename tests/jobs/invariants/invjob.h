// A job of "data" (with reference phases), "normal" and "invariants" run by
// the program on a generated structure of tests/jobs/invariants/data (written by
// tools/invar_ref.py), and readers of what it stored.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>


#include "lists/crystal_lists.h"
#include "lists/invariant_lists.h"
#include "lists/liststore.h"
#include "lists/refl_lists.h"
#include "lists/strfile.h"
#include "lists/symmetry.h"
#include "tests/common/jobrun.h"
#include "tests/common/scratch.h"

namespace zix::test {

namespace fs = std::filesystem;

struct Case {
    std::string name, symbol, cell, content, normalDirs;
    int centric = 0;
};

inline Case readCase(const std::string& name) {
    std::ifstream in(std::string(ZIX_SOURCE_DIR) + "/tests/jobs/invariants/data/cases.txt");
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::stringstream ss(line);
        std::string x;
        while (std::getline(ss, x, '|')) f.push_back(x);
        if (f.size() >= 5 && f[0] == name) {
            Case c{f[0], f[1], f[2], f[3], f.size() > 5 ? f[5] : "", std::stoi(f[4])};
            return c;
        }
    }
    return {};
}

using Hkl = std::tuple<int, int, int>;

// The model's phase (degrees) of every reflection of the full sphere.
inline std::map<Hkl, double> readPhases(const std::string& file) {
    std::map<Hkl, double> out;
    std::ifstream in(file);
    int h, k, l;
    double p;
    while (in >> h >> k >> l >> p) out[{h, k, l}] = p;
    return out;
}

struct L7Rec {
    int h, k, l;
    float e;
    int w5;
};

// Runs the job in a scratch folder; the listing text is kept.
class InvJob : public ::testing::Test {
protected:
    void TearDown() override {
        if (open_) lists::closeStructureFile();
    }

    // Runs data + normal + invariants with the given directive lines of
    // "invariants"; returns the exit status.
    int runCase(const Case& c, const std::vector<std::string>& invDirs, const std::string& hklPath = "",
                const std::string& dataExtra = "know\nform (3i4,3f8.2)\n") {
        scratch_ = std::make_unique<testing::ScratchDir>("zixinv_" + c.name + "_");
        dir_ = scratch_->path();
        const std::string src =
            hklPath.empty() ? std::string(ZIX_SOURCE_DIR) + "/tests/jobs/invariants/data/" + c.name + ".hkl" : hklPath;
        fs::create_symlink(src, dir_ / "r.hkl");
        std::ostringstream job;
        job << "%structure t\n%initialize\n%job " << c.name << "\n%data\ncell " << c.cell << "\nspac " << c.symbol
            << "\ncont " << c.content << "\nrefl r.hkl\n" << dataExtra << "%normal\n";
        if (!c.normalDirs.empty()) job << c.normalDirs << "\n";
        job << "%invariants\n";
        for (const auto& d : invDirs) job << d << "\n";
        job << "%end\n";
        return runJob(job.str());
    }

    // Runs a job text in the scratch folder of the last runCase/prepare.
    int runJob(const std::string& text) {
        std::ofstream(dir_ / "t.zix") << text;
        const int rc = testing::runProgram(dir_.string(), "t.zix", (dir_ / "out.txt").string());
        std::stringstream ss;
        ss << std::ifstream(dir_ / "t.out").rdbuf();
        listing_ = ss.str();
        return rc;
    }

    void openBin() {
        std::string title(80, ' ');
        int init = 0, st = 0;
        lists::openStructureFile((dir_ / "t.bin").string(), false, title, init, st);
        ASSERT_EQ(st, 0);
        open_ = true;
        lists::lstclr();
        lists::getl2();
    }

    bool have(int t) {
        int times = 0, first = 0, last = 0, hdrlen = 0, length = 0;
        lists::dirget(t, times, first, last, hdrlen, length);
        return first > 0;
    }

    // The items of a relationship list as integer words (w words each).
    std::vector<int> items(int t, int& n, int c[4]) {
        int w = 0, s = 0;
        lists::relationshipItemSize(t, w, s);
        lists::getinv(-1, t, n, c[0], c[1], c[2], c[3], {});
        std::vector<platform::Word> buf(static_cast<size_t>(std::max(n, 1) * s));
        lists::getinv(0, t, n, c[0], c[1], c[2], c[3], buf);
        std::vector<int> out;
        for (int i = 0; i < n; ++i)
            for (int x = 0; x < w; ++x) out.push_back(buf[static_cast<size_t>(i * s + x)].i());
        return out;
    }

    std::vector<L7Rec> list7() {
        int count = 0, nref = 0, nzro = 0, p25 = 0, p26 = 0;
        lists::opnl7(count, nref, nzro, p25, p26);
        std::vector<L7Rec> out(static_cast<size_t>(count));
        platform::Word rec[9];
        for (auto& r : out) {
            lists::nxtl7(std::span<platform::Word>(rec, 9));
            r = {rec[0].i(), rec[1].i(), rec[2].i(), std::fabs(rec[3].r()), rec[7].i()};
        }
        return out;
    }

    // The vector sign * (h R_o) with the operators of list 2.
    static std::array<int, 3> form(const L7Rec& r, int o, int sign) {
        const auto& m = lists::spaceGroup().rot[o - 1];
        return {sign * (r.h * m[0][0] + r.k * m[1][0] + r.l * m[2][0]),
                sign * (r.h * m[0][1] + r.k * m[1][1] + r.l * m[2][1]),
                sign * (r.h * m[0][2] + r.k * m[1][2] + r.l * m[2][2])};
    }

    std::unique_ptr<testing::ScratchDir> scratch_;  // the folder of the last run
    fs::path dir_;
    std::string listing_;
    bool open_ = false;
};

}  // namespace zix::test
