// A section run in window mode inside the test process: the scripted
// off-screen display installed, the support files in a short home folder
// (they travel in 80-character fields) and the program's window opened.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "control/runctl.h"
#include "platform/display_offscreen.h"
#include "screen/screen.h"
#include "screen/xwstate.h"

namespace zix::testing {

// Installs `display`, prepares `home` and opens the window; the display.
template <class D>
D& openScriptedWindow(std::unique_ptr<D> display, const std::filesystem::path& home) {
    namespace fs = std::filesystem;
    D& s = *display;
    screen::setWindowDisplay(std::move(display));
    fs::create_directories(home);
    control::runctl.home = control::padded(home.string() + "/", 80);
    control::runctl.platform = 1;
    const auto pal = home / "Korvane.pal";
    fs::copy_file(std::string(ZIX_SOURCE_DIR) + "/data/Korvane.pal", pal, fs::copy_options::overwrite_existing);
    control::supfil.pal = control::padded(pal.string(), 80);
    control::supfil.palwrt = 1;
    control::cfgnam.bstore = 2;
    screen::grfgeom.wmode = 1;
    screen::grfopen();
    return s;
}

}  // namespace zix::testing
