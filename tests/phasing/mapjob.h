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
#include "tests/common/sectionjob.h"

namespace zix::test {

namespace fs = std::filesystem;

using testing::Cmd;
using testing::L7Entry;

struct Atom {
    std::string label;
    std::array<double, 3> x{};
};

class MapJob : public testing::SectionJob {
protected:
    MapJob() : SectionJob("map test") {}
    void runSection(int code, int& status) override {
        switch (code) {
            case control::cmdData: crystal::datsec(status); break;
            case control::cmdNormal: relations::normal(status); break;
            case control::cmdFourier: phasing::fourier(status); break;
            case control::cmdPatterson: phasing::patterson(status); break;
            default: break;
        }
    }

    // Stores one set of phases (degrees, 0 for unknown: weight 0) for the
    // phased reflections of list 7.
    void storePhaseSet(const std::function<int(const L7Entry&)>& phaseOf) {
        int nref = 0;
        const auto refs = list7(&nref);
        ASSERT_EQ(lists::newl16(1), 0);
        std::vector<platform::Word> a1(1), a2(1);
        int n = 0;
        ASSERT_EQ(lists::opnl16(a1, a2, n), 0);
        std::vector<float> w(static_cast<size_t>(nref));
        std::vector<int> ph(static_cast<size_t>(nref));
        for (int i = 0; i < nref; ++i) {
            const int p = phaseOf(refs[static_cast<size_t>(i)]);
            ph[static_cast<size_t>(i)] = p == 0 ? 360 : ((p % 360) + 360) % 360;
            if (ph[static_cast<size_t>(i)] == 0) ph[static_cast<size_t>(i)] = 360;
            w[static_cast<size_t>(i)] = p == 0 ? 0.0f : 1.0f;
        }
        std::array<platform::Word, 11> fom{};
        ASSERT_EQ(lists::wrset(1, fom, w, ph), 0);
        a1[0] = platform::Word::ofReal(1.0);
        a2[0] = platform::Word::ofReal(1.0);
        ASSERT_EQ(lists::updl16(a1, a2, 1), 0);
    }

    // The peaks of list 15 (x, y, z, height) in their order.
    static std::vector<std::array<double, 4>> storedPeaks() {
        int n = 0, p = 1, bonds = 0;
        std::vector<std::array<double, 4>> out;
        if (lists::getl15(n, p, bonds) != 0) return out;
        for (int i = 1; i <= n; ++i) {
            const auto u = static_cast<size_t>(i);
            out.push_back({lists::pktab.x[u], lists::pktab.y[u], lists::pktab.z[u], lists::pktab.height[u]});
        }
        return out;
    }

    // Shortest distance in angstrom between a and the images of b under the
    // group in place and the lattice.
    static double distance(const std::array<double, 3>& a, const std::array<double, 3>& b) {
        const lists::SpaceGroup& g = lists::spaceGroup();
        const double ca = std::cos(lists::fouprm.angdeg[0] * M_PI / 180), cb = std::cos(lists::fouprm.angdeg[1] * M_PI / 180),
                     cg = std::cos(lists::fouprm.angdeg[2] * M_PI / 180);
        const double A = lists::fouprm.cell[0], B = lists::fouprm.cell[1], C = lists::fouprm.cell[2];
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
                const int li = lists::latticeIndex(g.lattice) - 1;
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
};

}  // namespace zix::test
