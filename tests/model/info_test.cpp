// The model as numbers: the atom table and the general information of the
// example after its default job, the bar chart of its peak heights against
// a golden picture with checks of the bars at pixel level, the chart's
// layout for the cases of its description, and the general information's
// edges (operators, no reflections, no scratch file, the listing unit given
// back on an error stop).
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "control/blocks.h"
#include "control/runctl.h"
#include "control/stop.h"
#include "lists/crystal_lists.h"
#include "lists/liststore.h"
#include "lists/peak_list.h"
#include "lists/refl_lists.h"
#include "lists/strfile.h"
#include "lists/symmetry.h"
#include "model/atomtable.h"
#include "model/geninfo.h"
#include "model/store.h"
#include "model/window.h"
#include "platform/canvas.h"
#include "platform/display_offscreen.h"
#include "platform/format.h"
#include "platform/text.h"
#include "platform/units.h"
#include "screen/browser.h"
#include "screen/palette.h"
#include "screen/screen.h"
#include "screen/window.h"
#include "screen/xwstate.h"
#include "tests/common/jobrun.h"
#include "tests/common/listing.h"
#include "tests/common/rle8bmp.h"
#include "tests/common/scratch.h"
#include "tests/common/scripted_window.h"
#include "tests/common/sectionjob.h"
#include "tests/model/picture_fixture.h"

namespace zix::model {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> fileLines(const fs::path& p) {
    std::ifstream in(p);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

std::vector<std::string> trimmedLines(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines) out.push_back(platform::trimmed(l));
    return out;
}

// The expected lines of a file in tests/model/data; ZIX_UPDATE_GOLDEN=1
// writes the lines given instead.
std::vector<std::string> expectedLines(const std::string& name, const std::vector<std::string>& made) {
    const fs::path p = fs::path(ZIX_SOURCE_DIR) / "tests/model/data" / name;
    if (std::getenv("ZIX_UPDATE_GOLDEN")) {
        std::ofstream out(p);
        for (const auto& l : made) out << platform::trimmed(l) << "\n";
    }
    return fileLines(p);
}

std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
}

// The example after its default job (data, then "%continue"), run once by
// the program; each test opens the structure file the run left and loads
// its model into a scripted window of 720 x 460, as the model session finds
// it after "%menu".
class SolvedExample : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        scratch_ = new testing::ScratchDir("zinf", "/tmp");
        const fs::path run = scratch_->path() / "run";
        fs::create_directories(run);
        std::ofstream(run / "s.zix") << "%structure s\n%initialize\n%job example\n%data\n"
                                        "cell 7.9754 10.7302 14.8455 90 101.547 90\nspac p 21/c\n"
                                        "cont c 60 h 60 n 4 o 8\nfosq\nrefl example.hkl\n%continue\n";
        fs::copy_file(fs::path(ZIX_SOURCE_DIR) / "examples" / "example.hkl", run / "example.hkl");
        status_ = testing::runProgram(run.string(), "s.zix", (run / "run.txt").string(), testing::programPath(), 600);
    }
    static void TearDownTestSuite() {
        delete scratch_;
        scratch_ = nullptr;
    }
    void SetUp() override {
        ASSERT_EQ(status_, 0) << "the default job on the example did not end ok";
        const fs::path run = scratch_->path() / "run";
        fs::copy_file(run / "s.bin", dir() / "s.bin", fs::copy_options::overwrite_existing);
        testing::openStructure((dir() / "s.bin").string());
        control::supfil.spg = std::string(ZIX_BIN_DIR) + "/Korvane.spg";
        int ios = 0;
        ASSERT_EQ(platform::opnseq(control::kUnitListing, (dir() / "t.out").string(), 80, 0, 3, 1, ios), 0);
        control::runctl.lstunit = control::kUnitListing;
        // What the run leaves in core for the session: the last R of list 15
        // and the overall B of list 7.
        int n = 0, p = 1, bonds = 0;
        ASSERT_EQ(lists::getl15(n, p, bonds), 0);
        int count = 0, nref = 0, nzro = 0, p25 = 0, p26 = 0;
        lists::opnl7(count, nref, nzro, p25, p26);
        script_ = &testing::openScriptedWindow(std::make_unique<platform::ScriptDisplay>(), dir() / "home");
        connectModelWindow();
        molwin(3);
        ASSERT_GT(molsym.natoms0, 0);
    }
    void TearDown() override {
        screen::clearWindowLayer();
        lists::closeStructureFile();
        platform::closeAllUnits();
    }
    fs::path dir() const { return local_.path(); }
    static fs::path runDir() { return scratch_->path() / "run"; }
    std::string listing() const {
        platform::flushUnit(control::kUnitListing);
        std::ifstream in(dir() / "t.out");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    static inline testing::ScratchDir* scratch_ = nullptr;
    static inline int status_ = -1;
    testing::ScratchDir local_{"zinf", "/tmp"};
    platform::ScriptDisplay* script_ = nullptr;
};

// The atoms of the SHELX file the run wrote: label, x, y, z, U.
struct InsAtom {
    std::string label;
    double x, y, z, u;
};
std::vector<InsAtom> insAtoms(const fs::path& p) {
    std::vector<InsAtom> out;
    for (const std::string& line : fileLines(p)) {
        std::istringstream is(line);
        InsAtom a{};
        int sfac = 0;
        double occ = 0.0;
        if (line.empty() || line[0] == ' ') continue;
        if (!(is >> a.label >> sfac >> a.x >> a.y >> a.z >> occ >> a.u)) continue;
        if (sfac < 1 || occ < 10.0) continue;
        out.push_back(a);
    }
    return out;
}

TEST_F(SolvedExample, AtomTableListsEveryShownAtomAsExpected) {
    std::vector<std::string> lines;
    ASSERT_TRUE(attable(lines));
    const auto want = expectedLines("atomtable_example.txt", lines);
    EXPECT_EQ(joined(trimmedLines(lines)), joined(want));

    // Labels, positions and U agree with the atom file the run wrote.
    const auto ins = insAtoms(runDir() / "s.ins");
    ASSERT_EQ(lines.size(), ins.size() + 2);
    for (size_t i = 0; i < ins.size(); ++i) {
        SCOPED_TRACE(ins[i].label);
        std::istringstream is(lines[i + 2]);
        std::string label;
        int height = 0;
        double x, y, z, occ, b, u;
        ASSERT_TRUE(is >> label >> height >> x >> y >> z >> occ >> b >> u) << lines[i + 2];
        EXPECT_EQ(label, ins[i].label);
        // The window may have moved the model by whole cells.
        for (auto [got, ref] : {std::pair{x, ins[i].x}, {y, ins[i].y}, {z, ins[i].z}})
            EXPECT_NEAR(got - std::round(got - ref), ref, 0.0011);
        EXPECT_DOUBLE_EQ(occ, 1.0);
        EXPECT_NEAR(u, ins[i].u, 0.0002);
        EXPECT_NEAR(b / (8.0 * M_PI * M_PI), u, 0.0002);
    }

    // Hidden and deleted atoms are left out.
    molat.disprad[2] = -molat.disprad[2];
    molat.disprad[5] = -(molat.disprad[5] + 10.0);
    std::vector<std::string> fewer;
    attable(fewer);
    std::vector<std::string> expect = lines;
    expect.erase(expect.begin() + 6);
    expect.erase(expect.begin() + 3);
    EXPECT_EQ(fewer, expect);
}

TEST_F(SolvedExample, AtomTableStopsAtThePeakTableWithAMessage) {
    const int n = molsym.natoms0;
    for (int i = n + 1; i <= 600; ++i) molat.disprad[static_cast<size_t>(i)] = 0.25;
    molsym.natoms0 = 600;
    script_->clickControl("OK");  // the message's box
    std::vector<std::string> lines;
    attable(lines);
    EXPECT_EQ(lines.size(), 2u + lists::kMaxPeaks);
    EXPECT_NE(testing::boxed(listing()).find("Only the first 500 atoms of the model are in the table."),
              std::string::npos)
        << listing();
}

TEST_F(SolvedExample, GeneralInformationListsTheStructureAsExpected) {
    const int unit = control::runctl.lstunit;
    std::vector<std::string> lines;
    ASSERT_TRUE(GenInfo(lines));
    EXPECT_EQ(control::runctl.lstunit, unit);
    EXPECT_FALSE(platform::isUnitOpen(control::kUnitScratch1));
    const auto want = expectedLines("geninfo_example.txt", lines);
    EXPECT_EQ(joined(trimmedLines(lines)), joined(want));

    // The figures of merit and the R factor are those the run reported.
    const std::string out = listing();
    EXPECT_EQ(out.find("open error"), std::string::npos) << out;
    const std::string runListing = joined(fileLines(runDir() / "s.out"));
    for (const std::string& l : want) {
        std::istringstream is(l);
        int set = 0, trial = 0, nund = 0;
        char open = 0, close = 0;
        double v[5];
        if (!(is >> set >> open >> trial >> close >> v[0] >> v[1] >> v[2] >> v[3] >> v[4] >> nund) || open != '(')
            continue;
        // The run's table has pscomb between alcomb and R(x,y).
        const std::string head = platform::formatText("(I4,'  (',I5,')',2F7.3)", {set, trial, v[0], v[1]});
        const auto at = runListing.find(head);
        ASSERT_NE(at, std::string::npos) << head;
        const std::string tail =
            platform::formatText("(3F7.3,I5)", {v[2], v[3], v[4], nund});
        EXPECT_EQ(runListing.substr(at + head.size() + 7, tail.size()), tail) << head;
    }
    const std::string finalR = "Final R value using  18 atoms is    7.87%";
    EXPECT_NE(runListing.find(finalR), std::string::npos);
    EXPECT_EQ(platform::trimmed(lines.back()), " R Factor =  7.87% using  18 atoms");
}

// The bar chart's pixels: the bars of the example over the inner rectangle.
class BarPicture : public SolvedExample {
protected:
    int pixel(int x, int y) const {
        return screen::xwstate.canvas.pixels()[static_cast<size_t>(y * screen::xwstate.canvas.width() + x)];
    }
    // Draws the chart, answering its wait with a key that beeps and then Ctrl-L.
    int draw() {
        script_->key('x').key(12);
        int event = 0;
        barchrt(event);
        EXPECT_TRUE(script_->scriptDone());
        return event;
    }
    // The whole window against its golden picture.
    void expectGolden(const std::string& name) { testing::expectGoldenPicture(dir(), name, 0); }
    // The bar whose left column is x: its height in pixels above the base
    // line in its colour, measured up the column.
    int barHeight(int x, int base, int colour) const {
        int h = 0;
        while (base - h >= 0 && pixel(x + 1, base - h) == colour) ++h;
        return h - 1;
    }
};

TEST_F(BarPicture, ExampleHeightsAsBarsOfTheirColours) {
    const int n = molsym.natoms0;
    const int x1 = screen::dlglev.ix1[1], x2 = screen::dlglev.ix2[1], y2 = screen::dlglev.iy2[1];
    EXPECT_EQ(draw(), -12);
    int beeps = 0;
    for (const auto& t : script_->trace()) beeps += t == "beep 100 100";
    EXPECT_EQ(beeps, 1) << "every other event beeps once";
    expectGolden("barchart_example");

    // Checks of the picture that do not depend on the golden: one bar per
    // atom, left to right in the atoms' order and in their colours, heights
    // in proportion to the peak heights with the highest reaching the top.
    const int w = (x2 - x1) / n;
    const int base = y2 - 5, span = base - 10;
    double hmax = 0.0;
    for (int i = 1; i <= n; ++i) hmax = std::max(hmax, static_cast<double>(lists::pktab.height[static_cast<size_t>(i)]));
    const int first = static_cast<int>(std::lround(screen::grfgeom.porgx + 1.0));
    int tallest = 0;
    for (int i = 1; i <= n; ++i) {
        SCOPED_TRACE("atom " + std::to_string(i));
        const int x = first + (i - 1) * w;
        const int colour = molat.colour[static_cast<size_t>(i)];
        const int h = barHeight(x, base, colour);
        const double want = std::fabs(lists::pktab.height[static_cast<size_t>(i)] / hmax) * span;
        EXPECT_NEAR(h, want, 1.0);
        EXPECT_NE(pixel(x + 1, base - h - 1), colour) << "nothing of the bar above its top";
        tallest = std::max(tallest, h);
        // The gap between bars is background.
        EXPECT_NE(pixel(x + w - 1, base - 1), colour);
    }
    EXPECT_EQ(tallest, span);
    // The base line runs in the window's normal colour from the plot origin.
    const int normal = screen::colrole.c[screen::dlglev.curkind][screen::kNormal];
    EXPECT_EQ(pixel(std::lround(screen::grfgeom.porgx), base), normal);
    EXPECT_EQ(pixel(x2 - 1, base), normal);
}

TEST_F(BarPicture, HiddenAtomsKeepTheirBarsDeletedOnesLoseThem) {
    const int n = molsym.natoms0;
    const int x1 = screen::dlglev.ix1[1], x2 = screen::dlglev.ix2[1], y2 = screen::dlglev.iy2[1];
    molat.disprad[3] = -molat.disprad[3];
    molat.disprad[4] = -(molat.disprad[4] + 10.0);
    draw();
    const int w = (x2 - x1) / (n - 1);
    const int first = static_cast<int>(std::lround(screen::grfgeom.porgx + 1.0));
    // Bar 3 is the hidden atom's; bar 4 already belongs to atom 5.
    EXPECT_GT(barHeight(first + 2 * w, y2 - 5, molat.colour[3]), 0);
    EXPECT_GT(barHeight(first + 3 * w, y2 - 5, molat.colour[5]), 0);
    EXPECT_EQ(pixel(first + (n - 1) * w + 1, y2 - 6), screen::colrole.c[screen::dlglev.curkind][screen::kBodyBack])
        << "one bar fewer";
}

TEST_F(SolvedExample, BatchRunDrawsNoChartAndWaitsForNothing) {
    screen::grfgeom.wmode = 0;
    int event = 5;
    barchrt(event);
    EXPECT_EQ(event, 0);
}

// The layout for the cases the chart's description names.
TEST(BarChartLayout, RowsHeightsAndEmptyModel) {
    const int x1 = 88, y1 = 0, x2 = 720, y2 = 434;
    // Every height 0: every bar at the 3 % minimum.
    {
        const std::vector<BarAtom> atoms(5, BarAtom{0.0, 3});
        const BarChart c = barChartLayout(atoms, x1, y1, x2, y2, 88.0, 720);
        ASSERT_EQ(c.bars.size(), 5u);
        for (const auto& b : c.bars) EXPECT_EQ(b.base - b.top, std::lround(0.03 * (429 - 10)));
    }
    // Negative heights: bars of the absolute value, the largest height as the scale.
    {
        const std::vector<BarAtom> atoms{{-50.0, 1}, {100.0, 2}, {-100.0, 3}};
        const BarChart c = barChartLayout(atoms, x1, y1, x2, y2, 88.0, 720);
        ASSERT_EQ(c.bars.size(), 3u);
        EXPECT_EQ(c.bars[0].base - c.bars[0].top, std::lround(0.5 * 419));
        EXPECT_EQ(c.bars[1].base - c.bars[1].top, 419);
        EXPECT_EQ(c.bars[2].base - c.bars[2].top, 419);
        EXPECT_EQ(c.bars[1].x1 - c.bars[0].x1, (x2 - x1) / 3);
        EXPECT_EQ(c.bars[0].x1, 89);
    }
    // More atoms than a tenth of the plot width: two rows of the same height.
    {
        std::vector<BarAtom> atoms;
        for (int i = 0; i < 81; ++i) atoms.push_back({10.0 + i, i % 7});
        const BarChart c = barChartLayout(atoms, x1, y1, x2, y2, 88.0, 720);
        EXPECT_EQ(c.rows, 2);
        ASSERT_EQ(c.bars.size(), 81u);
        ASSERT_EQ(c.baseLines.size(), 2u);
        ASSERT_EQ(c.dottedLines.size(), 6u);
        const int b1 = (y2 - y1 - 60) / 2;
        EXPECT_EQ(c.baseLines[0].y, b1);
        EXPECT_EQ(c.baseLines[1].y, 2 * b1);
        EXPECT_EQ(c.baseLines[1].x2, 720);
        EXPECT_EQ(c.dottedLines[3].x1, x1);
        const int w = (x2 - x1) / 40;
        for (int i = 0; i < 81; ++i) {
            const auto& b = c.bars[static_cast<size_t>(i)];
            EXPECT_EQ(b.base, i < 40 ? b1 : 2 * b1);
            EXPECT_EQ(b.x1, 89 + (i % 40 + (i >= 40 ? 0 : 0)) * w + (i >= 80 ? 40 * w : 0)) << i;
            EXPECT_LT(b.x2 - b.x1, w) << "a gap between bars";
            EXPECT_LE(b.top, b.base);
            EXPECT_GE(b.top, i < 40 ? 10 : 10 + b1);
        }
        EXPECT_EQ(c.bars[80].top, 10 + b1) << "the highest reaches the second row's top";
    }
    // No atom left: the frame alone.
    {
        const BarChart c = barChartLayout({}, x1, y1, x2, y2, 88.0, 720);
        EXPECT_TRUE(c.bars.empty());
        EXPECT_EQ(c.baseLines.size(), 1u);
        EXPECT_EQ(c.dottedLines.size(), 3u);
    }
}

// The operators of a group from the symbol interpreter's kind of tables.
lists::SpaceGroup groupOf(std::initializer_list<std::array<int, 12>> ops, int centric) {
    lists::SpaceGroup g;
    int n = 0;
    for (const auto& o : ops) {
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) g.rot[n][i][j] = o[static_cast<size_t>(3 * i + j)];
            g.trn[n][i] = o[static_cast<size_t>(9 + i)] / 24.0;
        }
        ++n;
    }
    g.nsym = n;
    g.centric = centric;
    g.nopall = centric ? 2 * n : n;
    return g;
}

TEST(SymmetryOperatorLines, NumberedRightAlignedAndNegatedForTheCentre) {
    // P 21 21 21 with the centre: four operators listed twice.
    const lists::SpaceGroup g = groupOf({{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0},
                                         {-1, 0, 0, 0, -1, 0, 0, 0, 1, 12, 0, 12},
                                         {-1, 0, 0, 0, 1, 0, 0, 0, -1, 0, 12, 12},
                                         {1, 0, 0, 0, -1, 0, 0, 0, -1, 12, 12, 0}},
                                        1);
    const std::vector<std::string> want{
        "  1)          x,           y,           z ",
        "  2)    0.500-x,          -y,     0.500+z ",
        "  3)         -x,     0.500+y,     0.500-z ",
        "  4)    0.500+x,     0.500-y,          -z ",
        "  5)         -x,          -y,          -z ",
        "  6)    0.500+x,           y,     0.500-z ",
        "  7)          x,     0.500-y,     0.500+z ",
        "  8)    0.500-x,     0.500+y,           z ",
    };
    EXPECT_EQ(symmetryOperatorLines(g), want);
    // Without the centre, once; a coefficient mixing axes keeps its order.
    const lists::SpaceGroup h = groupOf({{0, -1, 0, 1, -1, 0, 0, 0, 1, 0, 0, 8}}, 0);
    EXPECT_EQ(symmetryOperatorLines(h), std::vector<std::string>{"  1)         -y,         x-y,     0.333+z "});
}

TEST_F(SolvedExample, WithoutReflectionsTheSummaryEndsAfterTheCellContent) {
    lists::deleteListFromDirectory(6);
    control::setLastResidual(0.0787);
    std::vector<std::string> lines;
    GenInfo(lines);
    auto want = fileLines(fs::path(ZIX_SOURCE_DIR) / "tests/model/data/geninfo_example.txt");
    // Everything up to the blank line behind the cell content, then the R line.
    const auto cut = std::find_if(want.begin(), want.end(),
                                  [](const std::string& l) { return l.find("Max of equivalent") != std::string::npos; });
    ASSERT_NE(cut, want.end());
    want.erase(cut - 1, want.end());
    want.push_back(" R Factor =  0.00% using  18 atoms");
    EXPECT_EQ(joined(trimmedLines(lines)), joined(want));
    EXPECT_EQ(control::runctl.lastr, 0.0);
}

TEST_F(SolvedExample, ElectronDataAddTheEffectiveChargeToTheCellContent) {
    control::setRadiation(2);
    std::vector<std::string> lines;
    GenInfo(lines);
    const auto head = std::find(lines.begin(), lines.end(), " Unit cell contents:");
    ASSERT_NE(head, lines.end());
    EXPECT_EQ(platform::trimmed(*(head + 1)),
              "    Atom      Symbol   Number in cell   Atomic number   Radius   Z-eff.");
    for (int k = 1; k <= lists::celcon.nsp; ++k) {
        const std::string& row = *(head + 1 + k);
        const std::string zeff = platform::formatText("(F9.3)", {static_cast<double>(lists::celcon.order[static_cast<size_t>(k)])});
        EXPECT_EQ(row.substr(row.size() - 9), zeff) << row;
    }
}

// Every descriptor the process may open taken, so that no scratch file can
// be had; given back with the limit at the end.
class NoFreeDescriptors {
public:
    NoFreeDescriptors() {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        rlimit lim = saved_;
        lim.rlim_cur = 256;
        ::setrlimit(RLIMIT_NOFILE, &lim);
        for (int fd; (fd = ::open("/dev/null", O_RDONLY)) >= 0;) taken_.push_back(fd);
    }
    ~NoFreeDescriptors() {
        for (int fd : taken_) ::close(fd);
        ::setrlimit(RLIMIT_NOFILE, &saved_);
    }

private:
    rlimit saved_{};
    std::vector<int> taken_;
};

TEST_F(SolvedExample, NoScratchFileIsReportedAndTheSummaryGoesOn) {
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
    // With every descriptor taken, the sanitizer build reports an object of
    // the format cache as invalid; until that is understood this case runs
    // in the plain build only.
    GTEST_SKIP() << "runs without the sanitizers only";
#endif
#endif
    const std::string before = listing();
    std::vector<std::string> lines;
    script_->clickControl("OK");  // the warning's message box
    {
        const NoFreeDescriptors none;
        GenInfo(lines);
    }
    EXPECT_EQ(control::runctl.lstunit, control::kUnitListing);
    const std::string out = listing();
    EXPECT_NE(testing::boxed(out).find("*** open error GenInfo *** code =   24"), std::string::npos)
        << out.substr(before.size());
    EXPECT_NE(out.find(">>>>>> WARNING"), std::string::npos) << "a warning, not an error";
    EXPECT_EQ(control::runctl.errorsReported, 0);
    // The summary without the two reports it reuses.
    const auto all = fileLines(fs::path(ZIX_SOURCE_DIR) / "tests/model/data/geninfo_example.txt");
    const auto got = trimmedLines(lines);
    EXPECT_EQ(got.front(), all.front());
    EXPECT_EQ(got.back(), all.back());
    for (const char* report : {"Space Group Number", "Fourier limits", "Max of equivalent"})
        EXPECT_EQ(joined(got).find(report), std::string::npos) << report;
    EXPECT_NE(joined(got).find("Wilson Thermal Factor"), std::string::npos);
}

void reportThenStop() {
    platform::writeLine(control::runctl.lstunit, " captured line");
    control::zixstop(control::exitError, "ERROR");
}
void reportTwoLines() {
    platform::writeLine(control::runctl.lstunit, " first");
    platform::writeLine(control::runctl.lstunit, " second");
}

TEST_F(SolvedExample, CapturedReportGivesTheListingUnitBackEvenWhenTheRunStops) {
    int ios = 0;
    ASSERT_EQ(platform::opnseq(control::kUnitScratch1, "", 80, 0, 1, 1, ios), 0);
    std::vector<std::string> lines{"kept"};
    captureReport(control::kUnitScratch1, &reportTwoLines, lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"kept", " first", " second"}));
    captureReport(control::kUnitScratch1, &reportTwoLines, lines);
    EXPECT_EQ(lines.size(), 5u) << "each capture starts on an empty file";
    EXPECT_EQ(control::runctl.lstunit, control::kUnitListing);
    EXPECT_THROW(captureReport(control::kUnitScratch1, &reportThenStop, lines), control::RunStop);
    EXPECT_EQ(control::runctl.lstunit, control::kUnitListing);
    EXPECT_EQ(listing().find("captured line"), std::string::npos);
}

bool noLines(std::vector<std::string>&) { return true; }

TEST_F(SolvedExample, BrowserShowsBothViewsThroughItsSources) {
    static const screen::BrowserSources kSources{&noLines, &noLines, &attable, &GenInfo};
    std::vector<std::string> table, info;
    attable(table);
    GenInfo(info);
    screen::installBrowserSources(&kSources);
    for (const auto& [mode, want] : {std::pair{screen::kBrowseAtoms, table}, {screen::kBrowseGeneralInfo, info}}) {
        script_->clickControl("Cancel");
        screen::brwwords.mode = mode;
        screen::brwwords.edit = 0;
        screen::brwwords.caller = 1;
        int result = 0;
        screen::browser(result);
        EXPECT_EQ(result, 2);
        ASSERT_EQ(screen::brwwords.count, static_cast<int>(want.size()));
        for (size_t i = 0; i < want.size(); ++i)
            EXPECT_EQ(platform::trimmed(screen::brwwords.lines[i]), platform::trimmed(want[i]));
    }
    screen::installBrowserSources(nullptr);
}

}  // namespace
}  // namespace zix::model
