// The menu's hand-over to the model session: the model window is entered in
// mode 3 in window mode, and not at all in a batch run.
#include <gtest/gtest.h>

#include <vector>

#include "control/seams.h"
#include "refine/entries.h"
#include "screen/window.h"
#include "tests/lists/sffixture.h"

namespace zix::refine {
namespace {

std::vector<int> g_modes;

class Finmod : public test::StructureFile {};

TEST_F(Finmod, EntersTheModelSessionInWindowModeOnly) {
    static const control::ModelWindowServices kRecord{[](int mode) { g_modes.push_back(mode); }, [] {}};
    control::installModelWindowServices(&kRecord);
    g_modes.clear();
    EXPECT_EQ(finmod(), -1.0);
    screen::grfgeom.wmode = 1;
    finmod();
    screen::grfgeom.wmode = 0;
    control::installModelWindowServices(nullptr);
    EXPECT_EQ(g_modes, (std::vector<int>{3}));
}

}  // namespace
}  // namespace zix::refine
