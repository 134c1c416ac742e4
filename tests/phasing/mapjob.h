// The "data" and "normal" sections run inside the test process on a fresh
// structure file, then a set of phases is stored as list 16 from a table
// of true phases and the map sections run on it; with the readers of what
// they left and the distance of peaks to atoms over the symmetry images.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "control/runctl.h"
#include "control/blocks.h"
#include "crystal/datsec.h"
#include "lists/crystal_lists.h"
#include "lists/layout/normalized.h"
#include "lists/liststore.h"
#include "lists/peak_list.h"
#include "lists/refl_lists.h"
#include "lists/strfile.h"
#include "lists/symmetry.h"
#include "phasing/entries.h"
#include "phasing/map_coefficients.h"
#include "platform/units.h"
#include "relations/normal.h"

namespace zix::test {

namespace fs = std::filesystem;

struct Cmd {
    int code;
    std::vector<std::string> lines;
};

struct Atom {
    std::string label;
    std::array<double, 3> x{};
};

// An entry of list 7 as the maps read it.
struct L7Ref {
    int h = 0, k = 0, l = 0;
    double e = 0.0;
};

class MapJob : public ::testing::Test {
protected:
    void SetUp() override {
        static int serial = 0;
        dir_ = fs::temp_directory_path() / ("zmap" + std::to_string(::getpid()) + "_" + std::to_string(++serial));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        sfclose();
        platform::iocloseall();
        if (!std::getenv("ZIX_KEEP")) fs::remove_all(dir_);
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    // Starts a run on a new structure file with the listing in job.out.
    void start() {
        sfclose();
        platform::iocloseall();
        resetAllBlocks();
        runctl.title = padded("map test", 80);
        supfil.xen = std::string(ZIX_SOURCE_DIR) + "/data/Korvane.xen";
        supfil.spg = std::string(ZIX_SOURCE_DIR) + "/data/Korvane.spg";
        runctl.wdir = dir_.string() + "/";
        setnames("t");
        fs::remove(dir_ / "t.bin");
        int ios = 0;
        ASSERT_EQ(platform::opnseq(kUnitListing, path("job.out"), 80, 0, 3, 1, ios), 0);
        std::string title = padded("map test", 80);
        int initd = 0, st = 0;
        sfopen(path("t.bin"), true, title, initd, st);
        ASSERT_EQ(st, 0);
        lstclr();
        consts.pi = M_PI;
        consts.twopi = 2 * M_PI;
        consts.rad = M_PI / 180.0;
        consts.deg = 180.0 / M_PI;
        for (int d = 0; d < 450; ++d) sintab[static_cast<size_t>(d)] = static_cast<float>(std::sin(d * M_PI / 180.0));
    }

    // Runs the commands in order, as the dispatcher does; the statuses.
    std::vector<int> run(const std::vector<Cmd>& cmds) {
        jobq = JobQ{};
        jobq.ncmd = static_cast<int>(cmds.size());
        int line = 0;
        for (size_t c = 0; c < cmds.size(); ++c) {
            jobq.code[c + 1] = cmds[c].code;
            jobq.ndir[c + 1] = static_cast<int>(cmds[c].lines.size());
            for (const std::string& l : cmds[c].lines) jobq.dir[static_cast<size_t>(++line)] = padded(l, 80);
        }
        std::vector<int> out;
        for (size_t c = 0; c < cmds.size(); ++c) {
            jobq.curpos = static_cast<int>(c) + 1;
            int status = 0;
            sfbegin();
            switch (cmds[c].code) {
                case cmdData: datsec(status); break;
                case cmdNormal: normal(status); break;
                case cmdFourier: fourier(status); break;
                case cmdPatterson: patterson(status); break;
                default: break;
            }
            if (status < 0) sfrollback();
            else sfcommit();
            out.push_back(status);
            if (status < 0) break;
        }
        platform::ioflush(kUnitListing);
        return out;
    }

    std::string listing() const {
        platform::ioflush(kUnitListing);
        std::stringstream ss;
        ss << std::ifstream(path("job.out")).rdbuf();
        return ss.str();
    }

    // The reflections of list 7 in list order, and the number phased.
    std::vector<L7Ref> list7(int& nrefOut) {
        std::vector<L7Ref> out;
        int count = 0, nref = 0, nzro = 0, p25 = 0, p26 = 0;
        opnl7(count, nref, nzro, p25, p26);
        std::array<platform::Word, 9> r{};
        for (int i = 0; i < count && nxtl7(r) == 0; ++i) out.push_back({r[0].i(), r[1].i(), r[2].i(), r[3].r()});
        nrefOut = nref;
        return out;
    }

    // Stores one set of phases (degrees, 0 for unknown: weight 0) for the
    // phased reflections of list 7.
    void storePhaseSet(const std::function<int(const L7Ref&)>& phaseOf) {
        int nref = 0;
        const auto refs = list7(nref);
        ASSERT_EQ(newl16(1), 0);
        std::vector<platform::Word> a1(1), a2(1);
        int n = 0;
        ASSERT_EQ(opnl16(a1, a2, n), 0);
        std::vector<float> w(static_cast<size_t>(nref));
        std::vector<int> ph(static_cast<size_t>(nref));
        for (int i = 0; i < nref; ++i) {
            const int p = phaseOf(refs[static_cast<size_t>(i)]);
            ph[static_cast<size_t>(i)] = p == 0 ? 360 : ((p % 360) + 360) % 360;
            if (ph[static_cast<size_t>(i)] == 0) ph[static_cast<size_t>(i)] = 360;
            w[static_cast<size_t>(i)] = p == 0 ? 0.0f : 1.0f;
        }
        std::array<platform::Word, 11> fom{};
        ASSERT_EQ(wrset(1, fom, w, ph), 0);
        a1[0] = platform::Word::ofReal(1.0);
        a2[0] = platform::Word::ofReal(1.0);
        ASSERT_EQ(updl16(a1, a2, 1), 0);
    }

    // The peaks of list 15 (x, y, z, height) in their order.
    static std::vector<std::array<double, 4>> storedPeaks() {
        int n = 0, p = 1, bonds = 0;
        std::vector<std::array<double, 4>> out;
        if (getl15(n, p, bonds) != 0) return out;
        for (int i = 1; i <= n; ++i) {
            const auto u = static_cast<size_t>(i);
            out.push_back({pktab.x[u], pktab.y[u], pktab.z[u], pktab.height[u]});
        }
        return out;
    }

    // Shortest distance in angstrom between a and the images of b under the
    // group in place and the lattice.
    static double distance(const std::array<double, 3>& a, const std::array<double, 3>& b) {
        const SpaceGroup& g = spaceGroup();
        const double ca = std::cos(fouprm.angdeg[0] * M_PI / 180), cb = std::cos(fouprm.angdeg[1] * M_PI / 180),
                     cg = std::cos(fouprm.angdeg[2] * M_PI / 180);
        const double A = fouprm.cell[0], B = fouprm.cell[1], C = fouprm.cell[2];
        const double gm[3][3] = {{A * A, A * B * cg, A * C * cb}, {A * B * cg, B * B, B * C * ca},
                                 {A * C * cb, B * C * ca, C * C}};
        const int points = g.points();
        double best = 1e9;
        for (int o = 0; o < g.nopall; ++o)
            for (int p = 0; p < points; ++p) {
                std::array<double, 3> y{};
                for (int i = 0; i < 3; ++i) {
                    y[i] = g.trn24[o][i] / 24.0;
                    for (int j = 0; j < 3; ++j) y[i] += g.rot[o][i][j] * b[j];
                }
                // Centring vectors of A, B, C, I, F and R lattices.
                static const double cen[7][4][3] = {
                    {{0, 0, 0}},
                    {{0, 0, 0}, {0, 0.5, 0.5}},
                    {{0, 0, 0}, {0.5, 0, 0.5}},
                    {{0, 0, 0}, {0.5, 0.5, 0}},
                    {{0, 0, 0}, {0.5, 0.5, 0.5}},
                    {{0, 0, 0}, {0, 0.5, 0.5}, {0.5, 0, 0.5}, {0.5, 0.5, 0}},
                    {{0, 0, 0}, {2.0 / 3, 1.0 / 3, 1.0 / 3}, {1.0 / 3, 2.0 / 3, 2.0 / 3}},
                };
                const int li = latticeIndex(g.lattice) - 1;
                double d[3];
                for (int i = 0; i < 3; ++i) {
                    d[i] = a[i] - y[i] - cen[li][p][i];
                    d[i] -= std::round(d[i]);
                }
                double s = 0;
                for (int i = 0; i < 3; ++i)
                    for (int j = 0; j < 3; ++j) s += d[i] * gm[i][j] * d[j];
                best = std::min(best, std::sqrt(std::max(0.0, s)));
            }
        return best;
    }

    fs::path dir_;
};

}  // namespace zix::test
