// Thermal set-up on the model store: the stored tensor is U^-1 alone and
// the list's coefficients stay as they were whatever the probability.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "control/blocks.h"
#include "model/cell.h"
#include "model/ellipsoid.h"
#include "model/thermal.h"
#include "model/transforms.h"
#include "model/view.h"
#include "tests/phasing/group_of.h"

namespace zix::model {
namespace {

class ModelThermalSetup : public ::testing::Test {
protected:
    void SetUp() override {
        control::resetAllBlocks();
        lists::setSpaceGroup(testing::groupOf("p 21/c"));
        storeCellGeometry(cellGeometry({7.716, 8.664, 10.812, 90, 102.98, 90}));
        loadPackingSymmetry();
        molat.natoms = 2;
        molat.disprad[1] = molat.disprad[2] = 0.25;
    }
    void TearDown() override { control::resetAllBlocks(); }
};

TEST_F(ModelThermalSetup, ProbabilityNeverReachesTheStoredCoefficients) {
    const std::array<double, 6> bij{0.0061, -0.0004, 0.0019, 0.0043, 0.0002, 0.0030};
    ASSERT_FALSE(setupAtomThermal(1, true, bij, 0.0));
    const Mat3 uinv = molther.molaniso[1];
    for (double p : {0.5, 0.9, 0.99}) {
        plotopt.probab = p;
        plotopt.probfac = probfac(p);
        EXPECT_EQ(std::memcmp(molther.bij[1].data(), bij.data(), sizeof bij), 0);
        EXPECT_EQ(molther.molaniso[1], uinv);
    }
    // The way back from the stored tensor gives the coefficients again.
    const auto back = coefficientsOf(uinv, molcel.deorth);
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(back[k], bij[k], 1e-12);
    EXPECT_GT(molther.bmark[1], 0.0);
    // An isotropic atom is marked by -B.
    ASSERT_FALSE(setupAtomThermal(2, false, {}, 3.0));
    EXPECT_EQ(molther.bmark[2], -3.0);
    EXPECT_NEAR(molther.molaniso[2][0], 8.0 * M_PI * M_PI / 3.0, 1e-9);
}

// Coefficients that give no ellipsoid make the atom isotropic, and the
// session's refinement conditions hear of that atom (and of no other).
std::vector<int> g_madeIsotropic;
TEST_F(ModelThermalSetup, FailedCoefficientsAreReportedToTheInstalledServices) {
    static const ThermalServices kRecord{[](int atom) { g_madeIsotropic.push_back(atom); }};
    installThermalServices(&kRecord);
    g_madeIsotropic.clear();
    EXPECT_FALSE(setupAtomThermal(1, true, {0.0061, -0.0004, 0.0019, 0.0043, 0.0002, 0.0030}, 0.0));
    EXPECT_TRUE(setupAtomThermal(2, true, {-0.0061, 0.0, 0.0, 0.0043, 0.0, 0.0030}, 0.0));
    installThermalServices(nullptr);
    EXPECT_EQ(g_madeIsotropic, std::vector<int>{2});
    EXPECT_EQ(molwrk.probflag[2], 1);
    EXPECT_TRUE(setupAtomThermal(2, true, {-0.0061, 0.0, 0.0, 0.0043, 0.0, 0.0030}, 0.0));  // batch: nothing heard
    EXPECT_EQ(g_madeIsotropic.size(), 1u);
}

TEST_F(ModelThermalSetup, CopiesShowTheSourceTensorTurnedByTheirOperator) {
    const std::array<double, 6> bij{0.0061, -0.0004, 0.0019, 0.0043, 0.0002, 0.0030};
    setupAtomThermal(1, true, bij, 0.0);
    const Mat3 v = rotmat(rotmat(kIdentity, 25, 1, {}), 40, 2, {});
    Mat3 u{};
    ASSERT_TRUE(minv3(molther.molaniso[1], u));
    for (int op = 1; op <= molsym.nsymop; ++op) {
        molat.srcatom[2] = 1;
        molat.genop[2] = op;
        // The copy's U is C U C^T with C = orth R deorth, seen through V.
        const Mat3 c = mxm3(mxm3(molcel.orth, molsym.symrot[op - 1]), molcel.deorth);
        Mat3 want{};
        ASSERT_TRUE(minv3(congruence(v, congruence(c, u)), want));
        const Mat3 got = entryTensorInView(2, v);
        for (int k = 0; k < 9; ++k) EXPECT_NEAR(got[k], want[k], 1e-6 * std::fabs(want[0])) << op;
        // Its principal directions stay principal.
        const Mat3 axes = entryAxesInView(2, v);
        for (int k = 0; k < 3; ++k) {
            const Vec3 e{axes[3 * k], axes[3 * k + 1], axes[3 * k + 2]};
            const Vec3 te = mxv3(got, e);
            const double lambda = te[0] * e[0] + te[1] * e[1] + te[2] * e[2];
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(te[i], lambda * e[i], 1e-6 * lambda);
        }
    }
}

}  // namespace
}  // namespace zix::model
