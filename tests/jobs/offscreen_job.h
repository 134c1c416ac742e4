// A whole job run in this process as a window run on the scripted off-screen
// display: nobody answers the panels and questions (their time-outs run out
// at once on the virtual clock), and at the final "Click to finish !" the
// end screen is taken down for the test before the click ends the run.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "control/runctl.h"
#include "control/stop.h"
#include "platform/display_offscreen.h"
#include "program/mainprg.h"
#include "screen/enddisp.h"
#include "screen/screen.h"
#include "screen/xwstate.h"

namespace zix::testing {

// The end screen of a window run.
struct EndScreen {
    int rc = -1;                          // the run's exit status
    int w = 0, h = 0;                     // window size
    std::vector<uint8_t> pixels;          // palette indices, row by row
    std::vector<uint32_t> rgb;            // the same as 0xRRGGBB
    std::vector<screen::PlanLine> lines;  // the end lines of commands 1..n
    std::vector<int> lineY;               // the top of each command's line
    int lineStep = 0, textX = 0;          // line height and the text column
    int textX2 = 0;                       // the last column inside the plan's square
    int runLineY = 0, endLineY = 0;       // the lines that show the time of day
    std::string status;                   // the status text
    int breakX1 = 0, breakY1 = 0, breakX2 = 0, breakY2 = 0;  // where a "Break" button stood
    std::vector<std::string> trace;       // what the display recorded
    std::string title;                    // the window title
    std::vector<uint32_t> boxRgb;         // the picture while the first ERROR message waits
    int okX = 0, okY = 0;                 // the middle of its " OK"
    // A job that reaches the model session leaves it by Exit and YES.
    bool session = false;                 // the model session opened
    std::vector<uint32_t> sessionRgb;     // the picture while the session waits
    std::vector<uint32_t> exitBoxRgb;     // the picture while the Exit question waits
    int exitX = 0, exitY = 0, yesX = 0, yesY = 0;  // the middles of "Exit" and "YES"

    int at(int x, int y) const { return pixels[static_cast<size_t>(y * w + x)]; }
    // Pixels of colour c on the line of command i (1-based), from the text
    // column to the plan's square.
    int pixelsOnLine(int i, int c) const {
        int n = 0;
        const int top = lineY[static_cast<size_t>(i - 1)];
        for (int y = top; y < std::min(h, top + lineStep); ++y)
            for (int x = textX; x <= textX2; ++x) n += at(x, y) == c;
        return n;
    }
};

// Copies the support files of this build into `home` and names it the
// program's home.
inline void useSupportFilesIn(const std::filesystem::path& home) {
    std::filesystem::create_directories(home);
    for (const char* n : {"Korvane.xen", "Korvane.spg", "Korvane.pal", "Korvane.hlp", "Korvane.cif", "Korvane.zeo"})
        std::filesystem::copy_file(std::filesystem::path(ZIX_BIN_DIR) / n, home / n,
                                   std::filesystem::copy_options::overwrite_existing);
    control::runctl.home = control::padded(home.string() + "/", 80);
}

// Runs the instruction file `job` (in dir) with a window on the scripted
// display; the support files must be in place (useSupportFilesIn). The
// first `errorBoxes` ERROR messages are answered with their " OK".
inline EndScreen runWindowJob(const std::filesystem::path& dir, const std::string& job, int errorBoxes = 0) {
    EndScreen e;
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    screen::clearWindowLayer();
    auto d = std::make_unique<platform::ScriptDisplay>(1280, 1024);
    platform::ScriptDisplay* s = d.get();
    screen::setWindowDisplay(std::move(d));
    for (int k = 1; k <= errorBoxes; ++k)
        s->waitUntil([s, k] {
             int n = 0;
             for (const auto& t : s->trace()) n += t.rfind("msgbox >>>>>>> ERROR", 0) == 0;
             return n >= k;
         })
            .call([&e, k] {
                if (k != 1) return;
                std::lock_guard<std::mutex> g(screen::xwstate.lock);
                screen::xwstate.canvas.toRgb(e.boxRgb);
                for (int n = screen::kMaxControls; n >= 1; --n)
                    if (screen::ctltab.caption[n] == "OK" && screen::ctltab.active[n] != 0) {
                        e.okX = (screen::ctltab.x1[n] + screen::ctltab.x2[n]) / 2;
                        e.okY = (screen::ctltab.y1[n] + screen::ctltab.y2[n]) / 2;
                        break;
                    }
            })
            .clickControl("OK");
    auto finishing = [] { return screen::stattext.text.find("Click to finish !") != std::string::npos; };
    // The model session's main menu stands beside the model, waiting.
    auto inSession = [] {
        const auto& d = screen::dlglev;
        return d.level == 1 && d.last[1] >= 18 && screen::ctltab.caption[d.last[1]] == "Restore" &&
               screen::grfgeom.busy == 0;
    };
    auto centreOf = [](const std::string& caption, int& x, int& y) {
        for (int n = screen::kMaxControls; n >= 1; --n)
            if (screen::ctltab.caption[n] == caption && screen::ctltab.active[n] != 0) {
                x = (screen::ctltab.x1[n] + screen::ctltab.x2[n]) / 2;
                y = (screen::ctltab.y1[n] + screen::ctltab.y2[n]) / 2;
                return true;
            }
        return false;
    };
    auto finish = [s, &e, finishing] {
        s->waitUntil(finishing).call([&e] {
            using screen::planbox;
            std::lock_guard<std::mutex> g(screen::xwstate.lock);
            e.w = screen::xwstate.canvas.width();
            e.h = screen::xwstate.canvas.height();
            e.pixels = screen::xwstate.canvas.pixels();
            screen::xwstate.canvas.toRgb(e.rgb);
            e.lineStep = planbox.linestep;
            e.textX = planbox.textx;
            e.textX2 = planbox.cx + planbox.nsteps * planbox.stepx - 2;
            e.runLineY = planbox.cy - planbox.nsteps * planbox.stepy + planbox.linestep;
            e.endLineY = planbox.liney;
            for (int i = 1; i <= control::jobq.ncmd; ++i) {
                e.lines.push_back(screen::endLine(i));
                e.lineY.push_back(e.runLineY + i * planbox.linestep);
            }
            e.status = screen::stattext.text;
            if (!e.session) {
                e.breakX1 = screen::ctltab.x1[1], e.breakY1 = screen::ctltab.y1[1];
                e.breakX2 = screen::ctltab.x2[1], e.breakY2 = screen::ctltab.y2[1];
            }
        })
        .click(400, 300);
    };
    s->waitUntil([=] { return inSession() || finishing(); }).call([s, &e, inSession, centreOf, finish] {
        if (inSession()) {
            e.session = true;
            std::lock_guard<std::mutex> g(screen::xwstate.lock);
            screen::xwstate.canvas.toRgb(e.sessionRgb);
            centreOf("Exit", e.exitX, e.exitY);
            // The session's menu took the control numbers: the "Break"
            // button of the recycling stood at the foot of the drawing area.
            const auto& d = screen::dlglev;
            e.breakY2 = d.iy2[1] - 4, e.breakY1 = e.breakY2 - screen::ctltab.lineh;
            e.breakX1 = d.ix1[1] + 4, e.breakX2 = std::min(d.ix2[1] - 4, e.breakX1 + 80);
            s->clickControl("Exit")
                .waitUntil([centreOf] {
                    int x = 0, y = 0;
                    return screen::dlglev.level == 2 && centreOf("YES", x, y);
                })
                .call([&e, centreOf] {
                    std::lock_guard<std::mutex> g2(screen::xwstate.lock);
                    screen::xwstate.canvas.toRgb(e.exitBoxRgb);
                    centreOf("YES", e.yesX, e.yesY);
                })
                .clickControl("YES");
        }
        finish();
    });
    control::cfgnam.args = {job};
    e.rc = control::runGuarded(&program::mainprg);
    e.trace = s->trace();
    for (const auto& t : e.trace)
        if (t.rfind("title ", 0) == 0) e.title = t.substr(6);
    screen::clearWindowLayer();
    std::filesystem::current_path(cwd);
    return e;
}

// The data section of the shipped example (reflections named by their full
// path), with "%window" in front.
inline std::string exampleDataLines() {
    return "%structure s\n%initialize\n%job Example\n%window\n%data\n"
           "cell 7.9754 10.7302 14.8455 90 101.547 90\nspac p 21/c\ncont c 60 h 60 n 4 o 8\nfosq\nrefl " +
           std::string(ZIX_SOURCE_DIR) + "/examples/example.hkl\n";
}

}  // namespace zix::testing
