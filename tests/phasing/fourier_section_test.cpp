// The Fourier and Patterson sections on whole jobs of a generated
// structure: the E-map of the true phases finds every atom, the Patterson
// map its Harker peaks, and the directives, map file and errors.
#include <algorithm>
#include <cstdio>
#include <regex>
#include <sstream>

#include "lists/crystal_lists.h"
#include "phasing/fourier_section.h"
#include "phasing/recycle.h"
#include "tests/common/jobqueue.h"
#include "tests/common/listing.h"
#include "tests/phasing/mapjob.h"

using zix::control::cmdData;
using zix::control::cmdFourier;
using zix::control::cmdNormal;
using zix::control::cmdPatterson;
using zix::control::fnames;
using zix::control::jobq;
using zix::control::padded;
using zix::control::runctl;
using zix::lists::celcon;
using zix::lists::getl15;
using zix::lists::getl1;
using zix::lists::getl2;
using zix::lists::getl3;
using zix::lists::pkrun;
using zix::lists::pktab;
using zix::lists::setPeakEntry;
using zix::lists::setPeakLabel;

namespace zix::test {
namespace {

const std::string kCell = "9.21 10.43 11.87 90 104.5 90";

// Twelve atoms of the asymmetric unit of a P 21/c structure, no two closer
// than 1.2 angstrom over the symmetry images.
const std::vector<Atom> kAtoms = {
    {"O1", {0.1210, 0.0830, 0.2140}}, {"O2", {0.3520, 0.2170, 0.0640}}, {"N1", {0.2480, 0.4120, 0.3350}},
    {"C1", {0.0420, 0.2960, 0.1180}}, {"C2", {0.1730, 0.3310, 0.0420}}, {"C3", {0.4110, 0.0460, 0.3920}},
    {"C4", {0.2950, 0.1510, 0.4580}}, {"C5", {0.0640, 0.4580, 0.2610}}, {"C6", {0.4630, 0.3690, 0.2240}},
    {"C7", {0.3180, 0.2790, 0.2910}}, {"C8", {0.1520, 0.1630, 0.3660}}, {"C9", {0.4770, 0.1140, 0.1590}},
};

// One bromine atom besides, for the Patterson map.
const Atom kBromine = {"Br1", {0.2700, 0.0900, 0.3300}};

int atomicNumber(const std::string& label) {
    if (label.rfind("Br", 0) == 0) return 35;
    return label[0] == 'O' ? 8 : (label[0] == 'N' ? 7 : 6);
}

// The operators of P 21/c.
const double kOps[4][3][4] = {
    {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}},
    {{-1, 0, 0, 0}, {0, 1, 0, 0.5}, {0, 0, -1, 0.5}},
    {{-1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, -1, 0}},
    {{1, 0, 0, 0}, {0, -1, 0, 0.5}, {0, 0, 1, 0.5}},
};

double invD2(int h, int k, int l) {
    const double a = 9.21, b = 10.43, c = 11.87, beta = 104.5 * M_PI / 180;
    const double s = std::sin(beta);
    return (h * h / (a * a) + k * k * s * s / (b * b) + l * l / (c * c) - 2.0 * h * l * std::cos(beta) / (a * c)) /
           (s * s);
}

// Structure factor of a model: Gaussian atoms of weight Z.
std::complex<double> structureFactor(int h, int k, int l, const std::vector<Atom>& atoms = kAtoms) {
    const double s2 = invD2(h, k, l) / 4.0;
    std::complex<double> f = 0;
    for (const Atom& at : atoms) {
        const double fa = atomicNumber(at.label) * std::exp(-6.0 * s2);
        for (const auto& op : kOps) {
            double x[3];
            for (int i = 0; i < 3; ++i) x[i] = op[i][0] * at.x[0] + op[i][1] * at.x[1] + op[i][2] * at.x[2] + op[i][3];
            f += fa * std::polar(1.0, 2 * M_PI * (h * x[0] + k * x[1] + l * x[2]));
        }
    }
    return f;
}

class Maps : public MapJob {
protected:
    // The reflection file of a model to 0.65 angstrom (F squared).
    void writeData(const std::vector<Atom>& atoms) {
        std::ofstream out(path("g.hkl"));
        char buf[80];
        for (int h = -15; h <= 15; ++h)
            for (int k = 0; k <= 16; ++k)
                for (int l = 0; l <= 19; ++l) {
                    if ((h == 0 && k == 0 && l == 0) || invD2(h, k, l) > 1.0 / (0.65 * 0.65)) continue;
                    const double f2 = std::norm(structureFactor(h, k, l, atoms)) * 0.01;
                    std::snprintf(buf, sizeof buf, "%4d%4d%4d%20.6f%20.6f\n", h, k, l, f2, std::sqrt(f2) * 0.1 + 0.01);
                    out << buf;
                }
    }
    std::vector<Cmd> dataAndNormal(const std::vector<Atom>& atoms = kAtoms, const std::string& content = "c 36 n 4 o 8") {
        writeData(atoms);
        return {{cmdData,
                 {"cell " + kCell, "spac p 21/c", "cont " + content, "fosq", "form (3i4,2f20.6)", "refl " + path("g.hkl")}},
                {cmdNormal, {"nref 600"}}};
    }
    void prepare() {
        start();
        const auto st = runCommands(dataAndNormal());
        ASSERT_EQ(st, (std::vector<int>{0, 0})) << listing();
    }
};

// The true phase of a reflection of the model, in whole degrees.
int truePhase(const L7Entry& r) {
    const double p = std::arg(structureFactor(r.h, r.k, r.l)) * 180 / M_PI;
    return static_cast<int>(std::lround(p));
}

TEST_F(Maps, EMapOfTruePhasesHasAPeakOnEveryAtom) {
    ASSERT_NO_FATAL_FAILURE(prepare());
    ASSERT_NO_FATAL_FAILURE(storePhaseSet(truePhase));
    // The atoms plus a quarter: every atom has a peak within 0.15 angstrom
    // among these strongest peaks.
    const size_t strongest = kAtoms.size() + kAtoms.size() / 4;
    const auto st = runCommands({{cmdFourier, {"peak " + std::to_string(strongest), "rec 0"}}});
    ASSERT_EQ(st, std::vector<int>{0}) << listing();
    const auto peaks = storedPeaks();
    ASSERT_EQ(peaks.size(), strongest);
    for (const Atom& at : kAtoms) {
        double best = 1e9;
        for (size_t i = 0; i < strongest; ++i) best = std::min(best, distance({peaks[i][0], peaks[i][1], peaks[i][2]}, at.x));
        EXPECT_LT(best, 0.15) << at.label;
    }
    const std::string lst = listing();
    EXPECT_NE(lst.find("fast fourier transform section"), std::string::npos);
    EXPECT_NE(lst.find("Number of grid points along X, Y, Z"), std::string::npos);
    // The map file: ny x nz rows of nx four-byte integers.
    const auto grid = pkrun.grid;
    ASSERT_TRUE(fs::exists(path("t.map")));
    EXPECT_EQ(fs::file_size(path("t.map")), 4u * grid[0] * grid[1] * grid[2]);
}

TEST_F(Maps, EMapOnlyPrintsTheOutputSection) {
    ASSERT_NO_FATAL_FAILURE(prepare());
    ASSERT_NO_FATAL_FAILURE(storePhaseSet(truePhase));
    const auto st = runCommands({{cmdFourier, {"rec 0", "set 1"}}});
    ASSERT_EQ(st, std::vector<int>{0}) << listing();
    const std::string lst = testing::flat(listing());
    EXPECT_NE(lst.find("Output section"), std::string::npos);
    EXPECT_NE(lst.find("Serial Atom Height"), std::string::npos);
    // No recycling: no residual.
    EXPECT_DOUBLE_EQ(runctl.lastr, -1.0);
}

TEST_F(Maps, BannerGoesByTheDirectivesOfThePreviousCommand) {
    ASSERT_NO_FATAL_FAILURE(prepare());
    ASSERT_NO_FATAL_FAILURE(storePhaseSet(truePhase));
    // The job's first Fourier command has its banner; one after a command
    // with "set" has none, unless that command had "verb" or a Patterson
    // map came between.
    const std::vector<std::string> quiet = {"rec 0", "set 1"};
    const auto st = runCommands({{cmdFourier, quiet},
                                 {cmdFourier, quiet},
                                 {cmdFourier, {"rec 0", "set 1", "verb"}},
                                 {cmdFourier, quiet},
                                 {cmdPatterson, {"peak 12"}},
                                 {cmdFourier, quiet}});
    ASSERT_EQ(st, (std::vector<int>{0, 0, 0, 0, 0, 0})) << listing();
    // Each command's part of the listing starts at its banner or its
    // section head; the banners stand before commands 1, 4 and 6.
    const std::string lst = listing();
    std::vector<size_t> banners;
    for (size_t at = lst.find("Fourier / Least-Squares Routine"); at != std::string::npos;
         at = lst.find("Fourier / Least-Squares Routine", at + 1))
        banners.push_back(at);
    ASSERT_EQ(banners.size(), 3u) << lst;
    const size_t patterson = lst.find("patterson routine");
    ASSERT_NE(patterson, std::string::npos);
    EXPECT_GT(banners[2], patterson);
    EXPECT_LT(banners[1], patterson);
}

TEST_F(Maps, DirectivesAndTheirErrors) {
    struct Case {
        std::vector<std::string> lines;
        std::string error;  // text of the error report, "" for none
    };
    std::vector<std::string> eleven(10, "coor c 1.0 1.5 1");
    eleven.push_back("coor c 1.0 1.6 1");
    const Case cases[] = {
        {{"grid 0"}, "Error in directive : grid 0"},
        {{"grid -0.3"}, "Error in directive : grid -0.3"},
        {{"limi 2 0.5"}, "Error in directive : limi 2 0.5"},
        {{"peak"}, "Error in directive : peak"},
        {{"coor c 1.0 1.5 7"}, "Error in directive : coor c 1.0 1.5 7"},
        {eleven, "Error in directive : coor c 1.0 1.6 1"},
        {{"xyzw 3"}, "Wrong directive in FOURIER modulus: xyzw 3"},
    };
    for (const Case& c : cases) {
        start();
        EXPECT_EQ(runCommands({{cmdFourier, c.lines}}), std::vector<int>{-1}) << c.lines[0];
        EXPECT_NE(testing::flat(listing()).find(c.error), std::string::npos) << c.error;
    }
    // Accepted directives; the run then stops for want of reflections.
    start();
    const std::vector<std::string> accepted = {"limi 2 0.5 1", "rec 4", "set 3", "coor c 0 0 2", "grid 0.25", "map", "layz"};
    runCommands({{cmdFourier, accepted}});
    const std::string lst = testing::flat(listing());
    EXPECT_NE(lst.find("minimum and maximum are zero or wrong"), std::string::npos);
    EXPECT_NE(lst.find("no reflections in direct access file"), std::string::npos);
    // The settings they leave in a run.
    testing::setjob({{cmdFourier, accepted}}, 1);
    phasing::FourierRun run;
    int status = 0;
    phasing::fourdir(run, status);
    EXPECT_EQ(status, 0);
    const auto& d = run.dir;
    EXPECT_EQ(d.limits, (std::array<double, 3>{1.0, 0.5, 1.0}));
    EXPECT_EQ(d.recycle, -4);
    EXPECT_EQ(d.set, 3);
    EXPECT_TRUE(d.setRequested);
    EXPECT_DOUBLE_EQ(d.grid, 0.25);
    EXPECT_EQ(d.layout, 3);
    EXPECT_TRUE(run.print.on);
    EXPECT_TRUE(run.interpret.coor.empty());
}

TEST_F(Maps, MapFileNameAndAnOpenErrorThatDoesNotStopTheRun) {
    struct Case {
        const char* structure;
        const char* map;
    };
    const Case cases[] = {
        {"/w/t.bin", "/w/t.map"}, {"t", "t.map"}, {"/w.x/t", "/w.x/t.map"}, {"t.x.bin", "t.map"},
        {"t.bin     ", "t.map"},
    };
    for (const Case& c : cases) EXPECT_EQ(phasing::mapFileName(c.structure), c.map) << c.structure;

    start();
    phasing::MapWork map;
    map.grid = {4, 4, 4, 1, 1, 1};
    map.rows.assign(64, 7);
    fnames.bin = padded(path("missing/t.bin"), 80);
    EXPECT_EQ(phasing::putmap(map), -1);
    EXPECT_NE(testing::flat(listing()).find("Open error"), std::string::npos);
    fnames.bin = padded(path("t.bin"), 80);
    EXPECT_EQ(phasing::putmap(map), 0);
    std::ifstream in(path("t.map"), std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 256u);
    EXPECT_EQ(bytes[0], 7);
    EXPECT_EQ(bytes[1], 0);
}

TEST_F(Maps, FragmentOfKnownAtomsBecomesTheStoredPeakList) {
    ASSERT_NO_FATAL_FAILURE(prepare());
    {
        std::ofstream f(path("frag.txt"));
        f << "    a line whose first four characters are blank is skipped\n";
        // The carbons first: the list comes out sorted heaviest first.
        for (auto it = kAtoms.rbegin(); it != kAtoms.rend(); ++it) {
            const Atom& a = *it;
            f << a.label.substr(0, 1) << " " << a.x[0] << " " << a.x[1] << " " << a.x[2] << (a.label == "C9" ? " 4.5" : "")
              << "\n";
        }
        f << "xx 0.1 0.2 0.3\n";  // not in the content: skipped
    }
    const auto st = runCommands({{cmdFourier, {"frag " + path("frag.txt"), "rec 0"}}});
    ASSERT_EQ(st, std::vector<int>{0}) << listing();
    int n = 0, p = 1, bonds = 0;
    ASSERT_EQ(getl15(n, p, bonds), 0);
    ASSERT_EQ(n, static_cast<int>(kAtoms.size()));
    // Heaviest first: the two oxygens, the nitrogen, then the carbons.
    EXPECT_EQ(pktab.code[1] / 100, pktab.code[2] / 100);
    EXPECT_NE(pktab.code[2] / 100, pktab.code[3] / 100);
    EXPECT_NE(pktab.code[3] / 100, pktab.code[4] / 100);
    EXPECT_NEAR(std::min(distance({pktab.x[1], pktab.y[1], pktab.z[1]}, kAtoms[0].x),
                         distance({pktab.x[1], pktab.y[1], pktab.z[1]}, kAtoms[1].x)),
                0.0, 1e-3);
    for (int i = 1; i <= n; ++i) EXPECT_FLOAT_EQ(pktab.occ[static_cast<size_t>(i)], 1.0f);
    bool b45 = false;
    for (int i = 1; i <= n; ++i) b45 = b45 || std::abs(pktab.b[static_cast<size_t>(i)] - 4.5f) < 1e-4f;
    EXPECT_TRUE(b45);
    EXPECT_NE(testing::flat(listing()).find("Fragment : known positions for 12 atoms. Multiplicity = 4.0"),
              std::string::npos);
}

TEST_F(Maps, FragmentOnDataNeverNormalizedPutsNormalFirst) {
    start();
    writeData(kAtoms);
    std::ofstream(path("frag.txt")) << "o 0.121 0.083 0.214\n";
    const auto st =
        runCommands({{cmdData, dataAndNormal()[0].dirs}, {cmdFourier, {"frag " + path("frag.txt"), "rec 3"}}});
    ASSERT_EQ(st, (std::vector<int>{0, 0})) << listing();
    EXPECT_EQ(jobq.code[2], cmdNormal);
    EXPECT_EQ(jobq.code[3], cmdFourier);
    EXPECT_EQ(jobq.ndir[3], 2);
    EXPECT_EQ(jobq.curpos, 1);
    EXPECT_NE(testing::flat(listing()).find("To recycle a fragment you need normalized structure factors"),
              std::string::npos);
}

// Writes a fragment file of the model's atoms, each of the given species
// word or, with none, its own.
void writeFragment(const std::string& file, const std::string& species = "") {
    std::ofstream f(file);
    for (const Atom& a : kAtoms)
        f << (species.empty() ? a.label.substr(0, 1) : species) << " " << a.x[0] << " " << a.x[1] << " " << a.x[2]
          << "\n";
}

// R (per cent) of the first structure-factor pass of a recycling.
double firstCycleR(const std::string& lst) {
    const size_t at = lst.find("cycle #  1 r-fac.=");
    if (at == std::string::npos) return -1.0;
    return std::stod(lst.substr(at + 18, 8));
}

TEST_F(Maps, RecyclingStartsFromTheFragmentsOwnSpeciesAndOccupancies) {
    // The first pass from a fragment takes its atoms as they are: the
    // model's own species fit the data better than the same sites all
    // read as oxygen (without the fragment word both became the heaviest
    // species, with occupancies scaled by the peak heights).
    double r[2] = {};
    const std::string species[2] = {"", "o"};
    for (int i = 0; i < 2; ++i) {
        ASSERT_NO_FATAL_FAILURE(prepare());
        writeFragment(path("frag.txt"), species[i]);
        const auto st = runCommands({{cmdFourier, {"frag " + path("frag.txt"), "rec 3", "prin 3"}}});
        ASSERT_EQ(st, std::vector<int>{0}) << listing();
        r[i] = firstCycleR(listing());
        ASSERT_GT(r[i], 0.0) << listing();
    }
    EXPECT_LT(r[0], r[1] - 5.0) << r[0] << " " << r[1];
}

TEST_F(Maps, DminIsTheSiteToleranceAndTheCarryOverDistance) {
    // The fragment's first atom lies 0.18 A from its image through the
    // inversion centre at the origin; later in the run the second phase
    // carries the previous cycle's atoms over to new peaks within dmin.
    struct Case {
        std::vector<std::string> words;
        const char* firstAtom;  // its line in the fragment table
        bool carried;           // some atoms carried over
    };
    const Case cases[] = {
        {{}, "I C 0.0100 0.0000 0.0000 0.5000", true},
        {{"dmin 0.001"}, "I C 0.0100 0.0000 0.0000 1.0000", false},
    };
    const std::regex carried(R"(^  [A-Za-z ]{2} *\d+( +-?\d+\.\d{3}){4} +[A-Za-z]{1,2} +\d+( +-?\d+\.\d{3}){4}$)");
    const std::regex alone(R"(^  [A-Za-z ]{2} *\d+( +-?\d+\.\d{3}){4}$)");
    for (const Case& c : cases) {
        ASSERT_NO_FATAL_FAILURE(prepare());
        {
            std::ofstream f(path("frag.txt"));
            f << "c 0.0100 0.0 0.0\n";
            for (const Atom& a : kAtoms) f << a.label.substr(0, 1) << " " << a.x[0] << " " << a.x[1] << " " << a.x[2] << "\n";
        }
        std::vector<std::string> words = {"frag " + path("frag.txt"), "rec 8", "prin 3"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        ASSERT_EQ(runCommands({{cmdFourier, words}}), std::vector<int>{0}) << listing();
        const std::string lst = listing();
        EXPECT_NE(testing::flat(lst).find(c.firstAtom), std::string::npos) << c.firstAtom;
        // the lines of the new atoms after the previous cycle's were compared
        int withOld = 0, without = 0;
        std::istringstream in(lst.substr(std::min(lst.find(" nuova lista"), lst.size())));
        for (std::string line; std::getline(in, line);) {
            withOld += std::regex_match(line, carried);
            without += std::regex_match(line, alone);
        }
        EXPECT_GT(withOld + without, 0) << "no comparison with the previous cycle";
        EXPECT_EQ(withOld > 0, c.carried) << withOld << " of " << withOld + without;
    }
}

TEST_F(Maps, OutputSectionSpeciesCodesAndSpecialPositions) {
    ASSERT_NO_FATAL_FAILURE(prepare());  // content c, n, o: three species
    getl1();
    getl2();
    getl3();
    ASSERT_EQ(celcon.nsp, 3);
    const std::array<std::array<float, 3>, 4> at = {
        {{0.0004f, 0.0f, 0.9998f}, {0.21f, 0.33f, 0.41f}, {0.31f, 0.13f, 0.27f}, {0.11f, 0.43f, 0.17f}}};
    for (int i = 1; i <= 4; ++i) {
        const auto& p = at[static_cast<size_t>(i - 1)];
        setPeakEntry(i, p[0], p[1], p[2], 1000.0f - i, 1.0f, 0);
        setPeakLabel(i, "Q(" + std::to_string(i) + ")");
    }
    lists::setPeakCount(4);
    phasing::FourierRun run;
    run.step = 2000;
    run.printLevel = 2;
    run.dir.recycle = 5;
    phasing::PeakCodes codes{};
    codes[1] = -250;  // species 3 - 2 + 1 of the content, not accepted
    codes[2] = 0;     // no species
    codes[3] = -500;  // beyond the content
    codes[4] = 201;   // species 2, fragment 1
    phasing::outsec(run, codes, 4);
    EXPECT_EQ(codes[1], -2);
    EXPECT_EQ(pktab.code[1], -200);
    EXPECT_EQ(codes[2], 4);
    EXPECT_EQ(pktab.code[2], 400);
    EXPECT_EQ(codes[3], 0);
    EXPECT_EQ(pktab.code[3], 0);
    EXPECT_EQ(codes[4], 2);
    EXPECT_EQ(pktab.code[4], 201);
    // The peak at the origin sits on the inversion centre: half occupied,
    // moved onto it, listed among the restrictions.
    EXPECT_FLOAT_EQ(pktab.occ[1], 0.5f);
    EXPECT_FLOAT_EQ(pktab.x[1], 0.0f);
    EXPECT_FLOAT_EQ(pktab.occ[2], 1.0f);
    const std::string lst = testing::flat(listing());
    EXPECT_NE(lst.find("Output section"), std::string::npos);
    EXPECT_NE(lst.find("Restrictions on"), std::string::npos);
    EXPECT_NE(lst.find("1) Q 1"), std::string::npos);
}
TEST_F(Maps, PrintedMapStopsAfterTheSectionAtItsLimit) {
    ASSERT_NO_FATAL_FAILURE(prepare());
    ASSERT_NO_FATAL_FAILURE(storePhaseSet(truePhase));
    const auto st = runCommands({{cmdFourier, {"rec 0", "map", "limi 1 0.2 0.5", "leve 300"}}});
    ASSERT_EQ(st, std::vector<int>{0}) << listing();
    const std::string lst = listing();
    // 36 sections along y: Ly = int(36 x 0.2) + 1 = 8, so sections 0 .. 8.
    size_t sections = 0;
    for (size_t at = lst.find("section  y ="); at != std::string::npos; at = lst.find("section  y =", at + 1)) ++sections;
    EXPECT_EQ(sections, 9u);
    EXPECT_NE(lst.find("fourier map to be printed from x =  0.0  to  1.000,  y =  0.0  to  0.200"), std::string::npos);
    EXPECT_NE(lst.find(" z =   0 *  "), std::string::npos);
    EXPECT_NE(lst.find("**"), std::string::npos);
}
// Shortest distance between two Patterson vectors over the symmetry 2/m of
// the map and the lattice.
double vectorDistance(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    const double ca = 9.21, cb = 10.43, cc = 11.87, cosb = std::cos(104.5 * M_PI / 180);
    double best = 1e9;
    for (const auto& s : std::vector<std::array<int, 3>>{{1, 1, 1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, 1}}) {
        double d[3];
        for (int i = 0; i < 3; ++i) {
            d[i] = a[i] - s[i] * b[i];
            d[i] -= std::round(d[i]);
        }
        best = std::min(best, std::sqrt(d[0] * d[0] * ca * ca + d[1] * d[1] * cb * cb + d[2] * d[2] * cc * cc +
                                        2 * d[0] * d[2] * ca * cc * cosb));
    }
    return best;
}

TEST_F(Maps, PattersonOfAHeavyAtomShowsItsHarkerPeaks) {
    start();
    std::vector<Atom> atoms = kAtoms;
    atoms.push_back(kBromine);
    const auto st = runCommands({dataAndNormal(atoms, "c 36 n 4 o 8 br 4")[0], dataAndNormal(atoms, "c 36 n 4 o 8 br 4")[1],
                         {cmdPatterson, {"f**2", "peak 12"}}});
    ASSERT_EQ(st, (std::vector<int>{0, 0, 0})) << listing();
    const std::string lst = testing::flat(listing());
    EXPECT_NE(lst.find("/F/**2 coefficients"), std::string::npos);
    EXPECT_NE(lst.find("Laue class: 2/m"), std::string::npos);
    const auto peaks = storedPeaks();
    ASSERT_GE(peaks.size(), 4u);
    // The origin first, then the bromine vectors: the Harker section at
    // v = 1/2, the Harker line at u = 0, w = 1/2, and the inversion vector.
    EXPECT_LT(vectorDistance({peaks[0][0], peaks[0][1], peaks[0][2]}, {0, 0, 0}), 0.1);
    const auto& x = kBromine.x;
    const std::vector<std::array<double, 3>> harker = {
        {2 * x[0], 0.5, 0.5 + 2 * x[2]}, {0.0, 0.5 + 2 * x[1], 0.5}, {2 * x[0], 2 * x[1], 2 * x[2]}};
    for (const auto& v : harker) {
        double best = 1e9;
        for (size_t i = 1; i < std::min<size_t>(peaks.size(), 6); ++i)
            best = std::min(best, vectorDistance({peaks[i][0], peaks[i][1], peaks[i][2]}, v));
        EXPECT_LT(best, 0.3) << v[0] << " " << v[1] << " " << v[2];
    }
}

}  // namespace
}  // namespace zix::test
