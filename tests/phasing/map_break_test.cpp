// A click on the Break button while a map of a recycling cycle is made:
// the synthesis and the peak search end with status 9 through the input
// cells of the window; the first map of a run (cycle 1) is never broken.
#include "tests/screen/screen_fixture.h"

#include "phasing/map_section.h"
#include "phasing/recycle.h"
#include "screen/window.h"
#include "screen/xwevent.h"

using zix::screen::registerControl;
using zix::screen::ScreenTest;
using zix::screen::xwButtonDown;

namespace zix::phasing {
namespace {

class MapBreak : public ScreenTest {
protected:
    // A small P1 map in the work records and the Break button as control 1.
    void prepare() {
        openWindow();
        ASSERT_TRUE(registerControl(1, 600, 400, 680, 430, 1, 0, 0, 0));
        map = phasing::MapWork{};
        map.grid = {12, 12, 12, 2, 2, 2};
        map.coefficients = {{1, 0, 1, 1.0f, 0.0f}, {0, 2, 1, 0.5f, 0.5f}, {2, 1, 0, 0.3f, -0.2f}};
        map.scale = 100.0;
    }
    static void clickBreak() { xwButtonDown(1, 640, 415); }
    phasing::MapWork map;
};

TEST_F(MapBreak, ClickOnBreakEndsTheSynthesisOfARecyclingCycle) {
    ASSERT_NO_FATAL_FAILURE(prepare());
    clickBreak();
    EXPECT_EQ(phasing::transformMap(map, 2), 9);
    EXPECT_TRUE(map.rows.empty());
    // The press was taken: the next map runs to its end.
    EXPECT_EQ(phasing::transformMap(map, 2), 0);
    EXPECT_EQ(map.rows.size(), 12u * 12u * 12u);
}

TEST_F(MapBreak, FirstMapIsNotPolledAndAClickElsewhereDoesNotBreak) {
    ASSERT_NO_FATAL_FAILURE(prepare());
    clickBreak();
    EXPECT_EQ(phasing::transformMap(map, 1), 0);
    xwButtonDown(1, 100, 100);
    EXPECT_EQ(phasing::transformMap(map, 2), 0);
}

TEST_F(MapBreak, ClickOnBreakEndsThePeakSearchOfARecyclingCycle) {
    ASSERT_NO_FATAL_FAILURE(prepare());
    ASSERT_EQ(phasing::transformMap(map, 2), 0);
    lists::SpaceGroup p1;
    p1.nsym = p1.nopall = 1;
    for (int i = 0; i < 3; ++i) p1.rot[0][i][i] = 1;
    const phasing::MapCrystal crystal = phasing::mapCrystalOf({5, 5, 5, 90, 90, 90}, p1, 4);
    phasing::PeakStep step;
    step.cycle = 3;
    step.requested = 5;
    clickBreak();
    EXPECT_EQ(phasing::storePeaks(map, crystal, step).status, 9);
}

}  // namespace
}  // namespace zix::phasing
