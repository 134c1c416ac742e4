// The model store: its registered reset and the one reader of the lists'
// view orientation.
#include <gtest/gtest.h>

#include "control/blocks.h"
#include "lists/peak_list.h"
#include "model/store.h"

namespace zix::model {
namespace {

TEST(ModelStore, ResetPutsTheBlocksBack) {
    molat.natoms = 12;
    molat.disprad[12] = -10.0;
    molview.perspd = 20.0;
    plotopt.probab = 0.9;
    molther.bij[3] = {1, 2, 3, 4, 5, 6};
    control::resetBlocks(control::BlockOwner::model);
    EXPECT_EQ(molat.natoms, 0);
    EXPECT_EQ(molat.disprad[12], 0.0);
    EXPECT_EQ(molview.perspd, kNoPerspective);
    EXPECT_EQ(plotopt.probab, 0.5);
    EXPECT_EQ(molther.bij[3], (std::array<double, 6>{}));
}

TEST(ModelStore, RadiusCodes) {
    EXPECT_TRUE(isDeleted(-10.0));
    EXPECT_FALSE(isDeleted(-9.99));
    EXPECT_FALSE(isShown(-9.99));
    EXPECT_TRUE(isShown(0.22));
}

TEST(ModelStore, ViewOrientationReadsTheListsRowByRow) {
    control::resetAllBlocks();
    EXPECT_FALSE(viewOrientation().set);
    // Column-major in the model, row by row in the lists.
    const Mat3 v{1, 4, 7, 2, 5, 8, 3, 6, 9};
    storeViewOrientation(v);
    EXPECT_EQ(lists::vorient.m, (std::array<float, 9>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    const ViewOrientation back = viewOrientation();
    EXPECT_TRUE(back.set);
    EXPECT_EQ(back.v, v);
    // A first element of exactly 100 counts as unset.
    storeViewOrientation({100, 0, 0, 0, 1, 0, 0, 0, 1});
    EXPECT_FALSE(viewOrientation().set);
    storeViewOrientation({99.5, 0, 0, 0, 1, 0, 0, 0, 1});
    EXPECT_TRUE(viewOrientation().set);
    control::resetAllBlocks();
}

}  // namespace
}  // namespace zix::model
