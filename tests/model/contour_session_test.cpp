// The contour session off-screen: the example model over a synthetic map
// (a bump at every atom of the packed cell less a constant), driven by
// scripted clicks on menu 30: stepping, the number of sections, the section
// dialog, the grid and the atoms choice, and the model left as it was. A
// golden picture of a screen with the grid, and checks that do not depend
// on it: the level colours drawn, and every contour pixel on the face.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "control/runctl.h"
#include "lists/peak_list.h"
#include "model/contour.h"
#include "model/store.h"
#include "phasing/map_section.h"
#include "platform/canvas.h"
#include "screen/menus.h"
#include "screen/levelwords.h"
#include "screen/menutab.h"
#include "screen/palette.h"
#include "screen/xwstate.h"
#include "tests/common/listing.h"
#include "tests/common/rle8bmp.h"
#include "tests/model/model_window_fixture.h"

namespace zix::model {
namespace {

constexpr int kNx = 24, kNy = 32, kNz = 45;

class ContourSession : public ModelWindow {
protected:
    void SetUp() override {
        ModelWindow::SetUp();
        control::runctl.wdir = dir_.string() + "/";
        control::setStructureNames("t");
        lists::setPeakGrid({kNx, kNy, kNz});
        ASSERT_EQ(lists::putl15(0, 0), 0);
        mapName_ = phasing::mapFileName(control::fnames.bin);
        writeMap(mapName_, kNx * kNy * kNz);
        molwin(3);
        n0_ = molat.natoms;
        style_ = molbnd.pstyle;
        view_ = viewOrientation();
        disprad_ = molat.disprad;
    }
    // The map: a bump of 1000 at every atom and its images under P 21/c,
    // less 100, as the map section writes it (rows along x).
    void writeMap(const std::string& name, long values) const {
        const double edge[3] = {7.9754, 10.7302, 14.8455};
        std::vector<std::int32_t> v;
        for (int iy = 0; iy < kNy; ++iy)
            for (int iz = 0; iz < kNz; ++iz)
                for (int ix = 0; ix < kNx; ++ix) {
                    const double p[3] = {double(ix) / kNx, double(iy) / kNy, double(iz) / kNz};
                    double sum = 0.0;
                    for (const auto& a : atoms_) {
                        const double images[4][3] = {{a.x, a.y, a.z}, {-a.x, a.y + 0.5, 0.5 - a.z}, {-a.x, -a.y, -a.z}, {a.x, 0.5 - a.y, a.z + 0.5}};
                        for (const auto& q : images) {
                            double d2 = 0.0;
                            for (int k = 0; k < 3; ++k) {
                                double d = p[k] - q[k];
                                d -= std::round(d);
                                d2 += d * d * edge[k] * edge[k];
                            }
                            sum += 1000.0 * std::exp(-d2 / (2 * 0.45 * 0.45));
                        }
                    }
                    v.push_back(static_cast<std::int32_t>(std::lround(sum - 100.0)));
                }
        v.resize(static_cast<size_t>(values));
        std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(v.data()), static_cast<std::streamsize>(4 * v.size()));
    }
    // Runs the session along the axis as the model session does: menu 30
    // as a bar over the window, the session, the bar closed.
    int session(int axis) {
        screen::setCurrentMenu(30);
        screen::menubar();
        int status = 0;
        contmap(axis, status);
        screen::menuend();
        return status;
    }
    // The model as the session found it.
    void expectModelBack() {
        EXPECT_EQ(molat.natoms, n0_);
        EXPECT_EQ(molbnd.pstyle, style_);
        const ViewOrientation v = viewOrientation();
        EXPECT_EQ(v.set, view_.set);
        for (int k = 0; k < 9; ++k) EXPECT_NEAR(v.v[static_cast<size_t>(k)], view_.v[static_cast<size_t>(k)], 1e-6);
        for (int i = 1; i <= n0_; ++i) EXPECT_GT(molat.disprad[i], 0.0) << i;
        EXPECT_EQ(screen::dlglev.level, 1);
        EXPECT_TRUE(script_->scriptDone());
    }
    std::string listing() const {
        platform::flushUnit(control::kUnitListing);
        std::ifstream in(dir_ / "t.out");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    int pixel(int x, int y) const { return screen::xwstate.canvas.pixels()[static_cast<size_t>(y * screen::grfgeom.width + x)]; }
    std::string mapName_;
    int n0_ = 0, style_ = 0;
    ViewOrientation view_;
    decltype(molat.disprad) disprad_{};
};

TEST_F(ContourSession, ScriptedStepsAndChoicesThenTheModelIsBack) {
    std::vector<int> seen;
    auto note = [&] { seen.push_back(contst.s); };
    int sections = 0, style = -1, grid = -1;
    script_->clickControl(">>").call(note).clickControl("<<").clickControl("<<").call(note);
    script_->clickControl("Number of Sect.").clickControl("Three Sections").clickControl("OK").call([&] { sections = contst.m; });
    script_->clickControl(">>").call(note);
    script_->clickControl("Select Sect.").clickControl("OK").call(note);
    script_->clickControl("Grid ON/OFF").call([&] { grid = contst.gridon; });
    script_->clickControl("Atoms").clickControl("Sticks & Balls").clickControl("OK").call([&] { style = molbnd.pstyle; });
    script_->clickControl("Atoms").clickControl("No Atoms").clickControl("Cancel").call([&] { EXPECT_EQ(molbnd.pstyle, 3); });
    script_->clickControl("Cancel");
    EXPECT_EQ(session(3), 0);
    EXPECT_EQ(contst.n, kNz);
    EXPECT_EQ(seen, (std::vector<int>{2, kNz, 1, 1}));
    EXPECT_EQ(sections, 3);
    EXPECT_EQ(grid, 1);
    EXPECT_EQ(style, 3);  // "Sticks & Balls" is the sticks-and-balls style
    expectModelBack();
}

TEST_F(ContourSession, NoAtomsDrawsNoneAndLeavesEveryAtomShown) {
    int hiddenDuring = 0;
    script_->clickControl("Atoms").clickControl("No Atoms").clickControl("OK").call([&] {
        for (int i = 1; i <= molat.natoms; ++i) hiddenDuring += molat.disprad[i] < 0.0;
    });
    script_->clickControl("Cancel");
    EXPECT_EQ(session(2), 0);
    EXPECT_GT(hiddenDuring, 0);  // the slab hides the atoms off the section
    expectModelBack();
}

// A screen along Z with the grid: its golden picture, and checks of its own.
TEST_F(ContourSession, GoldenScreenWithTheGridAndItsContoursOnTheFace) {
    std::vector<uint8_t> shot, plain;
    std::array<double, 4> fx{}, fy{};
    script_->clickControl("Atoms").clickControl("No Atoms").clickControl("OK").call([&] {
        plain = screen::xwstate.canvas.pixels();
        fx = contst.fx;
        fy = contst.fy;
    });
    script_->clickControl("Grid ON/OFF").call([&] {
        const std::string made = (dir_ / "contour.bmp").string();
        screen::savbmp(made, static_cast<int>(made.size()), 0, 0, screen::grfgeom.width - 1, screen::grfgeom.height - 1);
        shot = screen::xwstate.canvas.pixels();
    });
    script_->clickControl("Cancel");
    EXPECT_EQ(session(3), 0);
    ASSERT_FALSE(shot.empty());

    const std::string golden = std::string(ZIX_SOURCE_DIR) + "/tests/model/golden/contour_z_grid.bmp";
    testing::IndexedPicture now;
    ASSERT_TRUE(platform::readBmp8((dir_ / "contour.bmp").string(), now.w, now.h, now.pix, now.pal));
    if (std::getenv("ZIX_UPDATE_GOLDEN")) {
        const std::vector<uint8_t> bytes = testing::encodeRle8Bmp(now);
        std::ofstream(golden, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    testing::IndexedPicture want;
    ASSERT_TRUE(testing::decodeRle8Bmp(testing::fileBytes(golden), want)) << golden;
    ASSERT_EQ(now.w, want.w);
    ASSERT_EQ(now.h, want.h);
    EXPECT_EQ(now.pal, want.pal);
    size_t differ = 0;
    for (size_t i = 0; i < now.pix.size(); ++i) differ += now.pix[i] != want.pix[i];
    EXPECT_EQ(differ, 0u) << "pixels differ from the golden picture";

    // Without the golden: the positive levels (colours 11 and 5) and the
    // negative ones (6 + 16) are drawn, and the grid (2 + 16) only with the
    // grid on; every contour pixel lies on the face.
    const WorldMap map = currentWorldMap();
    std::array<std::array<int, 2>, 4> corner{};
    for (int k = 0; k < 4; ++k) corner[static_cast<size_t>(k)] = worldPixel(map, fx[static_cast<size_t>(k)], fy[static_cast<size_t>(k)]);
    auto count = [](const std::vector<uint8_t>& p, int c) { return std::count(p.begin(), p.end(), static_cast<uint8_t>(c)); };
    EXPECT_GT(count(plain, 11), 50);
    EXPECT_GT(count(plain, 5), 50);
    EXPECT_GT(count(plain, 22), 50);
    EXPECT_EQ(count(plain, 18), 0);
    EXPECT_GT(count(shot, 18), 200);
    // Inside the parallelogram of the face, within a pixel.
    const double ax = corner[1][0] - corner[0][0], ay = corner[1][1] - corner[0][1];
    const double bx = corner[3][0] - corner[0][0], by = corner[3][1] - corner[0][1];
    const double det = ax * by - ay * bx;
    ASSERT_GT(std::fabs(det), 100.0);
    const int w = screen::grfgeom.width;
    // The axes tripod at the lower left, far left of the face, is left out.
    int left = w;
    for (const auto& c : corner) left = std::min(left, c[0]);
    int outside = 0, inside = 0;
    for (size_t i = 0; i < plain.size(); ++i) {
        const int c = plain[i];
        if (c != 11 && c != 5 && c != 15 && c != 22) continue;
        if (static_cast<int>(i % static_cast<size_t>(w)) < left - 10) continue;
        const double px = static_cast<double>(i % static_cast<size_t>(w)) - corner[0][0], py = static_cast<double>(i / static_cast<size_t>(w)) - corner[0][1];
        const double s = (px * by - py * bx) / det, t = (ax * py - ay * px) / det;
        const double tolS = 1.5 / std::hypot(ax, ay), tolT = 1.5 / std::hypot(bx, by);
        (s < -tolS || s > 1 + tolS || t < -tolT || t > 1 + tolT ? outside : inside)++;
    }
    EXPECT_GT(inside, 150);
    EXPECT_EQ(outside, 0);
}

TEST_F(ContourSession, ElectronDataShowThePositiveLevelsOnly) {
    control::setRadiation(2);
    std::vector<uint8_t> first;
    script_->call([&] { first = screen::xwstate.canvas.pixels(); }).clickControl("Cancel");
    EXPECT_EQ(session(3), 0);
    auto count = [&](int c) { return std::count(first.begin(), first.end(), static_cast<uint8_t>(c)); };
    EXPECT_GT(count(11) + count(5) + count(15), 100);
    EXPECT_EQ(count(22), 0);
    expectModelBack();
}

TEST_F(ContourSession, AboutBoxClosesOnItsButtonAndKeepsTheHelpWord) {
    screen::setMenuHelp(1);
    script_->click(5, 5).clickControl("OK");
    contabt();
    EXPECT_EQ(screen::menuact.help, 1);
    EXPECT_EQ(screen::dlglev.level, 1);
    EXPECT_TRUE(script_->scriptDone());
    const auto& trace = script_->trace();
    EXPECT_EQ(std::count_if(trace.begin(), trace.end(), [](const std::string& t) { return t.rfind("msgbox About Contour Routine |", 0) == 0; }), 1);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "beep 100 100"), 2);  // the box's own and the stray click's
}

TEST_F(ContourSession, AMapOfAnotherLengthOrNoneGivesAMessageAndNoSession) {
    writeMap(mapName_, kNx * kNy * kNz - kNx);
    script_->clickControl("OK");
    EXPECT_EQ(session(1), -1);
    expectModelBack();
    const std::string out = listing();
    EXPECT_NE(out.find("holds"), std::string::npos) << out;
    EXPECT_NE(out.find(std::to_string(4 * kNx * kNy * kNz)), std::string::npos) << out;
    std::filesystem::remove(mapName_);
    script_->clickControl("OK");
    EXPECT_EQ(session(1), -1);
    EXPECT_NE(listing().find("Open error"), std::string::npos);
    expectModelBack();
}

}  // namespace
}  // namespace zix::model
