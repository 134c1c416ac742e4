// The interpretation entry on a structure file: crystal data from the
// stored lists, peaks from the peak table, results back into the peak
// table, the result codes and the connectivity list.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "control/runctl.h"
#include "crystal/spacegroup.h"
#include "lists/crystal_lists.h"
#include "lists/peak_list.h"
#include "lists/xenfile.h"
#include "phasing/interp.h"
#include "tests/crystal/crystal_lists_fixture.h"
#include "tests/lists/sffixture.h"

using zix::lists::connls;
using zix::lists::pktab;

namespace zix::test {
namespace {

class InterpretationEntry : public StructureFile {
protected:
    void storeCrystal() {
        const double cell[6] = {10.0, 11.0, 12.0, 90, 90, 90};
        testref::storeCarbonOxygenCrystal(cell, "p 1", 5, 1);
    }
    // A chain C-C-C-C-C-O lying across the cell edge at x = 1.
    void fillPeaks() {
        pktab.npk = 6;
        for (int k = 1; k <= 6; ++k) {
            const double x = 8.0 + 1.25 * (k - 1), y = 5.0 + (k % 2 == 0 ? 0.85 : 0.0);
            pktab.x[static_cast<size_t>(k)] = static_cast<float>(std::fmod(x / 10.0, 1.0));
            pktab.y[static_cast<size_t>(k)] = static_cast<float>(y / 11.0);
            pktab.z[static_cast<size_t>(k)] = 0.5f;
            pktab.height[static_cast<size_t>(k)] = k == 6 ? 130.0f : 100.0f - k;
            pktab.occ[static_cast<size_t>(k)] = 1.0f;
        }
        connls.count = -1;
    }
};

TEST_F(InterpretationEntry, ChainComesBackWholeWithItsCodesAndBonds) {
    storeCrystal();
    fillPeaks();
    phasing::PeakCodes codes{};
    int mode = 2;
    ASSERT_EQ(phasing::pkint(codes, mode, 0, phasing::InterpretDirectives{}, phasing::FixedAtoms{}), 0);
    EXPECT_EQ(mode, 2);
    for (int k = 1; k <= 6; ++k) EXPECT_EQ(codes[static_cast<size_t>(k)] % 100, 1) << k;
    // The bonds are those of the chain, and each joins the peaks as they now stand.
    ASSERT_EQ(connls.count, 5);
    for (int b = 1; b <= connls.count; ++b) {
        const int i = connls.e[static_cast<size_t>(b)][0], j = connls.e[static_cast<size_t>(b)][1];
        const double dx = (pktab.x[static_cast<size_t>(i)] - pktab.x[static_cast<size_t>(j)]) * 10.0;
        const double dy = (pktab.y[static_cast<size_t>(i)] - pktab.y[static_cast<size_t>(j)]) * 11.0;
        EXPECT_NEAR(std::hypot(dx, dy), 1.512, 0.01) << i << "-" << j;
    }
}

TEST_F(InterpretationEntry, NoPeaksLeaveEverythingAsItWas) {
    storeCrystal();
    pktab.npk = 0;
    connls.count = 3;
    phasing::PeakCodes codes{};
    codes[1] = 7;
    int mode = 1;
    EXPECT_EQ(phasing::pkint(codes, mode, 0, phasing::InterpretDirectives{}, phasing::FixedAtoms{}), 0);
    EXPECT_EQ(codes[1], 7);
    EXPECT_EQ(connls.count, 3);
}

}  // namespace
}  // namespace zix::test
