// The pick list block of the model window.
#include <gtest/gtest.h>

#include "control/blocks.h"
#include "model/picks.h"

namespace zix::model {
namespace {

TEST(PickList, ResetEmptiesListPolygonAndFilter) {
    picks.picked[1] = 7;
    picks.npick = 1;
    picks.polyx[3] = 40;
    setPickFilter(8);
    control::resetBlocks(control::BlockOwner::model);
    EXPECT_EQ(picks.npick, 0);
    EXPECT_EQ(picks.picked[1], 0);
    EXPECT_EQ(picks.polyx[3], 0);
    EXPECT_EQ(picks.pickfilter, 0);
}

}  // namespace
}  // namespace zix::model
