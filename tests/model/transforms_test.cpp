// The transforms on the model store: turns composed into the view
// orientation, the fit over the shown entries, packing into the entries.
#include <gtest/gtest.h>

#include <cmath>

#include "control/blocks.h"
#include "lists/peak_list.h"
#include "lists/symmetry.h"
#include "model/transforms.h"
#include "model/view.h"
#include "tests/phasing/group_of.h"

namespace zix::model {
namespace {

class ModelTransforms : public ::testing::Test {
protected:
    void SetUp() override { control::resetAllBlocks(); }
    void TearDown() override { control::resetAllBlocks(); }

    // Three atoms and one frame point in the crystal frame.
    void loadSmallModel() {
        const std::vector<Vec3> p{{1.0, 2.0, 3.0}, {-1.5, 0.5, 0.25}, {0.2, -2.2, 1.1}, {5.0, 5.0, 5.0}};
        for (int i = 1; i <= 4; ++i) {
            molat.xyz[i] = p[i - 1];
            molat.disprad[i] = i == 4 ? 0.01 : 0.25;
            molat.order[i] = i;
            molat.label[i] = {'C', '(', char('0' + i), ')', ' ', ' ', ' ', ' '};
        }
        molat.natoms = 3;
        molat.nadd = 1;
        molsym.natoms0 = 3;
    }
};

TEST_F(ModelTransforms, TurnsAreComposedIntoTheViewOrientation) {
    loadSmallModel();
    const auto start = molat.xyz;
    molview.fitmode = 0;
    molbnd.axsel = 2;
    molbnd.axtab[2] = {0.3, -0.4, 0.8};
    Mat3 m{};
    rotate(30, 1, m);
    rotate(-45, 3, m);
    rotate(20, -4, m);  // extends M
    // The stored view reproduces the picture from the crystal frame.
    const ViewOrientation v = viewOrientation();
    ASSERT_TRUE(v.set);
    for (int i = 1; i <= 4; ++i) {
        const Vec3 again = mxv3(v.v, start[i]);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(again[k], molat.xyz[i][k], 1e-5) << i;  // stored as 32-bit reals
    }
    // Far to near.
    for (int p = 1; p < 4; ++p) EXPECT_LE(molat.xyz[molat.order[p]][2], molat.xyz[molat.order[p + 1]][2]);
    // +90 then -90 about the axis vector restores every position.
    const auto before = molat.xyz;
    rotate(90, 4, m);
    rotate(-90, 4, m);
    for (int i = 1; i <= 4; ++i)
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(molat.xyz[i][k], before[i][k], 1e-12);
}

TEST_F(ModelTransforms, FitCentresTheShownAtomsAndCountsTheFrameWhenOn) {
    loadSmallModel();
    molat.disprad[2] = -0.25;  // hidden
    molbox();
    // Atoms 1 and 3 are centred in x and y.
    EXPECT_NEAR(molat.xyz[1][0] + molat.xyz[3][0], 0.0, 1e-12);
    EXPECT_NEAR(molat.xyz[1][1] + molat.xyz[3][1], 0.0, 1e-12);
    EXPECT_NEAR(molbnd.bbox[2], std::fabs(molat.xyz[1][0]) + 0.25, 1e-12);
    molview.frameon = 1;
    molbox();
    EXPECT_NEAR(molbnd.bbox[2], molat.xyz[4][0] + 0.01, 1e-12);
    // Nothing shown: no shift, an empty box.
    for (int i = 1; i <= 3; ++i) molat.disprad[i] = -0.25;
    molview.frameon = 0;
    const auto before = molat.xyz;
    molbox();
    EXPECT_EQ(molat.xyz, before);
    EXPECT_TRUE(isEmptyBox(molbnd.bbox));
}

TEST_F(ModelTransforms, PackingFillsTheEntriesFromTheirSources) {
    lists::setSpaceGroup(testing::groupOf("p 21/c"));
    storeCellGeometry(cellGeometry({7.9754, 10.7302, 14.8455, 90, 101.547, 90}));
    loadPackingSymmetry();
    EXPECT_EQ(molsym.nsymop, 4);
    EXPECT_EQ(molsym.ncentr, 0);
    lists::setPeakCount(2);
    lists::setPeakSite(1, 0.1234f, 0.2345f, 0.3456f);
    lists::setPeakSite(2, 0.4321f, 0.0567f, 0.7891f);
    molat.natoms = 2;
    molsym.natoms0 = 2;
    molat.disprad[1] = 0.25;
    molat.disprad[2] = -0.3;  // hidden, still packed
    molat.colour[2] = 7;
    EXPECT_EQ(packModel(), PackingStop::none);
    ASSERT_GT(molat.natoms, 8);
    for (int i = 1; i <= molat.natoms; ++i) {
        const int s = molat.srcatom[i];
        ASSERT_TRUE(s == 1 || s == 2);
        EXPECT_EQ(molat.disprad[i], s == 1 ? 0.25 : -0.3);
        EXPECT_EQ(molat.colour[i], s == 2 ? 7 : 0);
    }
    const Vec3 c1 = mxv3(molcel.orth, {lists::pktab.x[1], lists::pktab.y[1], lists::pktab.z[1]});
    EXPECT_EQ(molat.xyz[1], c1);
}

}  // namespace
}  // namespace zix::model
