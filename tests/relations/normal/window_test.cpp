// The normalization in window mode: the Wilson plot is drawn in a plot
// panel that waits for " OK", the notice of pseudotranslation effects is
// shown and stays up through the next command, the screen beneath both is
// put back, and the listing is the one of a batch run.
#include <algorithm>
#include <filesystem>

#include "nrmfixture.h"
#include "platform/display_offscreen.h"
#include "screen/enddisp.h"
#include "screen/panels.h"
#include "screen/screen.h"
#include "screen/xwstate.h"
#include "tests/common/scratch.h"
#include "tests/common/scripted_window.h"

using zix::control::runctl;
using zix::relations::pseudoEffectsNotice;

namespace zix::test {
namespace {

using screen::clearWindowLayer;
using screen::dlglev;
using screen::windowOpen;
using screen::xwstate;

class NormalInWindow : public NormalRun {
protected:
    void TearDown() override {
        clearWindowLayer();
        NormalRun::TearDown();
    }
    // The support files travel in 80-character fields: a short folder.
    testing::ScratchDir homeDir_{"zw", "/tmp"};
    fs::path home_ = homeDir_.path();
    std::string listingAgain() {
        platform::flushUnit(runctl.lstunit);
        return fileText((dir_ / "listing.out").string());
    }
    static std::string fileText(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    platform::ScriptDisplay& openWindow() {
        return testing::openScriptedWindow(std::make_unique<platform::ScriptDisplay>(1280, 1024), home_);
    }
};

TEST_F(NormalInWindow, WilsonPanelAndPseudotranslationNotice) {
    const DataSet d = readData("pseudoc");
    ASSERT_FALSE(d.refl.empty());
    writeLists(d);
    ASSERT_EQ(run(), 0);
    const std::string batch = listingAgain();

    // The same section again, on fresh lists, in a window.
    platform::closeUnit(runctl.lstunit);
    int io = 0;
    ASSERT_EQ(platform::opnseq(runctl.lstunit, (dir_ / "listing.out").string(), 80, 0, 3, 1, io), 0);
    writeLists(d);
    platform::ScriptDisplay& s = openWindow();
    ASSERT_TRUE(windowOpen());
    const auto before = xwstate.canvas.pixels();
    int curve = 0, fitted = 0, frame = 0;
    bool waited = false;
    s.waitUntil([] {
         return screen::panel.plotShown && !screen::panel.plotOpen && dlglev.level == screen::panel.level;
     })
        .call([&] {
            waited = true;
            for (int y = screen::panel.y1; y <= screen::panel.y2; ++y)
                for (int x = screen::panel.x1; x <= screen::panel.x2; ++x) {
                    const int c = xwstate.canvas.at(x, y);
                    curve += c == 12;
                    fitted += c == 14;
                    frame += c == 15;
                }
        })
        .clickControl("OK");
    ASSERT_EQ(run(), 0);
    EXPECT_TRUE(waited);
    EXPECT_TRUE(s.scriptDone());
    EXPECT_GT(curve, 50);
    EXPECT_GT(fitted, 50);
    EXPECT_GT(frame, 300);
    EXPECT_FALSE(screen::panel.plotShown);
    // The notice is still up when the section ends: the user has the next
    // command's time to read it. The plan of the next command keeps it over
    // its new picture; the plan of the command after that takes it down.
    EXPECT_GT(screen::panel.nx2, screen::panel.nx1);
    EXPECT_TRUE(screen::panel.noticeShown);
    EXPECT_EQ(dlglev.level, 1);
    // Taken down, it puts back what was beneath it.
    screen::warnoff();
    const auto after = xwstate.canvas.pixels();
    const int w = xwstate.canvas.width();
    int changed = 0;
    for (const auto& r : {std::array<int, 4>{screen::panel.x1, screen::panel.y1, screen::panel.x2, screen::panel.y2},
                          std::array<int, 4>{screen::panel.nx1, screen::panel.ny1, screen::panel.nx2, screen::panel.ny2}})
        for (int y = r[1]; y <= r[3]; ++y)
            for (int x = r[0]; x <= r[2]; ++x) changed += after[static_cast<size_t>(y * w + x)] != before[static_cast<size_t>(y * w + x)];
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(listingAgain(), batch);

    // The plan of the next command keeps a notice up over its new picture;
    // the plan of the command after that takes it down for good.
    const std::string text = pseudoEffectsNotice(0.2);
    screen::warnpan(text, static_cast<int>(text.size()));
    auto noticeImage = [] {
        return xwstate.canvas.getImage(screen::panel.nx1, screen::panel.ny1, screen::panel.nx2, screen::panel.ny2).pix;
    };
    const auto notice = noticeImage();
    control::jobq.ncmd = 3;
    control::jobq.code = {};
    control::jobq.code[1] = control::cmdNormal;
    control::jobq.code[2] = control::cmdInvar;
    control::jobq.code[3] = control::cmdEnd;
    control::jobq.curpos = 2;
    screen::jobplan();
    EXPECT_TRUE(screen::panel.noticeShown);
    EXPECT_EQ(noticeImage(), notice);
    control::jobq.curpos = 3;
    screen::jobplan();
    EXPECT_FALSE(screen::panel.noticeShown);
    const auto plan = xwstate.canvas.pixels();
    screen::jobplan();
    EXPECT_EQ(xwstate.canvas.pixels(), plan);  // nothing of the notice left behind
}

TEST(PseudoEffectsNotice, PercentageWithoutBlanks) {
    EXPECT_EQ(pseudoEffectsNotice(0.567), "There are pseudotranslations effects (57%)");
    EXPECT_EQ(pseudoEffectsNotice(0.05), "There are pseudotranslations effects (5%)");
    EXPECT_EQ(pseudoEffectsNotice(1.0), "There are pseudotranslations effects (100%)");
}

}  // namespace
}  // namespace zix::test
