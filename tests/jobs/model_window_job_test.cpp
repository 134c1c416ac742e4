// The default job on the example in window mode (the off-screen display
// inside the test process): the model window draws at the recycling cycles
// and at "%menu", and the listing is the batch run's, apart from the clock
// times.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "control/runctl.h"
#include "control/stop.h"
#include "platform/display_offscreen.h"
#include "model/draw.h"
#include "model/store.h"
#include "model/window.h"
#include "program/mainprg.h"
#include "session/session.h"
#include "screen/screen.h"
#include "screen/window.h"
#include "tests/common/jobrun.h"
#include "tests/common/scratch.h"
#include "tests/screen/screen_fixture.h"

namespace zix {
namespace {

const char* kJob =
    "%structure s\n"
    "%initialize\n"
    "%job example\n"
    "%window\n"
    "%data\n"
    "cell 7.9754 10.7302 14.8455 90 101.547 90\n"
    "spac p 21/c\n"
    "cont c 60 h 60 n 4 o 8\n"
    "fosq\n"
    "refl example.hkl\n"
    "%continue\n";

// The listing with clock times and dates blanked.
std::string blanked(const std::string& text) {
    static const std::regex times("[0-9 ]?[0-9]: ?[0-9]?[0-9](: ?[0-9]?[0-9])?|[0-9][0-9]/[0-9][0-9]/[0-9]{4}");
    return std::regex_replace(text, times, "#");
}

void prepare(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "s.zix") << kJob;
    std::filesystem::copy_file(std::filesystem::path(ZIX_SOURCE_DIR) / "examples" / "example.hkl", dir / "example.hkl");
}

// The sessions the driver ran: draw-only (recycling cycles) and interactive.
int drawOnlyCalls = 0, sessionCalls = 0, atomsShown = 0;
int framesShown = 0, ballModeAtSession = 0;
std::string titleAtSession;
void countingSession(std::array<double, 9>& m, int& mode) {
    (model::molview.drawonly ? drawOnlyCalls : sessionCalls)++;
    atomsShown = model::molat.natoms;
    framesShown += model::molview.frameon + model::molview.packed;
    titleAtSession = model::molview.title;
    ballModeAtSession = model::plotopt.balmode;
    session::molmenu(m, mode);
}

// The model session's main menu waits beside the model.
bool inSession() {
    const auto& d = screen::dlglev;
    return d.level == 1 && d.last[1] >= 18 && screen::ctltab.caption[d.last[1]] == "Restore" && screen::grfgeom.busy == 0;
}

TEST(ModelWindowJob, WindowRunDrawsTheModelAndListsAsTheBatchRun) {
    const testing::ScratchDir scratch("zmw", "/tmp");
    const auto& base = scratch.path();
    const auto win = base / "win", batch = base / "batch";
    prepare(win);
    prepare(batch);
    // Both runs take the support files from the same home folder.
    const auto home = base / "home";
    std::filesystem::create_directories(home);
    for (const char* n : {"zix97", "Korvane.xen", "Korvane.spg", "Korvane.pal", "Korvane.hlp", "Korvane.cif", "Korvane.zeo"})
        std::filesystem::copy_file(std::filesystem::path(ZIX_BIN_DIR) / n, home / n);
    // The batch run: the program without a display.
    ASSERT_EQ(testing::runProgram(batch.string(), "s.zix", (batch / "run.txt").string(), (home / "zix97").string(), 900), 0);

    // The window run inside this process, answering the final click.
    control::runctl.home = control::padded(home.string() + "/", 80);
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(win);
    screen::clearWindowLayer();
    auto d = std::make_unique<platform::ScriptDisplay>(1280, 1024);
    platform::ScriptDisplay* s = d.get();
    screen::setWindowDisplay(std::move(d));
    // The start-up installs the session; the count wraps it at the first wait.
    static const model::SessionServices kCounting{countingSession};
    s->call([] { model::installSessionServices(&kCounting); })
        .waitUntil(inSession)
        .clickControl("Exit")
        .waitUntil([] { return screen::dlglev.level == 2; })
        .clickControl("YES")
        .waitUntil([] { return screen::stattext.text.find("Click to finish !") != std::string::npos; })
        .click(400, 300);
    control::cfgnam.args = {"s.zix"};
    // Left over from an earlier model: packed, the cell frame shown and balls
    // sized by thermal factors. The Fourier run unpacks and hides the frame;
    // the run starts from balls of covalent size.
    model::molview.frameon = 1;
    model::setPackingWord(1);
    model::plotopt.balmode = 3;
    const int rc = control::runGuarded(&program::mainprg);
    model::installSessionServices(nullptr);
    screen::clearWindowLayer();
    std::filesystem::current_path(cwd);
    EXPECT_EQ(rc, 0);
    EXPECT_GT(drawOnlyCalls, 0);
    EXPECT_EQ(sessionCalls, 1);
    EXPECT_GT(atomsShown, 0);
    EXPECT_EQ(framesShown, 0);
    EXPECT_EQ(ballModeAtSession, 1);
    EXPECT_EQ(titleAtSession.size(), 80u);
    EXPECT_EQ(titleAtSession, control::padded(control::runctl.title, 80));
    EXPECT_NE(titleAtSession.find(" example "), std::string::npos) << titleAtSession;

    const std::string a = screen::fileText((batch / "s.out").string());
    const std::string b = screen::fileText((win / "s.out").string());
    ASSERT_NE(a.find("ZIX97 ends ok"), std::string::npos) << a;
    EXPECT_EQ(blanked(b), blanked(a));
}

}  // namespace
}  // namespace zix
