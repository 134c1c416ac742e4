// A run started without arguments on the off-screen window: the start-up
// picture, the start-up dialog filled from Korvane.cfg, a job name typed
// into it, and the job run to its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "control/runctl.h"
#include "control/stop.h"
#include "offscreen_job.h"
#include "platform/display.h"
#include "platform/display_offscreen.h"
#include "screen/screen.h"
#include "screen/xwstate.h"
#include "tests/common/scratch.h"

namespace zix {
namespace {

TEST(StartWithoutArguments, DialogFromTheConfigFileRunsTheTypedJob) {
    testing::ScratchDir scratch("zsj", "/tmp");
    const auto home = scratch.path() / "home";
    testing::useSupportFilesIn(home);
    const auto work = scratch.path() / "jobs";
    std::filesystem::create_directory(work);
    std::ofstream(work / "first.zix") << testing::exampleDataLines() << "%end\n";
    const std::string cfg = (home / "Korvane.cfg").string();
    std::ofstream(cfg) << home.string() << "\n" << work.string() << "\nold.zix\n\n  0  0*\n  0  0*\nkept 7\n";

    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(scratch.path());
    screen::clearWindowLayer();
    auto d = std::make_unique<platform::ScriptDisplay>(1280, 1024);
    platform::ScriptDisplay* s = d.get();
    screen::setWindowDisplay(std::move(d));
    std::vector<uint8_t> atStart;
    int dx1 = 0, dy1 = 0, dx2 = 0, dy2 = 0;
    auto shown = [](const char* caption) {
        return [caption] {
            for (int n = 1; n <= screen::dlglev.last[screen::dlglev.level]; ++n)
                if (screen::ctltab.active[n] != 0 && screen::ctltab.caption[n] == caption) return true;
            return false;
        };
    };
    // The About box comes first and goes by itself.
    bool about = false;
    s->waitUntil(shown("OK")).call([&] { about = screen::dlglev.level == 2; });
    s->waitUntil(shown("Browse"))
        .call([&] {
            std::lock_guard<std::mutex> g(screen::xwstate.lock);
            atStart = screen::xwstate.canvas.pixels();
            const int L = screen::dlglev.level;
            dx1 = screen::dlglev.x1[L], dy1 = screen::dlglev.y1[L];
            dx2 = screen::dlglev.x2[L], dy2 = screen::dlglev.y2[L];
        });
    // Tab to the input field, empty it and type the job's name.
    s->key(9).key(9).keyDown(1001);
    for (int i = 0; i < 10; ++i) s->key(8);
    for (char c : std::string("first")) s->key(static_cast<unsigned char>(c));
    s->key(13);
    s->waitUntil([] { return screen::stattext.text.find("Click to finish !") != std::string::npos; }).click(400, 300);
    // As the executable on a desktop: a window can be had, and the display
    // installed above is the one it gets.
    static const platform::WindowFactory kNone{[]() -> std::unique_ptr<platform::Display> { return nullptr; }};
    platform::installWindowFactory(&kNone);
    const char* display = std::getenv("DISPLAY");
    const std::string keptDisplay = display ? display : "";
    ::setenv("DISPLAY", ":zix-test", 1);
    control::cfgnam.args = {};
    const int rc = control::runGuarded(&program::mainprg);
    if (display) ::setenv("DISPLAY", keptDisplay.c_str(), 1); else ::unsetenv("DISPLAY");
    platform::installWindowFactory(nullptr);
    screen::clearWindowLayer();
    std::filesystem::current_path(cwd);

    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(about);
    // The start-up picture: Korvane.zeo's colours around the dialog.
    ASSERT_FALSE(atStart.empty());
    std::vector<int> colours;
    for (const auto& line : testing::lines(testing::slurp((home / "Korvane.zeo").string())))
        if (line.size() >= 60) colours.push_back(std::stoi(line.substr(line.size() - 4)));
    ASSERT_FALSE(colours.empty());
    const int w = 720;
    for (int colour : colours) {
        int n = 0;
        for (size_t i = 0; i < atStart.size(); ++i) {
            const int x = static_cast<int>(i % w), y = static_cast<int>(i / w);
            const bool underDialog = x >= dx1 && x <= dx2 && y >= dy1 && y <= dy2;
            n += !underDialog && atStart[i] == colour;
        }
        EXPECT_GT(n, 0) << "colour " << colour;
    }
    const std::string listing = testing::slurp((work / "first.out").string());
    EXPECT_NE(listing.find("Example"), std::string::npos);
    const auto l = testing::lines(testing::slurp(cfg));
    ASSERT_EQ(l.size(), 7u);
    EXPECT_EQ(l[1], work.string());
    EXPECT_EQ(l[2], "first.zix");
    EXPECT_EQ(l[3], "first.out");
    EXPECT_EQ(l[4], "  0  0*");
    EXPECT_EQ(l[5], "  0  0*");
    EXPECT_EQ(l[6], "kept 7");
}

}  // namespace
}  // namespace zix
