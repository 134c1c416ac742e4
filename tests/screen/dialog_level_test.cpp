#include <gtest/gtest.h>

#include "screen/dlglevel.h"
#include "screen/window.h"

namespace zix::screen {
namespace {

TEST(DialogLevelKinds, OpensAKindTwoLevelAndClosesItOnce) {
    const DlgLev saved = dlglev;
    dlglev = DlgLev{};
    dlglev.level = 3;
    dlglev.kind[3] = 1;
    dlglev.curkind = 1;
    {
        DialogLevel box(0, 0, 10, 10, LevelPicture::callerKeeps);
        EXPECT_EQ(dlglev.level, 4);
        EXPECT_EQ(dlglev.curkind, 2);
        EXPECT_EQ(dlglev.kind[4], 2);
        box.close();
        EXPECT_EQ(dlglev.level, 3);
        EXPECT_EQ(dlglev.curkind, 1);
    }
    // The end of the object's life does not close a second level.
    EXPECT_EQ(dlglev.level, 3);
    {
        DialogLevel box(0, 0, 10, 10, LevelPicture::callerKeeps, kKeepKind);
        EXPECT_EQ(dlglev.level, 4);
        EXPECT_EQ(dlglev.curkind, 1);  // a plot panel keeps the kind it is drawn in
        EXPECT_EQ(dlglev.kind[4], 1);
    }
    EXPECT_EQ(dlglev.level, 3);
    // A level left open outlives its object until closeOpenLevel.
    {
        DialogLevel box(0, 0, 10, 10, LevelPicture::callerKeeps);
        box.leaveOpen();
    }
    EXPECT_EQ(dlglev.level, 4);
    closeOpenLevel();
    EXPECT_EQ(dlglev.level, 3);
    EXPECT_EQ(dlglev.curkind, 1);
    closeOpenLevel();  // none left: nothing changes
    EXPECT_EQ(dlglev.level, 3);
    dlglev = saved;
}

}  // namespace
}  // namespace zix::screen
