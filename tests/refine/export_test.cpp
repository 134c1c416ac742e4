// The exchange files of "%menu". The SHELX-93 atom file of a small model in
// P63 (an anisotropic atom, peaks as Q entries, operators with translations)
// is tests/refine/data/export_p63.ins; tools/shelx_ref.py read that file with
// cctbx's SHELX reader and wrote what it found into export_p63_ref.txt,
// which must be the model written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "refine/export_files.h"
#include "tests/refine/report_fixture.h"

using zix::lists::Lattice;

namespace zix::refine {
namespace {

using testing::op;
using testing::readLines;

constexpr double kPi = std::numbers::pi;

std::string dataFile(const std::string& name) { return std::string(ZIX_SOURCE_DIR) + "/tests/refine/data/" + name; }



ExportEntry entry(int number, const std::string& label, int species, std::array<double, 3> x, double occ, double b) {
    ExportEntry e;
    e.number = number;
    e.label = label;
    e.species = species;
    e.code = 100 * species;
    e.x = lists::Fractional(x);
    e.occupancy = occ;
    e.b = b;
    return e;
}

// P63, a = b = 10, c = 6: a carbon with b(ij), an oxygen and a hydrogen, and
// the peaks 7 and 123.
ExportModel p63() {
    ExportModel m;
    for (std::size_t k = 0; k < 20; ++k) m.title[k] = "    ";
    m.title[0] = "Test";
    m.title[1] = " P63";
    m.wavelength = 1.54184;
    m.cell = {10.0, 10.0, 6.0, 90.0, 90.0, 120.0};
    m.recip = {2.0 / (10.0 * std::sqrt(3.0)), 2.0 / (10.0 * std::sqrt(3.0)), 1.0 / 6.0};
    m.centric = false;
    m.lattice = Lattice::P;
    m.symbol = "p 63            ";
    m.ops = {op({1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}), op({0, -1, 0, 1, -1, 0, 0, 0, 1}, {0, 0, 0}),
             op({-1, 1, 0, -1, 0, 0, 0, 0, 1}, {0, 0, 0}), op({-1, 0, 0, 0, -1, 0, 0, 0, 1}, {0, 0, 0.5}),
             op({0, 1, 0, -1, 1, 0, 0, 0, 1}, {0, 0, 0.5}), op({1, -1, 0, 1, 0, 0, 0, 0, 1}, {0, 0, 0.5})};
    m.species = {{"o", 6, 8}, {"h", 12, 1}, {"c", 12, 6}};
    ExportEntry c = entry(1, "c(1)", 3, {0.1234, 0.2345, 0.25}, 1.0, 0.0);
    c.anisotropic = true;
    // b(ij) of U11 = 0.03, U22 = 0.04, U33 = 0.05, U23 = 0.002, U13 = -0.003, U12 = 0.015.
    const auto& r = m.recip;
    const double p2 = 2 * kPi * kPi, p4 = 4 * kPi * kPi;
    c.bij = {0.03 * p2 * r[0] * r[0], 0.015 * p4 * r[0] * r[1], -0.003 * p4 * r[0] * r[2],
             0.04 * p2 * r[1] * r[1], 0.002 * p4 * r[1] * r[2], 0.05 * p2 * r[2] * r[2]};
    m.entries = {c, entry(2, "o(12)", 1, {0.5, 0.25, 0.1}, 0.5, 3.0), entry(3, "h(1)", 2, {0.15, 0.3, 0.35}, 1.0, 4.0),
                 entry(7, "q7", 0, {0.3, 0.3, 0.3}, 1.0, 0.0), entry(123, "q123", 0, {0.6, 0.1, 0.2}, 1.0, 0.0)};
    m.wilsonB = 2.5;
    return m;
}

TEST(ShelxAtomFile, LinesOfTheModel) {
    const std::vector<std::string> expected = readLines(dataFile("export_p63.ins"));
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(wrshlx(p63()), expected);
}

// No cell e.s.d.s (the program takes none) and the weights of the
// refinement: the WGHT line of a scheme that has its form, else WGHT's own
// starting weights after a REM line that names the scheme.
TEST(ShelxAtomFile, CellEsdsAndWeights) {
    struct Case {
        int scheme;
        std::vector<double> p;
        std::vector<std::string> lines;  // from the line after PLAN up to FVAR
    };
    const Case cases[] = {
        {0, {}, {"WGHT    0.100000"}},  // never refined
        {5, {}, {"WGHT    0.000000  0.000000"}},
        {12, {0.0, 0.0004}, {"WGHT    0.040000  0.000000"}},
        {12, {0.0}, {"WGHT    0.000000  0.000000"}},
        {12, {0.01, 0.0004}, {"REM weights of the refinement on F: scheme 12 P =  0.10000E-01  0.40000E-03", "WGHT    0.100000"}},
        {2, {0.07431, 0.00752, 0.00471},
         {"REM weights of the refinement on F: scheme  2 P =  0.74310E-01  0.75200E-02  0.47100E-02", "WGHT    0.100000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scheme);
        ExportModel m = p63();
        m.weightScheme = c.scheme;
        m.weights = c.p;
        const std::vector<std::string> l = wrshlx(m);
        EXPECT_EQ(l.at(2), "ZERR         6      0.000    0.000    0.000    0.000    0.000    0.000");
        const auto plan = std::find(l.begin(), l.end(), "PLAN     25");
        const auto fvar = std::find(l.begin(), l.end(), "FVAR    1.0");
        ASSERT_LT(plan, fvar);
        EXPECT_EQ(std::vector<std::string>(plan + 1, fvar), c.lines);
    }
}

TEST(ShelxAtomFile, ReadByCctbxAsTheModel) {
    // The reference: cell, operator count and per atom label, x, y, z,
    // occupancy and U (one U, or U11 U22 U33 U23 U13 U12).
    std::ifstream in(dataFile("export_p63_ref.txt"));
    ASSERT_TRUE(in.good());
    std::string word;
    std::array<double, 6> cell{};
    int ops = 0;
    double wavelength = 0.0;
    in >> word >> wavelength >> word;
    ASSERT_EQ(word, "cell");
    for (double& v : cell) in >> v;
    in >> word >> ops;
    const ExportModel m = p63();
    EXPECT_NEAR(wavelength, m.wavelength, 1e-5);
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(cell[static_cast<std::size_t>(k)], m.cell[static_cast<std::size_t>(k)], 1e-3);
    EXPECT_EQ(ops, 6);
    std::size_t atoms = 0;
    for (std::string line; std::getline(in, line);) {
        std::istringstream s(line);
        std::string label;
        if (!(s >> label)) continue;
        std::vector<double> v;
        for (double x; s >> x;) v.push_back(x);
        ASSERT_LT(atoms, 3u) << label;
        const ExportEntry& e = m.entries[atoms++];
        ASSERT_GE(v.size(), 5u) << label;
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(v[static_cast<std::size_t>(k)], e.x[k], 1e-5) << label;
        EXPECT_NEAR(v[3], e.occupancy, 1e-5) << label;
        if (e.anisotropic) {
            ASSERT_EQ(v.size(), 10u) << label;
            const auto u = uFromB(e.bij, m.recip);
            for (int k = 0; k < 6; ++k) EXPECT_NEAR(v[static_cast<std::size_t>(4 + k)], u[static_cast<std::size_t>(k)], 1e-5) << label;
            EXPECT_NEAR(u[0], 0.03, 1e-9);
            EXPECT_NEAR(u[5], 0.015, 1e-9);
        } else {
            ASSERT_EQ(v.size(), 5u) << label;
            EXPECT_NEAR(v[4], e.b / (8 * kPi * kPi), 1e-5) << label;
        }
    }
    EXPECT_EQ(atoms, 3u);
}

TEST(ExchangeFiles, OperatorsPeaksAndCartesianAxes) {
    const ExportModel m = p63();
    const std::vector<std::string> ins = wrshlx(m);
    // x - y, x, z + 1/2: the translation makes the letter after it take a sign.
    EXPECT_NE(std::find(ins.begin(), ins.end(), std::string("SYMM X-Y,X, 0.50000+Z").append(79 - 21, ' ')), ins.end());
    bool q007 = false, q123 = false;
    for (const std::string& l : ins) {
        q007 |= l.rfind("Q007", 0) == 0;
        q123 |= l.rfind("Q123", 0) == 0;
    }
    EXPECT_TRUE(q007 && q123);

    // Cartesian: b of a hexagonal cell lies at (-b/2, b sqrt(3)/2, 0).
    ExportModel one = m;
    one.entries = {entry(1, "c(1)", 3, {0.0, 1.0, 0.0}, 1.0, 3.0)};
    const std::vector<std::string> xyz = wrcart(one);
    ASSERT_EQ(xyz.size(), 3u);
    std::istringstream s(xyz[2].substr(2));
    double x = 0, y = 0, z = 0;
    s >> x >> y >> z;
    EXPECT_NEAR(x, -5.0, 1e-6);
    EXPECT_NEAR(y, 5.0 * std::sqrt(3.0), 1e-6);
    EXPECT_NEAR(z, 0.0, 1e-6);
    EXPECT_EQ(xyz[2].substr(0, 2), "C ");

    // SCHAKAL and CRYSTALS: the atoms by label and number, the peaks apart.
    const std::vector<std::string> plt = wrschk(m);
    EXPECT_EQ(plt[2].substr(0, 12), "ATOM   C1   ");
    EXPECT_EQ(plt.back(), "END");
    const std::vector<std::string> crys = wrcrys(m, false);
    EXPECT_NE(std::find(crys.begin(), crys.end(), "select type ne q  "), crys.end());
}

TEST(InterfaceFiles, TexanAndMolenLinesOfTheAtoms) {
    ExportModel m = p63();
    m.setNumber = 3;
    m.header = {1, 2, 3, 4, 5};
    m.entries[1].height = 12.6;
    m.entries[2].height = 7.4;
    // The heading of both files, then one line per atom (the peaks left
    // out), numbered as in the table.
    const std::string heading = " ZIX97 Release 97.01    5  peaks for set no.     3    1    2    3    4    5";
    const std::vector<std::string> texan = wrtexn(m);
    EXPECT_EQ(texan, (std::vector<std::string>{heading, "c     1   0.12340   0.23450   0.25000      0",
                                               "o     2   0.50000   0.25000   0.10000     13",
                                               "h     3   0.15000   0.30000   0.35000      7"}));

    // MolEN: 1/m, U, x, y, z, height and the nine restriction codes. The
    // oxygen on a special site (m = 3, x and y tied, z free); the
    // anisotropic carbon with its U(eq).
    ExportSite special;
    special.invMultiplicity = 1.0 / 3.0;
    special.codes = {1, 11, 3, 4, 4, 6, 0, 0, 14};
    const std::vector<std::string> molen = wrmoln(m, {ExportSite{}, special, ExportSite{}, ExportSite{}, ExportSite{}});
    // U(eq) of the carbon: (U11 4/3 + U22 4/3 + U33 - 2 U12 2/3) / 3 = 0.04111.
    EXPECT_EQ(molen, (std::vector<std::string>{
                         heading, " c   1 1.00000 0.04111 0.12340 0.23450 0.25000      0  1  2  3  4  5  6  7  8  9",
                         " o   2 0.33333 0.03800 0.50000 0.25000 0.10000     13  1 11  3  4  4  6  0  0 14",
                         " h   3 1.00000 0.05066 0.15000 0.30000 0.35000      7  1  2  3  4  5  6  7  8  9"}));
}

}  // namespace
}  // namespace zix::refine
