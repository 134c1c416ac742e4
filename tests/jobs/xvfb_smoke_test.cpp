// A job with "%window" on a real X server (Xvfb): the window opens with its
// title, run line and job plan, shows exactly the picture that the
// off-screen display draws for the same job, and a click answers the final
// "Click to finish !"; the same job without a display is a batch run. The
// README's example command ends ok with a display and without one.
// Skipped when Xvfb, xdotool or ImageMagick's import are not installed.
// Every wait has a deadline, so the test never hangs.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <random>
#include <thread>

#include "program/mainprg.h"
#include "control/stop.h"
#include "platform/fonts.h"
#include "screen/panels.h"
#include "platform/text.h"
#include "tests/common/jobrun.h"
#include "tests/jobs/offscreen_job.h"
#include "tests/screen/screen_fixture.h"

using zix::control::cfgnam;
using zix::control::padded;
using zix::control::runctl;
using zix::control::runGuarded;
using zix::platform::FontSystem;
using zix::platform::ScriptDisplay;
using zix::program::mainprg;
using zix::screen::clearWindowLayer;
using zix::screen::dlglev;
using zix::screen::fileText;
using zix::screen::planbox;
using zix::screen::setWindowDisplay;
using zix::screen::stattext;
using zix::screen::xwstate;

namespace zix {
namespace {

using Clock = std::chrono::steady_clock;

bool have(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Output of a shell command, limited to `seconds`.
std::string sh(const std::string& cmd, int seconds = 10, bool errors = false) {
    return zix::testing::commandOutput("timeout " + std::to_string(seconds) + " " + cmd +
                                       (errors ? " 2>&1" : " 2>/dev/null"));
}

// Starts a program with the given environment changes; returns its pid.
pid_t spawn(const std::vector<std::string>& argv, const std::string& cwd, const std::string& display) {
    pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(cwd.c_str()) != 0) ::_exit(126);
        if (display.empty())
            ::unsetenv("DISPLAY");
        else
            ::setenv("DISPLAY", display.c_str(), 1);
        int devnull = ::open("/dev/null", O_RDWR);
        ::dup2(devnull, 0);
        ::dup2(devnull, 1);
        ::dup2(devnull, 2);
        std::vector<char*> a;
        for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
        a.push_back(nullptr);
        ::execvp(a[0], a.data());
        ::_exit(127);
    }
    return pid;
}

// Waits for a child at most `seconds`; kills it when it is still running.
// Returns its exit status, or -1 when it had to be killed.
int reap(pid_t pid, int seconds) {
    auto end = Clock::now() + std::chrono::seconds(seconds);
    int st = 0;
    while (Clock::now() < end) {
        if (::waitpid(pid, &st, WNOHANG) == pid) return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &st, 0);
    return -1;
}

// Kills a child that is still running when the test leaves early.
struct Child {
    pid_t pid;
    ~Child() {
        if (pid > 0) reap(pid, 0);
    }
    int wait(int seconds) {
        int rc = reap(pid, seconds);
        pid = -1;
        return rc;
    }
};

// An X server of its own. The display number is drawn at random from a high
// range, away from the numbers other X servers on a shared machine take
// first, and the server is checked to answer with its own screen size.
// "-noreset": by default the server resets when its last client leaves (the
// check above is such a client), and a client that connects during the
// reset is dropped; the program would then find no display and run as a
// batch run, and no window would ever appear.
struct Xvfb {
    pid_t pid = -1;
    std::string display;
    Xvfb() {
        std::random_device rd;
        for (int attempt = 0; attempt < 20 && display.empty(); ++attempt) {
            int n = 200 + static_cast<int>(rd() % 700);
            if (std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock")) continue;
            std::string d = ":" + std::to_string(n);
            pid = ::fork();
            if (pid == 0) {
                int devnull = ::open("/dev/null", O_RDWR);
                ::dup2(devnull, 1);
                ::dup2(devnull, 2);
                ::execlp("Xvfb", "Xvfb", d.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset",
                         static_cast<char*>(nullptr));
                ::_exit(127);
            }
            auto end = Clock::now() + std::chrono::seconds(20);
            while (Clock::now() < end) {
                int st = 0;
                if (::waitpid(pid, &st, WNOHANG) == pid) {  // the server gave up (number taken)
                    pid = -1;
                    break;
                }
                if (sh("env DISPLAY=" + d + " xdotool getdisplaygeometry", 10) == "1280 1024\n") {
                    display = d;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
            if (display.empty() && pid > 0) {
                reap(pid, 0);
                pid = -1;
            }
        }
    }
    ~Xvfb() {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            reap(pid, 5);
        }
    }
};

// A home of its own: the executable, its window module and the support files that the build
// installs beside it (a window run checks that all of them are there). They
// are named one by one: other runs of the same build rewrite its Korvane.cfg
// through a temporary file beside it at any moment. Returns the executable's
// path.
std::string makeHome(const std::filesystem::path& home) {
    std::filesystem::create_directories(home);
    for (const char* n : {"zix97", "zix97_sdl.so", "Korvane.xen", "Korvane.spg", "Korvane.pal", "Korvane.hlp", "Korvane.cif", "Korvane.zeo"})
        std::filesystem::copy_file(std::filesystem::path(ZIX_BIN_DIR) / n, home / n,
                                   std::filesystem::copy_options::overwrite_existing);
    return (home / "zix97").string();
}

// A fresh copy of the shipped example as the README runs it: the folder
// examples/ below the folder the command starts in.
std::filesystem::path makeExampleRoot(const std::filesystem::path& root) {
    std::filesystem::create_directories(root / "examples");
    for (const char* n : {"example.zix", "example.hkl"})
        std::filesystem::copy_file(std::filesystem::path(ZIX_SOURCE_DIR) / "examples" / n, root / "examples" / n);
    return root;
}

// After the example: it ended ok, its files stand beside its instruction
// file and nothing was written where the command started.
void expectExampleEndedOk(const std::filesystem::path& root, int rc) {
    const std::string lst = fileText((root / "examples" / "example.out").string());
    EXPECT_EQ(rc, 0) << lst;
    EXPECT_NE(lst.find("ZIX97 ends ok"), std::string::npos) << lst;
    EXPECT_NE(lst.find("mod(E**2-1)"), std::string::npos) << lst;
    EXPECT_TRUE(std::filesystem::exists(root / "examples" / "example.bin"));
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(root))
        if (e.path().filename() != "examples") left.push_back(e.path().filename().string());
    EXPECT_TRUE(left.empty()) << "written where the command started: " << left.front();
}

// The window whose name is the given title, or "" when none appeared by the
// deadline (a loaded machine may take a while).
std::string findWindow(const std::string& env, const std::string& title, Clock::time_point end) {
    while (Clock::now() < end) {
        std::string out = sh(env + "xdotool search --onlyvisible --name ZIX97", 20);
        for (size_t p = 0; p < out.size();) {
            size_t q = out.find('\n', p);
            std::string cand = out.substr(p, q == std::string::npos ? std::string::npos : q - p);
            p = q == std::string::npos ? out.size() : q + 1;
            if (!cand.empty() && sh(env + "xdotool getwindowname " + cand, 20) == title + "\n") return cand;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return "";
}

// What the server held when no window appeared; the run's listing follows.
std::string noWindow(const std::string& env, const std::string& title, int rc) {
    return "no window titled \"" + title + "\" appeared; run status " + std::to_string(rc) +
           "; windows: " + sh(env + "xdotool search --name .", 20, true) +
           "; tree: " + sh(env + "xwininfo -root -tree", 20, true) +
           "; sockets: " + sh("ls -la /tmp/.X11-unix", 5, true) + "; listing:\n";
}

// Waits for the run's window titled `title`; when none appears by the
// deadline the run is ended and `why` tells what the server held, followed
// by the run's listing.
std::string awaitWindow(Child& run, const std::string& env, const std::string& title, Clock::time_point end,
                        const std::filesystem::path& listing, std::string& why) {
    const std::string id = findWindow(env, title, end);
    if (id.empty()) why = noWindow(env, title, run.wait(0)) + fileText(listing.string());
    return id;
}

// A screenshot of the window as 8-bit rgb ("" when it could not be taken).
std::string windowShot(const std::string& env, const std::string& id, const std::string& file) {
    std::filesystem::remove(file);
    sh(env + "import -silent -window " + id + " -depth 8 rgb:" + file, 30);
    return fileText(file);
}

// The window of a run while it is open.
struct OpenWindow {
    std::string env;        // "env DISPLAY=... " in front of an X tool
    std::string id;         // the window
    Clock::time_point end;  // the deadline of the run
    // A screenshot of the window (windowShot) into file.
    std::string shot(const std::string& file) const { return windowShot(env, id, file); }
    // Moves the pointer to a place in the window and does there what
    // follows it in xdotool's words: xdo("400 300 click 1").
    void xdo(const std::string& what) const { sh(env + "xdotool mousemove --window " + id + " " + what, 20); }
};

// How a run in an X server of its own went.
struct XvfbRun {
    bool server = false;  // the X server started
    std::string missing;  // when no window appeared: what the server held, and the run's listing
    int rc = -1;          // the exit status; -1 when the run did not end by the deadline
};

// Runs `bin arg` in cwd on a fresh X server: waits for its window titled
// title, hands it to whileOpen (the test's checks of the open window), then
// clicks into it until the run has ended (its last wait is "Click to
// finish !"). The window must appear, and whileOpen's waits end, within
// `seconds` of the start (OpenWindow::end); the run must have ended by then
// or within two minutes after whileOpen, whichever is later. A run still going
// then, or after a fatal failure in whileOpen, is killed.
XvfbRun runInXvfb(const std::string& bin, const std::string& arg, const std::filesystem::path& cwd,
                  const std::string& title, const std::filesystem::path& listing, int seconds,
                  const std::function<void(const OpenWindow&)>& whileOpen = {}) {
    XvfbRun r;
    Xvfb x;
    if (x.display.empty()) return r;
    r.server = true;
    Child run{spawn({bin, arg}, cwd.string(), x.display)};
    OpenWindow w;
    w.env = "env DISPLAY=" + x.display + " ";
    w.end = Clock::now() + std::chrono::seconds(seconds);
    w.id = awaitWindow(run, w.env, title, w.end, listing, r.missing);
    if (w.id.empty()) return r;
    if (whileOpen) whileOpen(w);
    if (::testing::Test::HasFatalFailure()) return r;
    const auto end = std::max(w.end, Clock::now() + std::chrono::seconds(120));
    while (Clock::now() < end) {
        // A click that lands on a timed panel's deadline keeps the panel up until
        // its default button is answered (a press in progress stops the time-out
        // for good), so Return follows each click.
        w.xdo("400 300 click 1 key Return");
        int st = 0;
        if (::waitpid(run.pid, &st, WNOHANG) == run.pid) {
            run.pid = -1;
            r.rc = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    return r;
}

const char* kJob =
    "%structure t1\n"
    "%initialize\n"
    "%job Window smoke test\n"
    "%window\n"
    "%history\n"
    "%end\n";

// Off-screen picture of the job: the canvas as 0xRRGGBB at the final wait.
struct Expected {
    std::vector<uint32_t> rgb;
    int w = 0, h = 0;
    int runLineY = 0, endLineY = 0, lineStep = 0;
    std::string title;
    int rc = -1;
};

Expected offscreenRun(const std::filesystem::path& dir) {
    Expected e;
    auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    clearWindowLayer();
    auto d = std::make_unique<ScriptDisplay>(1280, 1024);
    ScriptDisplay* s = d.get();
    setWindowDisplay(std::move(d));
    s->waitUntil([] { return stattext.text.find("Click to finish !") != std::string::npos; })
        .call([&] {
            std::lock_guard<std::mutex> g(xwstate.lock);
            xwstate.canvas.toRgb(e.rgb);
            e.w = xwstate.canvas.width();
            e.h = xwstate.canvas.height();
            e.endLineY = planbox.liney;
            e.lineStep = planbox.linestep;
            e.runLineY = planbox.cy - planbox.nsteps * planbox.stepy + planbox.linestep;
        })
        .click(400, 300);
    cfgnam.args = {"t1.zix"};
    e.rc = runGuarded(&mainprg);
    for (const auto& t : s->trace())
        if (t.rfind("title ", 0) == 0) e.title = t.substr(6);
    clearWindowLayer();
    std::filesystem::current_path(cwd);
    return e;
}

// Pixel i of an 8-bit rgb screenshot as 0xRRGGBB.
uint32_t shotPixel(const std::string& shot, size_t i) {
    return (static_cast<uint32_t>(static_cast<unsigned char>(shot[3 * i])) << 16) |
           (static_cast<uint32_t>(static_cast<unsigned char>(shot[3 * i + 1])) << 8) |
           static_cast<unsigned char>(shot[3 * i + 2]);
}

// Pixels that differ outside the two lines that show the time of day.
int differences(const Expected& e, const std::string& shot) {
    FontSystem f;
    f.listFonts();
    f.select("t'Arial'h15w6be");
    const int x0 = 44 + 22;  // run and end lines start at half the side panel plus the text shift
    const int runTimeX = x0 + f.textWidth(" ZIX97 runs on: t1");
    int diff = 0;
    for (int y = 0; y < e.h; ++y)
        for (int x = 0; x < e.w; ++x) {
            // A blank in place of a leading zero is narrower than a digit, so
            // what follows the time moves with it: the rest of both lines is left out.
            bool inRun = y >= e.runLineY && y < e.runLineY + e.lineStep && x >= runTimeX - 1;
            bool inEnd = y >= e.endLineY && y < e.endLineY + e.lineStep && x >= x0 - 1;
            if (inRun || inEnd) continue;
            size_t i = static_cast<size_t>(y) * e.w + x;
            if (shotPixel(shot, i) != e.rgb[i]) ++diff;
        }
    return diff;
}

TEST(XvfbSmoke, WindowJobShowsThePlanAndEndsOnAClick) {
    if (!have("Xvfb") || !have("xdotool") || !have("import")) GTEST_SKIP() << "Xvfb, xdotool or import missing";
    const testing::ScratchDir scratch("zx", "/tmp");
    const auto& base = scratch.path();
    auto home = base / "home", offDir = base / "off", xDir = base / "x";
    for (const auto& d : {offDir, xDir}) {
        std::filesystem::create_directories(d);
        std::ofstream(d / "t1.zix") << kJob;
    }
    std::string bin = makeHome(home);
    runctl.home = padded(home.string() + "/", 80);

    Expected e = offscreenRun(offDir);
    ASSERT_EQ(e.rc, 0) << fileText((offDir / "t1.out").string());
    ASSERT_EQ(e.w, 720) << fileText((offDir / "t1.out").string());
    ASSERT_EQ(e.h, 460);
    EXPECT_EQ(e.title, "  ZIX97: Window smoke test");

    const XvfbRun r = runInXvfb(bin, "t1.zix", xDir, e.title, xDir / "t1.out", 300, [&](const OpenWindow& w) {
        // The window shows the final picture once the job has run.
        std::string shotFile = (base / "shot.rgb").string();
        int diff = -1;
        while (Clock::now() < w.end) {
            std::string shot = w.shot(shotFile);
            if (shot.size() == static_cast<size_t>(3 * e.w * e.h)) {
                diff = differences(e, shot);
                if (diff == 0) break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        EXPECT_EQ(diff, 0) << "screenshot differs from the off-screen picture";
    });
    if (!r.server) GTEST_SKIP() << "Xvfb did not start";
    ASSERT_TRUE(r.missing.empty()) << r.missing;
    EXPECT_EQ(r.rc, 0) << "the run did not end ok after the click";
    std::string lst = fileText((xDir / "t1.out").string());
    EXPECT_NE(lst.find("ZIX97 ends ok"), std::string::npos);
}

// The README's example command, "build/bin/zix97 examples/example.zix" from
// the folder above examples/, on a machine with a display: the window shows
// the job and the run ends ok after the final click.
TEST(XvfbSmoke, ReadmeExampleEndsOkInAWindow) {
    if (!have("Xvfb") || !have("xdotool")) GTEST_SKIP() << "Xvfb or xdotool missing";
    const testing::ScratchDir scratch("zxe", "/tmp");
    const auto& base = scratch.path();
    std::string bin = makeHome(base / "home");
    auto root = makeExampleRoot(base / "root");
    const XvfbRun r = runInXvfb(bin, "examples/example.zix", root, "  ZIX97: Example: C15H15NO2 in P21/c",
                                root / "examples" / "example.out", 300);
    if (!r.server) GTEST_SKIP() << "Xvfb did not start";
    ASSERT_TRUE(r.missing.empty()) << r.missing;
    expectExampleEndedOk(root, r.rc);
}

// The shipped example with "%window": the normalization shows its Wilson
// plot in a plot panel.
std::string wilsonJob() {
    std::string job = fileText(std::string(ZIX_SOURCE_DIR) + "/examples/example.zix");
    job.insert(job.find("%data"), "%window\n");
    return job;
}

// The Wilson panel as the off-screen display draws it, while its wait has
// begun, before and after a press on its " OK" button: 0xRRGGBB inside the
// panel's rectangle, row by row.
struct PanelPictures {
    std::vector<uint32_t> plain, pressed;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // the panel
    int okx = 0, oky = 0;                // the middle of " OK"
    std::string title;
    int rc = -1;
};

std::vector<uint32_t> panelPixels(const PanelPictures& p) {
    std::vector<uint32_t> all, part;
    std::lock_guard<std::mutex> g(xwstate.lock);
    xwstate.canvas.toRgb(all);
    const int w = xwstate.canvas.width();
    for (int y = p.y1; y <= p.y2; ++y)
        for (int x = p.x1; x <= p.x2; ++x) part.push_back(all[static_cast<size_t>(y * w + x)]);
    return part;
}

PanelPictures offscreenWilsonPanel(const std::filesystem::path& dir) {
    PanelPictures p;
    auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    clearWindowLayer();
    auto d = std::make_unique<ScriptDisplay>(1280, 1024);
    ScriptDisplay* s = d.get();
    setWindowDisplay(std::move(d));
    s->waitUntil([] { return screen::panel.plotShown && !screen::panel.plotOpen && dlglev.level == screen::panel.level; })
        .call([&p, s] {
            p.x1 = screen::panel.x1, p.y1 = screen::panel.y1, p.x2 = screen::panel.x2, p.y2 = screen::panel.y2;
            p.okx = (screen::panel.okx1 + screen::panel.okx2) / 2;
            p.oky = (screen::panel.oky1 + screen::panel.oky2) / 2;
            p.plain = panelPixels(p);
            // what the real window gets: a move onto the button and a press held there
            s->move(p.okx, p.oky)
                .press(1, p.okx, p.oky)
                .call([&p] { p.pressed = panelPixels(p); })
                .release(p.okx, p.oky)
                .waitUntil([] { return stattext.text.find("Click to finish !") != std::string::npos; })
                .click(400, 300);
        });
    cfgnam.args = {"example.zix"};
    p.rc = runGuarded(&mainprg);
    for (const auto& t : s->trace())
        if (t.rfind("title ", 0) == 0) p.title = t.substr(6);
    clearWindowLayer();
    std::filesystem::current_path(cwd);
    return p;
}

// Pixels of the panel's rectangle in a window screenshot (rgb, 8 bits)
// that differ from the expected picture; -1 when the shot is incomplete.
int panelDifferences(const PanelPictures& p, const std::vector<uint32_t>& want, const std::string& shot, int w, int h) {
    if (shot.size() != static_cast<size_t>(3 * w * h)) return -1;
    int diff = 0;
    size_t k = 0;
    for (int y = p.y1; y <= p.y2; ++y)
        for (int x = p.x1; x <= p.x2; ++x, ++k) {
            diff += shotPixel(shot, static_cast<size_t>(y) * w + x) != want[k];
        }
    return diff;
}

// A "%window" job with "%normal" on the example in a real window: the Wilson
// plot panel appears and equals the off-screen picture of the same panel
// (the screenshot's path is printed), a click on its " OK" closes it and the
// run goes on to its end. The press is held while the screenshot is taken,
// which keeps the panel's own time-out from closing it meanwhile.
TEST(XvfbSmoke, WilsonPlotPanelOfTheNormalization) {
    if (!have("Xvfb") || !have("xdotool") || !have("import")) GTEST_SKIP() << "Xvfb, xdotool or import missing";
    const testing::ScratchDir scratch("zxw", "/tmp");
    const auto& base = scratch.path();
    auto home = base / "home", offDir = base / "off", xDir = base / "x";
    for (const auto& d : {offDir, xDir}) {
        std::filesystem::create_directories(d);
        std::ofstream(d / "example.zix") << wilsonJob();
        std::filesystem::copy_file(std::filesystem::path(ZIX_SOURCE_DIR) / "examples" / "example.hkl", d / "example.hkl");
    }
    std::string bin = makeHome(home);
    runctl.home = padded(home.string() + "/", 80);

    const PanelPictures e = offscreenWilsonPanel(offDir);
    ASSERT_EQ(e.rc, 0) << fileText((offDir / "example.out").string());
    ASSERT_FALSE(e.plain.empty()) << "no Wilson panel off-screen";
    ASSERT_NE(e.plain, e.pressed);
    EXPECT_EQ(e.title, "  ZIX97: Example: C15H15NO2 in P21/c");

    const XvfbRun r = runInXvfb(bin, "example.zix", xDir, e.title, xDir / "example.out", 300, [&](const OpenWindow& win) {
        const int w = 720, h = 460;
        const std::string shotFile = (base / "shot.rgb").string();
        auto shoot = [&] { return win.shot(shotFile); };
        // The panel appears once the plot is drawn.
        bool seen = false;
        while (!seen && Clock::now() < win.end) {
            seen = panelDifferences(e, e.plain, shoot(), w, h) == 0;
            if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ASSERT_TRUE(seen) << "the Wilson panel never showed as drawn off-screen";
        win.xdo(std::to_string(e.okx) + " " + std::to_string(e.oky) + " mousedown 1");
        int diff = -1;
        while (Clock::now() < win.end) {
            diff = panelDifferences(e, e.pressed, shoot(), w, h);
            if (diff == 0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        const auto png = std::filesystem::path(ZIX_BIN_DIR).parent_path() / "xvfb-wilson-panel.png";
        sh("convert -size " + std::to_string(w) + "x" + std::to_string(h) + " -depth 8 rgb:" + shotFile + " " +
               png.string(),
           30);
        std::cout << "screenshot of the Wilson panel: " << png.string() << std::endl;
        RecordProperty("screenshot", png.string());
        EXPECT_EQ(diff, 0) << "the held panel differs from the off-screen picture in " << diff << " pixels";
        sh(win.env + "xdotool mouseup 1", 20);
    });
    if (!r.server) GTEST_SKIP() << "Xvfb did not start";
    ASSERT_TRUE(r.missing.empty()) << r.missing;

    // The run went on and ended on "Click to finish !".
    const std::string lst = fileText((xDir / "example.out").string());
    EXPECT_EQ(r.rc, 0) << lst;
    EXPECT_NE(lst.find("ZIX97 ends ok"), std::string::npos) << lst;
    EXPECT_NE(lst.find("mod(E**2-1)"), std::string::npos) << lst;
}

// Pixels of a window screenshot that differ from the off-screen end screen,
// outside the run line and the end line (they show the time of day); -1
// when the shot is incomplete.
int endScreenDifferences(const testing::EndScreen& e, const std::vector<uint32_t>& want, const std::string& shot) {
    if (shot.size() != static_cast<size_t>(3 * e.w * e.h)) return -1;
    const int x0 = 44 + 22 - 1;  // both lines start at half the side panel plus the text shift
    int diff = 0;
    for (int y = 0; y < e.h; ++y)
        for (int x = 0; x < e.w; ++x) {
            const bool timeLine = (y >= e.runLineY && y < e.runLineY + e.lineStep) ||
                                  (y >= e.endLineY && y < e.endLineY + e.lineStep);
            if (timeLine && x >= x0) continue;
            const size_t i = static_cast<size_t>(y) * e.w + x;
            diff += shotPixel(shot, i) != want[i];
        }
    return diff;
}

// The end screen of a job in a real window: it equals the off-screen end
// screen of the same job (the screenshot's path is printed), and that one
// shows, after a failure, what ran in the colour of what ran, the failing
// command with its error and what never ran in the colour of commands to
// come; after the solved example, every command in the colour of what ran,
// no "Break" button left and the model window's picture behind the plan.
TEST(XvfbSmoke, EndScreenAfterAnErrorAndAfterASolvedJob) {
    if (!have("Xvfb") || !have("xdotool") || !have("import")) GTEST_SKIP() << "Xvfb, xdotool or import missing";
    const testing::ScratchDir scratch("zxn", "/tmp");
    const auto& base = scratch.path();
    const std::string bin = makeHome(base / "home");
    struct Job {
        const char* name;
        std::string text;
        bool fails;
    };
    const Job jobs[] = {
        {"error", testing::exampleDataLines() + "%normal\n%fourier\n%menu\n%end\n", true},
        {"solved", testing::exampleDataLines() + "%continue\n", false},
    };
    for (const Job& job : jobs) {
        SCOPED_TRACE(job.name);
        const auto offDir = base / (std::string(job.name) + "-off"), xDir = base / (std::string(job.name) + "-x");
        for (const auto& d : {offDir, xDir}) {
            std::filesystem::create_directories(d);
            std::ofstream(d / "s.zix") << job.text;
        }
        testing::useSupportFilesIn(base / "home");
        const testing::EndScreen e = testing::runWindowJob(offDir, "s.zix", job.fails ? 1 : 0);
        ASSERT_EQ(e.rc != 0, job.fails) << fileText((offDir / "s.out").string());
        ASSERT_EQ(e.w, 720);
        ASSERT_EQ(e.h, 460);
        ASSERT_EQ(e.boxRgb.empty(), !job.fails);

        // What the end screen shows, read from its picture.
        for (size_t i = 0; i < e.lines.size(); ++i) {
            const std::string kw = platform::trimmed(e.lines[i].text.substr(0, 14));
            const bool ran = !job.fails || i < 3;
            EXPECT_EQ(e.pixelsOnLine(static_cast<int>(i) + 1, ran ? 14 : 10), 0) << kw;
            EXPECT_GT(e.pixelsOnLine(static_cast<int>(i) + 1, ran ? 10 : 14), 0) << kw;
        }
        if (job.fails) {
            EXPECT_NE(e.lines[2].text.find("ERROR: "), std::string::npos) << e.lines[2].text;
        }
        if (!job.fails) {
            // where the recycling's button stood (control 1)
            EXPECT_GT(e.breakX2, e.breakX1) << "the recycling showed no Break button";
            int marked = 0;
            for (int y = e.breakY1; y <= e.breakY2; ++y)
                for (int x = e.breakX1; x <= e.breakX2; ++x) marked += e.at(x, y) != 0;
            EXPECT_EQ(marked, 0) << "a Break button is left on the end screen";
            // The model window's last picture (the recycling's and "%menu"'s)
            // stands behind the plan's square, so the screenshot compared
            // below holds it: its upper atoms show above the square.
            int model = 0;
            for (int y = 0; y < e.runLineY - 2 * e.lineStep; ++y)
                for (int x = 0; x < e.w; ++x) model += e.at(x, y) != 0;
            EXPECT_GT(model, 50) << "no model above the plan's square";
        }

        const XvfbRun r = runInXvfb(bin, "s.zix", xDir, e.title, xDir / "s.out", 300, [&](const OpenWindow& w) {
            const std::string shotFile = (base / "shot.rgb").string();
            int diff = -1;
            if (job.fails) {
                // the ERROR message waits for its " OK" first
                while (Clock::now() < w.end && endScreenDifferences(e, e.boxRgb, w.shot(shotFile)) != 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(300));
                w.xdo(std::to_string(e.okX) + " " + std::to_string(e.okY) + " click 1");
            }
            if (e.session) {
                // the model session waits for Exit, then for YES
                while (Clock::now() < w.end && endScreenDifferences(e, e.sessionRgb, w.shot(shotFile)) != 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(300));
                w.xdo(std::to_string(e.exitX) + " " + std::to_string(e.exitY) + " click 1");
                while (Clock::now() < w.end && endScreenDifferences(e, e.exitBoxRgb, w.shot(shotFile)) != 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(300));
                w.xdo(std::to_string(e.yesX) + " " + std::to_string(e.yesY) + " click 1");
            }
            while (Clock::now() < w.end) {
                diff = endScreenDifferences(e, e.rgb, w.shot(shotFile));
                if (diff == 0) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
            }
            const auto png = std::filesystem::path(ZIX_BIN_DIR).parent_path() /
                             ("xvfb-end-screen-" + std::string(job.name) + ".png");
            sh("convert -size 720x460 -depth 8 rgb:" + shotFile + " " + png.string(), 30);
            std::cout << "screenshot of the end screen: " << png.string() << std::endl;
            EXPECT_EQ(diff, 0) << "the end screen differs from the off-screen picture";
        });
        if (!r.server) GTEST_SKIP() << "Xvfb did not start";
        ASSERT_TRUE(r.missing.empty()) << r.missing;
        EXPECT_EQ(r.rc != 0, job.fails) << fileText((xDir / "s.out").string());
    }
}

// Without a display the same job is a batch run that never waits.
TEST(NoDisplay, WindowJobRunsAsABatchRun) {
    const testing::ScratchDir scratch("zb", "/tmp");
    const auto& dir = scratch.path();
    std::ofstream(dir / "t1.zix") << kJob;
    std::string bin = makeHome(dir / "home");
    Child batch{spawn({bin, "t1.zix"}, dir.string(), "")};
    EXPECT_EQ(batch.wait(300), 0);
    std::string lst = fileText((dir / "t1.out").string());
    EXPECT_NE(lst.find("ZIX97 ends ok"), std::string::npos);
}

// The README's example command without a display: a batch run that ends ok.
TEST(NoDisplay, ReadmeExampleEndsOk) {
    const testing::ScratchDir scratch("zbe", "/tmp");
    const auto& base = scratch.path();
    std::string bin = makeHome(base / "home");
    auto root = makeExampleRoot(base / "root");
    Child batch{spawn({bin, "examples/example.zix"}, root.string(), "")};
    expectExampleEndedOk(root, batch.wait(300));
}

}  // namespace
}  // namespace zix
