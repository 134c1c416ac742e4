// The kernels of the contour sections: the map of the example's default
// job read back (grid counts from list 15, statistics and X, Y, Z sections
// against numpy), the contour levels, the traced lines (every point on its
// level, the line count of a synthetic bump map against an independent
// marching-squares tracer, saddles and borders), the smoothing of a line
// and the section lists of a screen.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "control/runctl.h"
#include "lists/map_grid.h"
#include "lists/strfile.h"
#include "model/contour.h"
#include "model/contour_arcs.h"
#include "model/contour_map.h"
#include "model/contour_trace.h"
#include "platform/units.h"
#include "tests/common/jobrun.h"
#include "tests/common/scratch.h"
#include "tests/common/sectionjob.h"
#include "tests/model/model_ref.h"

namespace zix::model {
namespace {

using testing::RefLine;

std::vector<RefLine> reference(const std::string& tag) { return testing::referenceLines("contour_ref.txt", tag); }

// The value of the grid at section point (u, v) by bilinear interpolation.
double bilinear(const ContourGrid& g, double u, double v) {
    const double x = u * (g.nx - 1), y = v * (g.ny - 1);
    int i = std::clamp(static_cast<int>(std::floor(x)), 0, g.nx - 2);
    int j = std::clamp(static_cast<int>(std::floor(y)), 0, g.ny - 2);
    const double s = x - i, t = y - j;
    return (1 - s) * (1 - t) * g.at(i + 1, j + 1) + s * (1 - t) * g.at(i + 2, j + 1) + (1 - s) * t * g.at(i + 1, j + 2) +
           s * t * g.at(i + 2, j + 2);
}

ContourLevels levelTable(std::vector<double> values) {
    ContourLevels t;
    t.value = std::move(values);
    for (size_t k = 0; k < t.value.size(); ++k) t.colour.push_back(static_cast<int>(k) + 1);
    t.ceiling = 1e30;
    return t;
}

// Every point of every line on its level; returns the number of points.
int expectOnLevels(const ContourGrid& g, const ContourLevels& t, const std::vector<ContourLine>& lines) {
    int n = 0;
    for (const ContourLine& line : lines) {
        const double level = t.value[static_cast<size_t>(line.level - 1)];
        EXPECT_EQ(line.colour, t.colour[static_cast<size_t>(line.level - 1)]);
        for (const auto& p : line.points) {
            ++n;
            EXPECT_GE(p[0], 0.0);
            EXPECT_LE(p[0], 1.0);
            EXPECT_GE(p[1], 0.0);
            EXPECT_LE(p[1], 1.0);
            EXPECT_NEAR(bilinear(g, p[0], p[1]), level, 1e-4) << "level " << line.level << " at " << p[0] << " " << p[1];
        }
    }
    return n;
}

const char* kExampleJob =
    "%structure s\n"
    "%initialize\n"
    "%job example\n"
    "%data\n"
    "cell 7.9754 10.7302 14.8455 90 101.547 90\n"
    "spac p 21/c\n"
    "cont c 60 h 60 n 4 o 8\n"
    "fosq\n"
    "refl example.hkl\n"
    "%continue\n";

// The example's default job, run once for the suite; each test reads its
// structure file and map.
class ExampleMap : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new testing::ScratchDir("zcmap", "/tmp");
        dir_->write("s.zix", kExampleJob);
        std::filesystem::copy_file(std::filesystem::path(ZIX_SOURCE_DIR) / "examples" / "example.hkl",
                                   dir_->path() / "example.hkl");
        rc_ = testing::runProgram(dir_->dir(), "s.zix", dir_->file("run.txt"), testing::programPath(), 900);
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override {
        ASSERT_EQ(rc_, 0);
        testing::openStructure(dir_->file("s.bin"));
        ASSERT_TRUE(lists::mapGridCounts(grid_));
        read_ = readMapFile(control::kUnitAux, dir_->file("s.map"), grid_);
        ASSERT_EQ(read_.status, 0);
    }
    void TearDown() override {
        lists::closeStructureFile();
        platform::closeAllUnits();
    }
    static testing::ScratchDir* dir_;
    static int rc_;
    std::array<int, 3> grid_{};
    MapFileRead read_;
};
testing::ScratchDir* ExampleMap::dir_ = nullptr;
int ExampleMap::rc_ = -1;

TEST_F(ExampleMap, GridOfList15AndStatisticsEqualNumpy) {
    const RefLine g = reference("grid").at(0);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(grid_[static_cast<size_t>(k)], std::stoi(g.words[static_cast<size_t>(k)]));
    const RefLine s = reference("stat").at(0);
    const MapStatistics st = mapStatistics(read_.map);
    EXPECT_EQ(st.max, std::stoi(s.words[0]));
    EXPECT_EQ(st.min, std::stoi(s.words[1]));
    EXPECT_NEAR(st.mean, s.num(2), 1e-9 * std::fabs(s.num(2)) + 1e-12);
    EXPECT_NEAR(st.rms, s.num(3), 1e-9 * s.num(3));
}

TEST_F(ExampleMap, SectionsAlongXYZEqualNumpy) {
    const auto sections = reference("section");
    ASSERT_EQ(sections.size(), 3u);
    for (const RefLine& r : sections) {
        const int axis = std::stoi(r.words[0]), s = std::stoi(r.words[1]);
        SCOPED_TRACE("axis " + r.words[0] + " section " + r.words[1]);
        const MapSection sec = mapSection(read_.map, axis, s);
        ASSERT_EQ(sec.rows, std::stoi(r.words[2]));
        ASSERT_EQ(sec.cols, std::stoi(r.words[3]));
        ASSERT_EQ(sec.v.size() + 4, r.words.size());
        int differ = 0;
        for (size_t k = 0; k < sec.v.size(); ++k) differ += sec.v[k] != std::stoi(r.words[k + 4]);
        EXPECT_EQ(differ, 0);
    }
}

TEST_F(ExampleMap, EveryTracedPointOfBothPassesLiesOnItsLevel) {
    const MapStatistics st = mapStatistics(read_.map);
    int points = 0;
    for (const RefLine& r : reference("section")) {
        const MapSection sec = mapSection(read_.map, std::stoi(r.words[0]), std::stoi(r.words[1]));
        for (const bool negative : {false, true}) {
            const ContourGrid g = contourGrid(sec, negative);
            const ContourLevels t = contourLevels(negative ? std::abs(st.min) : st.max, st.mean, st.rms, false, negative);
            points += expectOnLevels(g, t, traceContours(g, t));
        }
    }
    EXPECT_GT(points, 100);
}

TEST_F(ExampleMap, AFileOfAnotherLengthOrNoneIsRefusedWithItsCounts) {
    const std::string cut = dir_->file("cut.map");
    std::filesystem::copy_file(dir_->file("s.map"), cut, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::resize_file(cut, 4ull * grid_[0] * grid_[1] * grid_[2] - 4 * grid_[0]);
    const MapFileRead r = readMapFile(control::kUnitAux, cut, grid_);
    EXPECT_EQ(r.status, -2);
    EXPECT_EQ(r.expected, 4LL * grid_[0] * grid_[1] * grid_[2]);
    EXPECT_EQ(r.bytes, r.expected - 4 * grid_[0]);
    EXPECT_TRUE(r.map.v.empty());
    EXPECT_EQ(readMapFile(control::kUnitAux, dir_->file("none.map"), grid_).status, -1);
    EXPECT_EQ(readMapFile(control::kUnitAux, dir_->file("s.map"), {grid_[0], grid_[1], 0}).status, -3);
    // The unit is free again after every refusal.
    EXPECT_EQ(readMapFile(control::kUnitAux, dir_->file("s.map"), grid_).status, 0);
}

TEST(ContourMap, SmallSectionsRepeatTheirFirstRowAndColumn) {
    // nx 2, ny 2, nz 3: value 100 ix + 10 iy + iz.
    MapValues m{2, 2, 3, {}};
    for (int iy = 1; iy <= 2; ++iy)
        for (int iz = 1; iz <= 3; ++iz)
            for (int ix = 1; ix <= 2; ++ix) m.v.push_back(100 * ix + 10 * iy + iz);
    const MapSection x = mapSection(m, 1, 2);
    ASSERT_EQ(x.rows, 3);
    ASSERT_EQ(x.cols, 4);
    EXPECT_EQ(x.v, (std::vector<std::int32_t>{211, 212, 213, 211, 221, 222, 223, 221, 211, 212, 213, 211}));
    const MapSection y = mapSection(m, 2, 1);  // rows iz, columns ix
    EXPECT_EQ(y.v, (std::vector<std::int32_t>{111, 211, 111, 112, 212, 112, 113, 213, 113, 111, 211, 111}));
    const MapSection z = mapSection(m, 3, 3);  // rows iy, columns ix
    EXPECT_EQ(z.v, (std::vector<std::int32_t>{113, 213, 113, 123, 223, 123, 113, 213, 113}));
    // Section numbers off the cell are their periodic images (a screen of
    // five sections of a map two sections deep lists them so).
    EXPECT_EQ(mapSection(m, 1, 0).v, mapSection(m, 1, 2).v);
    EXPECT_EQ(mapSection(m, 3, 5).v, mapSection(m, 3, 2).v);
    // nx 1: a Z section has rows of two equal values.
    const MapValues one{1, 2, 1, {7, 9}};
    EXPECT_EQ(mapSection(one, 3, 1).v, (std::vector<std::int32_t>{7, 7, 9, 9, 7, 7}));
}

TEST(ContourMap, StatisticsStartFromTheirOwnExtremes) {
    const MapStatistics low = mapStatistics({1, 1, 2, {-20000, -12000}});
    EXPECT_EQ(low.max, -9999);
    EXPECT_EQ(low.min, -20000);
    EXPECT_DOUBLE_EQ(low.mean, -16000.0);
    EXPECT_DOUBLE_EQ(low.rms, 4000.0);
    EXPECT_EQ(mapStatistics({1, 1, 2, {12000, 20000}}).min, 9999);
}

TEST(ContourLevelsTable, PassesAndDataKinds) {
    const ContourLevels x = contourLevels(1000.0, 10.0, 100.0, false, false);
    EXPECT_EQ(x.value, (std::vector<double>{110, 210, 310, 410, 510}));
    EXPECT_EQ(x.colour, (std::vector<int>{11, 11, 5, 5, 15}));
    EXPECT_DOUBLE_EQ(x.ceiling, 1100.0);
    const ContourLevels neg = contourLevels(400.0, 10.0, 100.0, false, true);
    ASSERT_EQ(neg.value.size(), 5u);
    for (int k = 2; k <= 4; ++k) EXPECT_NEAR(neg.value[static_cast<size_t>(k - 1)], (k - 1) * 0.275 * 400.0, 1e-9);
    EXPECT_EQ(neg.colour, (std::vector<int>(5, 6)));
    const ContourLevels el = contourLevels(900.0, 10.0, 100.0, true, false);
    ASSERT_EQ(el.value.size(), 10u);
    for (int k = 1; k <= 10; ++k) EXPECT_NEAR(el.value[static_cast<size_t>(k - 1)], (k - 1) * 110.0, 1e-9);
    EXPECT_EQ(el.colour, (std::vector<int>{11, 11, 11, 5, 5, 5, 15, 15, 15, 15}));
}

// A single bump in the middle of a 9 x 9 grid: each traced level one
// closed line; the first and last levels and those above the ceiling are
// never traced.
ContourGrid bump(double height) {
    ContourGrid g{9, 9, std::vector<double>(81)};
    for (int j = 1; j <= 9; ++j)
        for (int i = 1; i <= 9; ++i) g.at(i, j) = height * std::exp(-((i - 5.0) * (i - 5.0) + (j - 5.0) * (j - 5.0)) / 4.0);
    return g;
}

TEST(ContourTrace, LevelsTracedAreTheInnerOnesBelowTheCeiling) {
    ContourLevels t = levelTable({100.0, 200.0, 300.0, 400.0, 500.0});
    t.ceiling = 350.0;
    const auto lines = traceContours(bump(1000.0), t);
    std::vector<int> levels;
    for (const auto& l : lines) {
        levels.push_back(l.level);
        EXPECT_TRUE(l.closed);
        EXPECT_EQ(l.points.back(), l.points[1]);  // the second point repeated at the end
    }
    EXPECT_EQ(levels, (std::vector<int>{2, 3}));
}

TEST(ContourTrace, AValueOnTheLevelIsContouredAsSlightlyAbove) {
    ContourGrid g{3, 3, std::vector<double>(9, 0.0)};
    g.at(2, 2) = 50.0;
    // The centre equals the level: nudged to 50.05, a small closed line round it.
    const auto lines = traceContours(g, levelTable({0.0, 50.0, 100.0}));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].closed);
    for (const auto& p : lines[0].points) EXPECT_NEAR(std::hypot(p[0] - 0.5, p[1] - 0.5), 0.0005, 0.0002);
    // A zero level: the zeros become 1.0E-4 and the cells hold no crossing of 0.
    EXPECT_TRUE(traceContours(g, levelTable({-1.0, 0.0, 100.0})).empty());
}

TEST(ContourTrace, SaddleCellJoinsItsEdgesInPairsAndBorderLinesAreDrawnOnce) {
    // A = G(1,1), B = G(1,2), C = G(2,2), D = G(2,1): the level crosses all
    // four edges; pair "12" from the left border, pair "34" from the bottom.
    ContourGrid g{2, 2, {10.0, 0.0, 0.0, 10.0}};
    const auto lines = traceContours(g, levelTable({0.0, 5.0, 100.0}));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_FALSE(lines[0].closed);
    EXPECT_EQ(lines[0].points, (std::vector<std::array<double, 2>>{{0.0, 0.5}, {0.5, 1.0}}));
    EXPECT_EQ(lines[1].points, (std::vector<std::array<double, 2>>{{0.5, 0.0}, {1.0, 0.5}}));
    // A line from the left border to the top: traced once, from the left.
    ContourGrid corner{3, 3, {0, 0, 0, 0, 0, 0, 10, 0, 0}};  // high at (1, 3)
    const auto one = traceContours(corner, levelTable({0.0, 5.0, 100.0}));
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].points.front(), (std::array<double, 2>{0.0, 0.75}));
    EXPECT_EQ(one[0].points.back(), (std::array<double, 2>{0.25, 1.0}));
}

TEST(ContourTrace, BumpMapLineCountEqualsAnIndependentTracer) {
    const RefLine b = reference("bump").at(0);
    ContourGrid g{std::stoi(b.words[0]), std::stoi(b.words[1]), {}};
    for (size_t k = 2; k < b.words.size(); ++k) g.g.push_back(std::stod(b.words[k]));
    ASSERT_EQ(g.g.size(), static_cast<size_t>(g.nx) * g.ny);
    std::vector<double> values;
    const RefLine levels = reference("levels").at(0);
    for (const std::string& w : levels.words) values.push_back(std::stod(w));
    const ContourLevels t = levelTable(values);
    const auto lines = traceContours(g, t);
    for (const RefLine& r : reference("lines")) {
        const int level = std::stoi(r.words[0]);
        int count = 0, open = 0;
        for (const auto& l : lines)
            if (l.level == level) {
                ++count;
                open += !l.closed;
            }
        EXPECT_EQ(count, std::stoi(r.words[1])) << "level " << level;
        EXPECT_GT(open, 0) << "level " << level;
    }
    EXPECT_GT(expectOnLevels(g, t, lines), 0);
    // An open line begins and ends on the border.
    auto onBorder = [](const std::array<double, 2>& p) { return p[0] == 0.0 || p[0] == 1.0 || p[1] == 0.0 || p[1] == 1.0; };
    for (const auto& l : lines)
        if (!l.closed) {
            EXPECT_TRUE(onBorder(l.points.front()));
            EXPECT_TRUE(onBorder(l.points.back()));
        }
}

TEST(ContourTrace, SectionsLargerThanFixedArraysWouldHoldAreTraced) {
    // A Y section of 401 x 501 values (more than 180,000; a contour grid of
    // more than 10,000 points) with a broad bump in it.
    MapValues m{500, 1, 400, {}};
    for (int iz = 1; iz <= 400; ++iz)
        for (int ix = 1; ix <= 500; ++ix)
            m.v.push_back(static_cast<std::int32_t>(std::lround(1000.0 * std::exp(-((ix - 250.0) * (ix - 250.0) + (iz - 200.0) * (iz - 200.0)) / 8000.0))));
    const MapSection sec = mapSection(m, 2, 1);
    ASSERT_EQ(sec.v.size(), 401u * 501u);
    const ContourGrid g = contourGrid(sec, false);
    const ContourLevels t = levelTable({100.0, 300.5, 600.5, 900.5, 2000.0});
    const auto lines = traceContours(g, t);
    ASSERT_EQ(lines.size(), 3u);
    size_t points = 0;
    for (const auto& l : lines) {
        EXPECT_TRUE(l.closed);
        points += l.points.size();
    }
    EXPECT_GT(points, 1000u);
    expectOnLevels(g, t, lines);
}

TEST(ContourArcs, StraightStretchesAndArcs) {
    using P = SectionPoint;
    auto path = [](std::vector<P> pts, int mode) { return contourArcs(pts, mode); };
    // Collinear points: two straight stretches.
    EXPECT_EQ(path({{0.1, 0.1}, {0.2, 0.2}, {0.3, 0.3}}, 1).to, (std::vector<P>{{0.2, 0.2}, {0.3, 0.3}}));
    // A right-angle turn of axis-parallel stretches: straight.
    EXPECT_EQ(path({{0.1, 0.1}, {0.3, 0.1}, {0.3, 0.3}}, 1).to, (std::vector<P>{{0.3, 0.1}, {0.3, 0.3}}));
    // A turn of 90 degrees between oblique stretches: both become six chords
    // of the circle through the three points.
    const P a{0.2, 0.1}, b{0.3, 0.2}, c{0.2, 0.3};
    const PenPath arc = path({a, b, c}, 1);
    ASSERT_EQ(arc.to.size(), 12u);
    for (const P& q : arc.to) EXPECT_NEAR(std::hypot(q[0] - 0.2, q[1] - 0.2), 0.1, 1e-12);
    EXPECT_NEAR(arc.to[5][0], b[0], 1e-12);
    EXPECT_NEAR(arc.to[11][1], c[1], 1e-12);
    // A turn of 178.5 degrees: straight.
    const double t = 1.5 * M_PI / 180.0;
    const P far{0.5 + 0.2 * std::cos(t), 0.3 + 0.2 * std::sin(t)};
    EXPECT_EQ(path({{0.1, 0.3}, {0.5, 0.3}, far}, 1).to, (std::vector<P>{{0.5, 0.3}, far}));
    // Points closer than 0.0002 in both coordinates are dropped.
    EXPECT_EQ(path({{0.1, 0.1}, {0.10001, 0.10001}, {0.2, 0.2}, {0.20001, 0.2}, {0.3, 0.3}}, 1).to,
              (std::vector<P>{{0.2, 0.2}, {0.3, 0.3}}));
}

TEST(ContourArcs, AClosedLineIsDrawnRoundOnceWithoutADoubledFirstStretch) {
    // A hexagon on the circle of radius 0.2 about (0.5, 0.5) as the tracer
    // gives it: its six corners, the first again and the second repeated.
    using P = SectionPoint;
    std::vector<P> pts;
    for (int k = 0; k < 8; ++k) {
        const double a = (k % 6) * M_PI / 3.0;
        pts.push_back({0.5 + 0.2 * std::cos(a), 0.5 + 0.2 * std::sin(a)});
    }
    const PenPath p = contourArcs(pts, 2);
    EXPECT_EQ(p.start, pts[0]);
    // Six stretches of six chords on the circle, the closing one included;
    // the last ends where the line began.
    ASSERT_EQ(p.to.size(), 36u);
    for (const P& q : p.to) EXPECT_NEAR(std::hypot(q[0] - 0.5, q[1] - 0.5), 0.2, 1e-12);
    EXPECT_NEAR(p.to.back()[0], pts[0][0], 1e-12);
    EXPECT_NEAR(p.to.back()[1], pts[0][1], 1e-12);
    // Open, the same points draw the last stretch once more.
    EXPECT_EQ(contourArcs(pts, 1).to.size(), 42u);
}

TEST(ContourScreen, SectionListsWrapRoundTheCell) {
    struct Case {
        int s, m, n;
        std::array<int, 5> list;
        double f1, f2;
    };
    const Case cases[] = {
        {4, 1, 20, {4, 0, 0, 0, 0}, 3.0 / 20, 0.0},
        {1, 3, 20, {20, 1, 2, 0, 0}, -1.0 / 20, 1.0 / 20},
        {20, 3, 20, {19, 20, 1, 0, 0}, 18.0 / 20, 1.0},
        {1, 5, 20, {19, 20, 1, 2, 3}, -2.0 / 20, 2.0 / 20},
        {2, 5, 20, {20, 1, 2, 3, 4}, -1.0 / 20, 3.0 / 20},
        {19, 5, 20, {17, 18, 19, 20, 1}, 16.0 / 20, 1.0},
        {20, 5, 20, {18, 19, 20, 1, 2}, 17.0 / 20, 21.0 / 20},
    };
    for (const Case& c : cases) {
        const SectionList l = sectionList(c.s, c.m, c.n);
        EXPECT_EQ(l.list, c.list) << c.s << " " << c.m;
        EXPECT_DOUBLE_EQ(l.f1, c.f1) << c.s << " " << c.m;
        if (c.m > 1) {
            EXPECT_DOUBLE_EQ(l.f2, c.f2) << c.s << " " << c.m;
        }
    }
}

}  // namespace
}  // namespace zix::model
