#include <gtest/gtest.h>

#include "screen/window.h"

namespace zix::screen {
namespace {

TEST(ScopedDialogLevel, OpensAKindTwoLevelAndClosesItOnce) {
    const DlgLev saved = dlglev;
    dlglev = DlgLev{};
    dlglev.level = 3;
    dlglev.kind[3] = 1;
    dlglev.curkind = 1;
    {
        ScopedDialogLevel box;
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
        ScopedDialogLevel box;
        EXPECT_EQ(dlglev.level, 4);
    }
    EXPECT_EQ(dlglev.level, 3);
    dlglev = saved;
}

}  // namespace
}  // namespace zix::screen
