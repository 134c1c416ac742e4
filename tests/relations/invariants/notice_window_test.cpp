// The invariants section in window mode: the notice of few triplets per
// reflection is shown while the section goes on (no message box waits for
// the user) and is gone, the screen beneath put back, when the section
// ends; the listing is the one of a batch run.
#include <unistd.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/display_offscreen.h"
#include "screen/panels.h"
#include "screen/screen.h"
#include "screen/xwstate.h"
#include "tests/common/scratch.h"
#include "tests/common/scripted_window.h"
#include "tests/relations/seminv/seminvjob.h"

using zix::control::cmdData;
using zix::control::cmdInvar;
using zix::control::cmdNormal;

namespace zix::test {
namespace {

using screen::dlglev;
using screen::xwstate;

// The off-screen display, noting at each status text whether the notice
// is up and how much of the screen beneath it is covered.
class WatchingDisplay : public platform::ScriptDisplay {
public:
    using ScriptDisplay::ScriptDisplay;
    std::vector<unsigned char> beneath;  // the picture before the run
    struct Seen {
        std::string what;
        int shown = 0, covered = 0;
    };
    std::vector<Seen> seen;
    void note(const std::string& what) override {
        Seen s{what, screen::panel.noticeShown, 0};
        if (s.shown && !beneath.empty()) {
            const int w = xwstate.canvas.width();
            for (int y = screen::panel.ny1; y <= screen::panel.ny2; ++y)
                for (int x = screen::panel.nx1; x <= screen::panel.nx2; ++x)
                    s.covered += xwstate.canvas.at(x, y) != beneath[static_cast<size_t>(y * w + x)];
        }
        seen.push_back(s);
        ScriptDisplay::note(what);
    }
};

class InvarNotice : public SeminvJob {
protected:
    void TearDown() override {
        screen::clearWindowLayer();
        SeminvJob::TearDown();
    }
    testing::ScratchDir homeDir_{"zi", "/tmp"};
    fs::path home_ = homeDir_.path();
    WatchingDisplay& openWindow() {
        return testing::openScriptedWindow(std::make_unique<WatchingDisplay>(1280, 1024), home_);
    }
};

TEST_F(InvarNotice, FewTripletsNoticeStaysWhileTheSectionRunsAndGoesAtItsEnd) {
    const std::string file = std::string(ZIX_SOURCE_DIR) + "/tests/relations/seminv/data/pbar1.hkl";
    const auto data = dataLines("8.4 9.9 11.6 78.5 84 71.2", "p -1", "c 40 n 4 o 8", file, {"know", "form (3i4,3f8.2)"});
    const std::vector<testing::Cmd> job = {{cmdData, data}, {cmdNormal, {}}, {cmdInvar, {"nrtr 300"}}};
    const Outcome batch = run(job);
    ASSERT_EQ(batch.status.size(), 3u);
    for (int st : batch.status) ASSERT_GE(st, 0);

    // The same job again in a window (opened after the run's fresh start).
    start();
    ASSERT_FALSE(HasFatalFailure());
    WatchingDisplay& s = openWindow();
    ASSERT_TRUE(screen::windowOpen());
    s.beneath = xwstate.canvas.pixels();
    screen::panel.nx1 = screen::panel.nx2 = 0;
    // the normalization's Wilson plot waits for its " OK"
    s.waitUntil([] {
         return screen::panel.plotShown && !screen::panel.plotOpen && dlglev.level == screen::panel.level;
     })
        .clickControl("OK");
    const std::vector<int> status = runCommands(job);
    ASSERT_EQ(status.size(), 3u);
    for (int st : status) EXPECT_GE(st, 0);
    EXPECT_TRUE(s.scriptDone());

    // status texts of the section came while the notice covered the screen
    int whileShown = 0;
    for (const auto& n : s.seen)
        if (n.shown) {
            ++whileShown;
            EXPECT_GT(n.covered, 1000) << n.what;
        }
    EXPECT_GT(whileShown, 0);
    EXPECT_GT(screen::panel.nx2, screen::panel.nx1);
    EXPECT_FALSE(screen::panel.noticeShown);
    EXPECT_EQ(dlglev.level, 1);
    const auto after = xwstate.canvas.pixels();
    int changed = 0;
    const int w = xwstate.canvas.width();
    for (int y = screen::panel.ny1; y <= screen::panel.ny2; ++y)
        for (int x = screen::panel.nx1; x <= screen::panel.nx2; ++x)
            changed += after[static_cast<size_t>(y * w + x)] != s.beneath[static_cast<size_t>(y * w + x)];
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(listing(), batch.listing);
}

}  // namespace
}  // namespace zix::test
