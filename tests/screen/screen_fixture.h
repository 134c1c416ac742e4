// Common set-up of the window tests: a fresh window layer on the scripted
// off-screen display, the listing on a temporary file, and a copy of the
// shipped palette file.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "control/blocks.h"
#include "control/runctl.h"
#include "platform/display_offscreen.h"
#include "platform/units.h"
#include "screen/palette.h"
#include "screen/screen.h"
#include "screen/xwstate.h"
#include "tests/common/scratch.h"

namespace zix::screen {

inline std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Gives every colour role of the main and the dialog window its own
// palette index (the shipped palette shares some), so that a picture shows
// which role each part was drawn in.
inline void useDistinctRoleColours() {
    for (int kind = 1; kind <= 2; ++kind)
        for (int r = 1; r <= 11; ++r) colrole.c[kind][r] = 16 * kind + r;
}

class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        control::resetAllBlocks();
        listing_ = (dir_ / "t.out").string();
        int ios = 0;
        ASSERT_EQ(platform::opnseq(control::kUnitListing, listing_, 80, 0, 3, 1, ios), 0);
        control::runctl.lstunit = control::kUnitListing;
        control::runctl.home = control::padded(dir_.string() + "/", 80);
        control::runctl.platform = 1;
        control::runctl.title = control::padded("Test job", 80);
        palfile_ = (dir_ / "Korvane.pal").string();
        std::filesystem::copy_file(std::string(ZIX_SOURCE_DIR) + "/data/Korvane.pal", palfile_,
                                   std::filesystem::copy_options::overwrite_existing);
        control::supfil.pal = control::padded(palfile_, 80);
        control::supfil.palwrt = 1;
        control::cfgnam.bstore = 2;
    }
    void TearDown() override {
        clearWindowLayer();
        platform::closeUnit(control::kUnitListing);
        std::error_code ec;
        std::filesystem::permissions(palfile_, std::filesystem::perms::owner_all, ec);
    }
    // Installs a scripted display and opens the window at the given size.
    platform::ScriptDisplay& openWindow(int w = 720, int h = 460, int screenW = 1280, int screenH = 1024) {
        auto d = std::make_unique<platform::ScriptDisplay>(screenW, screenH);
        script_ = d.get();
        setWindowDisplay(std::move(d));
        grfgeom.wmode = 1;
        grfgeom.width = w;
        grfgeom.height = h;
        grfopen();
        return *script_;
    }
    std::string listing() {
        platform::flushUnit(control::kUnitListing);
        std::ifstream in(listing_);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // File names travel in 80-character fields: keep the folder short.
    testing::ScratchDir scratch_{"zs", "/tmp"};
    std::filesystem::path dir_ = scratch_.path();
    std::string listing_;
    std::string palfile_;
    platform::ScriptDisplay* script_ = nullptr;
};

// An open window with lines all over it for dialogs to cover, and the
// picture to compare with after they have gone.
class CoveredScreen : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        openWindow();
        for (int i = 0; i < 30; ++i) {
            int x[2] = {i * 20, 719 - i * 10}, y[2] = {0, 459};
            int op = 2;
            xwin(x, y, 0, op, "", 0, i % 16, 0);
        }
    }
    static std::vector<uint8_t> picture() { return xwstate.canvas.pixels(); }
};

// A covered screen with the palette file loaded and its text kept, for the
// colour dialogs to compare the file with.
class PaletteScreen : public CoveredScreen {
protected:
    void SetUp() override {
        CoveredScreen::SetUp();
        int st = 0;
        palread(st);
        ASSERT_EQ(st, 0);
        fileBefore_ = fileText(palfile_);
    }
    std::string fileBefore_;
};

}  // namespace zix::screen
