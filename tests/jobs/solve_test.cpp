// The default job ("%data" with cell, spac, cont, refl and fosq, then
// "%continue") solves the shipped example and the three measured sets
// (skipped without the measured data): it ends ok with a final R below 25 %
// and the atoms it keeps match the published model, with no more atoms of
// another species than the heights of the maps give today (the species
// follow the peak heights, which at the full resolution of sucrose and among
// the many carbons of thpp and ru do not tell every O and N from C). Intensities shuffled among the
// reflections end in error after the re-runs; the results do not depend on
// the number of threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "control/blocks.h"
#include "lists/crystal_lists.h"
#include "lists/liststore.h"
#include "lists/peak_list.h"
#include "lists/strfile.h"
#include "lists/symmetry.h"
#include "tests/common/jobrun.h"
#include "tests/common/measured.h"
#include "tests/common/scratch.h"
#include "tests/common/sectionjob.h"

using zix::lists::celcon;
using zix::lists::fouprm;
using zix::lists::getl1;
using zix::lists::getl15;
using zix::lists::getl2;
using zix::lists::getl3;
using zix::lists::pktab;
using zix::lists::closeStructureFile;
using zix::lists::SpaceGroup;
using zix::lists::spaceGroup;

namespace zix {
namespace {

namespace fs = std::filesystem;

// The tests run the program on jobs written here and compare the atoms it keeps with a reference
// model. The model is read from a CIF or a SHELX file and the kept atoms from list 15 of the
// structure file, both as fractional coordinates with an element symbol spelled the same way. A
// solution may differ from the model by a symmetry operation, an origin shift or the hand, so
// matchModel tries such placements and returns the best one. Two more tests check that shuffled
// intensities end in error and that the thread count changes neither listing nor atoms.
struct Atom {
    std::string element;  // capitalised
    std::array<double, 3> x{};
};

// "CL" and "cl" both become "Cl", so symbols from different sources can be compared as strings.
// Blanks are kept, and an empty string is returned as it is. The casts are needed because the
// character functions are undefined for negative char values.
std::string capital(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!s.empty()) s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
    return s;
}

// Non-hydrogen atoms of a CIF's atom-site loop (label, type, x, y, z first).
std::vector<Atom> cifAtoms(const std::string& path) {
    std::ifstream in(path);
    std::vector<Atom> out;
    std::string line;
    bool inLoop = false;
    while (std::getline(in, line)) {
        // Rows are read only after this name has been seen. Names that still follow it in the loop
        // header are skipped by the underscore test below.
        if (line.rfind("_atom_site_fract_z", 0) == 0) {
            inLoop = true;
            continue;
        }
        if (!inLoop || line.rfind("_", 0) == 0) continue;
        std::istringstream is(line);
        std::string label, type;
        Atom a;
        // The columns must come as label, type, x, y, z. x and y have to be plain numbers, since
        // an uncertainty such as "(5)" would be left in the stream and fail the next read. Once an
        // atom has been taken, the first row that does not fit ends the loop.
        if (!(is >> label >> type >> a.x[0] >> a.x[1] >> a.x[2])) {
            if (!out.empty()) break;
            continue;
        }
        a.element = capital(type);
        if (a.element != "H") out.push_back(a);
    }
    return out;
}

// Non-hydrogen atoms of a SHELX file: atom lines up to END.
std::vector<Atom> shelxAtoms(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> sfac;
    std::vector<Atom> out;
    std::string line;
    // A line whose first word starts with one of these is an instruction and no atom. Only the
    // first four letters are compared, in capitals, so the case used in the file does not matter.
    const std::vector<std::string> keys = {"TITL", "CELL", "ZERR", "LATT", "SYMM", "SFAC", "UNIT", "L.S.", "PLAN",
                                           "FMAP", "BOND", "CONF", "LIST", "WGHT", "FVAR", "HKLF", "REM",  "MORE",
                                           "ACTA", "SIZE", "TEMP", "OMIT", "EQIV", "HTAB", "AFIX", "PART", "SHEL",
                                           "EXTI", "DFIX", "SADI", "SIMU", "DELU", "ISOR", "RIGU", "MPLA", "BUMP"};
    while (std::getline(in, line)) {
        std::istringstream is(line);
        std::string w;
        if (!(is >> w)) continue;
        std::string up = w;
        for (char& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (up == "END") break;
        if (up == "SFAC") {
            std::string s;
            while (is >> s) sfac.push_back(capital(s));
            continue;
        }
        // A line that begins with a blank is skipped as well. Reading line[0] is allowed because a
        // word was found on the line, so it is not empty.
        if (std::find(keys.begin(), keys.end(), up.substr(0, 4)) != keys.end() || line[0] == ' ') continue;
        int k = 0;
        Atom a;
        // The number after the label counts the SFAC symbols from 1: with "SFAC C H N O" a 4 means
        // sfac[3], oxygen. Numbers outside the list are rejected, so SFAC has to stand before the
        // atoms.
        if (!(is >> k >> a.x[0] >> a.x[1] >> a.x[2]) || k < 1 || k > static_cast<int>(sfac.size())) continue;
        a.element = sfac[static_cast<size_t>(k - 1)];
        if (a.element != "H") out.push_back(a);
    }
    return out;
}

// The group and the cell travel with the atoms because fractional coordinates can be compared only
// with both at hand.
struct Kept {
    std::vector<Atom> atoms;
    std::vector<std::string> heavy;  // species of the content without hydrogen, by atomic number
    SpaceGroup group;
    std::array<double, 6> cell{};
};

// The atoms a run kept in list 15, with the content and the group.
Kept keptAtoms(const std::string& bin) {
    Kept k;
    testing::openStructure(bin);
    // The loaders fill global tables (celcon, fouprm, pktab), so everything needed is copied into
    // the result here, and a later call for another file cannot change it.
    getl1();
    getl2();
    EXPECT_EQ(getl3(), 0);
    k.group = spaceGroup();
    for (int i = 0; i < 3; ++i) {
        k.cell[static_cast<size_t>(i)] = fouprm.cell[static_cast<size_t>(i)];
        k.cell[static_cast<size_t>(3 + i)] = fouprm.angdeg[static_cast<size_t>(i)];
    }
    // Sorting by atomic number makes neighbours in this list neighbours in scattering power. For
    // "c 60 h 60 n 4 o 8" the list becomes C, N, O; hydrogen is left out by its atomic number 1.
    std::vector<std::pair<int, std::string>> z;
    for (int s = 1; s <= celcon.nsp; ++s)
        if (celcon.atnum[static_cast<size_t>(s)] > 1)
            z.emplace_back(celcon.atnum[static_cast<size_t>(s)], capital(celcon.sym[static_cast<size_t>(s)].substr(0, 2)));
    std::sort(z.begin(), z.end());
    for (const auto& e : z) {
        std::string s = e.second;
        // Symbols are padded, so "C " has to become "C" to equal the model's symbol. For a symbol
        // of blanks only, npos + 1 is 0 and the whole string goes.
        s.erase(s.find_last_not_of(' ') + 1);
        k.heavy.push_back(s);
    }
    int n = 0, p = 1, bonds = 0;
    EXPECT_EQ(getl15(n, p, bonds), 0);
    for (int i = 1; i <= n; ++i) {
        // The species is the hundreds part of the code, whatever its sign: 312 and -312 both give
        // species 3. A code such as 45 gives 0 and the peak is left out.
        const int sp = std::abs(pktab.code[static_cast<size_t>(i)]) / 100;
        if (sp < 1 || sp > celcon.nsp) continue;
        std::string s = capital(celcon.sym[static_cast<size_t>(sp)].substr(0, 2));
        s.erase(s.find_last_not_of(' ') + 1);
        k.atoms.push_back({s, {pktab.x[static_cast<size_t>(i)], pktab.y[static_cast<size_t>(i)], pktab.z[static_cast<size_t>(i)]}});
    }
    closeStructureFile();
    return k;
}

double distance(const std::array<double, 3>& d, const std::array<double, 6>& cell) {
    const double r = M_PI / 180.0;
    const double ca = std::cos(cell[3] * r), cb = std::cos(cell[4] * r), cg = std::cos(cell[5] * r);
    const double a = cell[0], b = cell[1], c = cell[2];
    // This is the squared length in a cell with any angles, in the unit of the edges. With right
    // angles and an edge of 10, a difference of 0.03 along it gives 0.3. Rounding may push a value
    // near zero below it, hence the max before the root.
    const double q = a * a * d[0] * d[0] + b * b * d[1] * d[1] + c * c * d[2] * d[2] + 2 * a * b * cg * d[0] * d[1] +
                     2 * a * c * cb * d[0] * d[2] + 2 * b * c * ca * d[1] * d[2];
    return std::sqrt(std::max(q, 0.0));
}

// The three counts are nested: an atom with the model's own species also counts as a neighbouring
// one, so exact <= species <= any.
struct Match {
    int any = 0;      // model atoms within the tolerance of a kept atom
    int species = 0;  // of them, with the right or a neighbouring species
    int exact = 0;    // of them, with the model's own species
};

// Best match of the model over the symmetry images of the kept atoms, both
// hands and every origin shift that one pair of atoms suggests.
Match matchModel(const std::vector<Atom>& model, const Kept& k, double tol) {
    const SpaceGroup& g = k.group;
    // Images of every kept atom under every operator, both hands.
    struct Image {
        std::array<double, 3> x;
        int atom;
    };
    std::array<std::vector<Image>, 2> images;
    for (int hand = 0; hand < 2; ++hand)
        for (size_t j = 0; j < k.atoms.size(); ++j)
            for (int op = 0; op < g.nopall; ++op) {
                std::array<double, 3> p = k.atoms[j].x;
                // The other hand is the inversion through the origin, applied before the operators
                // of the group.
                if (hand == 1)
                    for (double& v : p) v = -v;
                std::array<double, 3> y{};
                // Translations are stored in 24ths of a cell edge, so 12 stands for a half. The
                // images are not brought back into one cell, because the comparison below removes
                // whole cells.
                for (int i = 0; i < 3; ++i)
                    y[static_cast<size_t>(i)] = g.rot[op][i][0] * p[0] + g.rot[op][i][1] * p[1] + g.rot[op][i][2] * p[2] +
                                                g.trn24[op][i] / 24.0;
                images[static_cast<size_t>(hand)].push_back({y, static_cast<int>(j)});
            }
    // Peak heights hardly separate elements next to each other in the sorted list. With C, N, O a
    // nitrogen may pass for C or O, but a carbon not for O. An element outside the content matches
    // only itself.
    auto neighbouring = [&](const std::string& a, const std::string& b) {
        if (a == b) return true;
        const auto ia = std::find(k.heavy.begin(), k.heavy.end(), a), ib = std::find(k.heavy.begin(), k.heavy.end(), b);
        return ia != k.heavy.end() && ib != k.heavy.end() && std::abs(ia - ib) <= 1;
    };
    Match best;
    // One matching pair is enough to fix the shift, but a given model atom may have no counterpart
    // among the kept ones. Trying the first four lets the others stand in for it.
    const size_t anchors = std::min<size_t>(model.size(), 4);
    for (int hand = 0; hand < 2; ++hand)
        for (size_t a = 0; a < anchors; ++a)
            for (const Image& anchor : images[static_cast<size_t>(hand)]) {
                std::array<double, 3> t{};
                // This shift puts model atom a exactly on the chosen image, and all other atoms
                // are then tested with the same shift.
                for (int i = 0; i < 3; ++i) t[static_cast<size_t>(i)] = anchor.x[static_cast<size_t>(i)] - model[a].x[static_cast<size_t>(i)];
                Match m;
                for (const Atom& at : model) {
                    bool any = false, sp = false, same = false;
                    for (const Image& im : images[static_cast<size_t>(hand)]) {
                        std::array<double, 3> d{};
                        for (int i = 0; i < 3; ++i) {
                            double v = im.x[static_cast<size_t>(i)] - at.x[static_cast<size_t>(i)] - t[static_cast<size_t>(i)];
                            // Positions a whole number of cells apart are the same, so each
                            // difference is reduced to its nearest value: 0.98 becomes -0.02.
                            d[static_cast<size_t>(i)] = v - std::round(v);
                        }
                        if (distance(d, k.cell) > tol) continue;
                        any = true;
                        if (neighbouring(at.element, k.atoms[static_cast<size_t>(im.atom)].element)) sp = true;
                        if (at.element == k.atoms[static_cast<size_t>(im.atom)].element) same = true;
                    }
                    // The flags add 0 or 1, so a model atom counts once however many images lie
                    // within the tolerance.
                    m.any += any;
                    m.species += sp;
                    m.exact += same;
                }
                // Placements are ranked by species, then by any, then by exact. A complete tie
                // keeps the earlier one.
                if (m.species > best.species || (m.species == best.species && m.any > best.any) ||
                    (m.species == best.species && m.any == best.any && m.exact > best.exact))
                    best = m;
            }
    return best;
}

std::string jobText(const std::string& name, const std::string& cell, const std::string& spac, const std::string& cont,
                    const std::string& refl) {
    return "%structure " + name + "\n%initialize\n%job " + name + "\n%data\ncell " + cell + "\nspac " + spac +
           "\ncont " + cont + "\nfosq\nrefl " + refl + "\n%continue\n";
}

std::string slurpFile(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The R of "Final R value using n atoms is r%", -1 when absent.
double finalR(const std::string& listing) {
    // The last occurrence is taken, since the listing may hold the phrase more than once. The
    // conversion stops at the percent sign, and -1 for a missing line fails the caller's test for
    // a positive R.
    const std::string key = " atoms is ";
    const auto p = listing.rfind(key);
    if (p == std::string::npos) return -1.0;
    return std::atof(listing.c_str() + p + key.size());
}

struct Case {
    const char* name;
    std::string folder;  // empty: the shipped example
    const char* hkl;
    const char* model;
    const char* cell;
    const char* spac;
    const char* cont;
    double found = 0.9;  // share of the model's atoms that the kept atoms must match
    int wrongSpecies = 0;  // most matched atoms whose species differs from the model's
};

// googletest finds this by its name and prints the case's name in messages instead of the bytes of
// the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class SolveTest : public ::testing::TestWithParam<Case> {};

TEST_P(SolveTest, DefaultJobSolvesTheStructure) {
    const Case& c = GetParam();
    if (!c.folder.empty()) {
        ZIX_SKIP_WITHOUT_MEASURED_DATA();
    }
    // The path of the reflections goes into the job in full, so the data are read in place and
    // only the program's output lands in the scratch directory.
    const std::string src = c.folder.empty() ? std::string(ZIX_SOURCE_DIR) + "/examples"
                                             : (testing::measuredDataDir() / c.folder).string();
    if (!fs::exists(src + "/" + c.hkl)) GTEST_SKIP() << "no data at " << src;
    testing::ScratchDir dir("zixsolve_");
    dir.write("s.zix", jobText("s", c.cell, c.spac, c.cont, src + "/" + c.hkl));
    ASSERT_EQ(testing::runProgram(dir.dir(), "s.zix", dir.file("run.txt"), testing::programPath(), 600), 0)
        << slurpFile(dir.file("run.txt"));
    const std::string listing = slurpFile(dir.file("s.out"));
    EXPECT_NE(listing.find("ZIX97 ends ok"), std::string::npos);
    const double r = finalR(listing);
    EXPECT_GT(r, 0.0);
    EXPECT_LT(r, 25.0);
    // below 15 % the final interpretation widens every angle range to 55..180
    const size_t fin = listing.rfind("***   Final interpretation  ***");
    ASSERT_NE(fin, std::string::npos);
    if (r < 15.0) {
        // Each search starts where the previous one ended, so the row checked is the first of the
        // table that follows the last final interpretation, not one from an earlier cycle.
        const size_t types = listing.find("Tentative of peak labelling", fin);
        ASSERT_NE(types, std::string::npos);
        const size_t row = listing.find("\n    1  ", types);
        ASSERT_NE(row, std::string::npos);
        EXPECT_NE(listing.substr(row, listing.find('\n', row + 1) - row).find("55. - 180."), std::string::npos)
            << listing.substr(types, 600);
    }
    const std::string model = src + "/" + c.model;
    // The length test keeps size() - 4 from wrapping around for a very short name.
    const std::vector<Atom> ref = model.size() > 4 && model.substr(model.size() - 4) == ".cif" ? cifAtoms(model)
                                                                                                : shelxAtoms(model);
    ASSERT_FALSE(ref.empty());
    const Kept kept = keptAtoms(dir.file("s.bin"));
    const Match m = matchModel(ref, kept, 0.3);
    // The bound is a share, not a count: for the 18 atoms of the example 0.9 gives 16.2, so at
    // least 17 have to match.
    EXPECT_GE(m.any, c.found * static_cast<double>(ref.size())) << m.any << " of " << ref.size();
    EXPECT_GE(m.species, c.found * static_cast<double>(ref.size())) << m.species << " of " << ref.size();
    // The difference counts matched atoms that carry another element than the model. None are
    // allowed for the example, where the default 0 applies.
    EXPECT_LE(m.any - m.exact, c.wrongSpecies) << m.exact << " of " << m.any << " with the model's species";
}

INSTANTIATE_TEST_SUITE_P(
    Structures, SolveTest,
    ::testing::Values(Case{"example", "", "example.hkl", "example_model.cif", "7.9754 10.7302 14.8455 90 101.547 90",
                           "p 21/c", "c 60 h 60 n 4 o 8"},
                      Case{"sucrose", "sucrose_p21", "sucrose.hkl", "sucrose.res", "7.7160 8.6638 10.8118 90 102.982 90",
                           "p 21", "c 24 h 44 o 22", 0.9, 4},
                      Case{"thpp", "thpp_p21n", "thpp.hkl", "thpp.ins", "6.9196 14.5749 9.7248 90 90.637 90", "p 21/n",
                           "c 40 h 40 f 8 n 16", 0.85, 5},
                      Case{"ru", "ru_p21c", "05srv085.hkl", "05srv085.ins", "14.2642 12.1427 19.6653 90 99.335 90",
                           "p 21/c", "c 152 h 172 n 4 p 8 ru 4 o 4", 0.9, 4}),
    [](const auto& info) { return std::string(info.param.name); });

// The example's intensities shuffled among its reflections.
std::string shuffled(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> head, tail, values;
    std::string line;
    bool end = false;
    while (std::getline(in, line)) {
        if (!end) {
            std::istringstream is(line.substr(0, 12));
            int h = 0, k = 0, l = 0;
            // Three indices of four columns and two values of eight make 28 columns. The first
            // line that is shorter or has indices 0 0 0 ends the reflections, and from there on
            // all lines are copied unchanged.
            if (line.size() >= 28 && (is >> h >> k >> l) && (h != 0 || k != 0 || l != 0)) {
                head.push_back(line.substr(0, 12));
                values.push_back(line.substr(12));
                continue;
            }
            end = true;
        }
        tail.push_back(line);
    }
    // The fixed seed gives the same order on every run with the same library. Whole value fields
    // are exchanged, so an intensity keeps its own sigma while the indices stay in place.
    std::mt19937 gen(7);
    std::shuffle(values.begin(), values.end(), gen);
    std::string out;
    for (size_t i = 0; i < head.size(); ++i) out += head[i] + values[i] + "\n";
    for (const std::string& t : tail) out += t + "\n";
    return out;
}

TEST(SolveTest, ShuffledIntensitiesEndInError) {
    testing::ScratchDir dir("zixshuf_");
    dir.write("shuf.hkl", shuffled(std::string(ZIX_SOURCE_DIR) + "/examples/example.hkl"));
    dir.write("s.zix", jobText("s", "7.9754 10.7302 14.8455 90 101.547 90", "p 21/c", "c 60 h 60 n 4 o 8", "shuf.hkl"));
    const int rc = testing::runProgram(dir.dir(), "s.zix", dir.file("run.txt"), testing::programPath(), 600);
    EXPECT_NE(rc, 0);
    // A run stopped at the time limit also returns a value other than 0, so it has to be told
    // apart from a proper end in error.
    EXPECT_NE(rc, 124) << "the re-runs did not end";
    const std::string listing = slurpFile(dir.file("s.out"));
    EXPECT_NE(listing.find("ZIX97 ends in error"), std::string::npos);
    EXPECT_NE(listing.find("No solution found"), std::string::npos);
}

// The listing with its clock times and dates blanked.
std::string withoutTimes(const std::string& text) {
    // Fields padded with blanks are covered too: " 9: 5:07" as a whole becomes "#". Without this,
    // two runs would differ merely because they started at different times.
    static const std::regex clock("[0-9 ]?[0-9]: ?[0-9]?[0-9](: ?[0-9]?[0-9])?|[0-9][0-9]/[0-9][0-9]/[0-9]{4}");
    return std::regex_replace(text, clock, "#");
}

TEST(SolveTest, SameResultsForAnyThreadCount) {
    std::vector<std::string> listings, lists;
    for (const char* threads : {"1", "2", "8"}) {
        testing::ScratchDir dir("zixthr_");
        fs::copy_file(std::string(ZIX_SOURCE_DIR) + "/examples/example.hkl", dir.file("example.hkl"));
        dir.write("s.zix", jobText("s", "7.9754 10.7302 14.8455 90 101.547 90", "p 21/c", "c 60 h 60 n 4 o 8",
                                   "example.hkl"));
        ::setenv("ZIX97_THREADS", threads, 1);
        const int rc = testing::runProgram(dir.dir(), "s.zix", dir.file("run.txt"), testing::programPath(), 600);
        ::unsetenv("ZIX97_THREADS");
        // The variable is removed before this check, so a failing run does not leave it set for
        // later tests.
        ASSERT_EQ(rc, 0);
        listings.push_back(withoutTimes(slurpFile(dir.file("s.out"))));
        const Kept k = keptAtoms(dir.file("s.bin"));
        std::ostringstream os;
        // Nine significant digits are enough to tell any two different single-precision values
        // apart.
        os.precision(9);
        for (const Atom& a : k.atoms) os << a.element << ' ' << a.x[0] << ' ' << a.x[1] << ' ' << a.x[2] << '\n';
        lists.push_back(os.str());
    }
    EXPECT_EQ(listings[0], listings[1]);
    EXPECT_EQ(listings[0], listings[2]);
    EXPECT_EQ(lists[0], lists[1]);
    EXPECT_EQ(lists[0], lists[2]);
    // Three empty lists would be equal as well, so the comparison counts only if atoms were kept.
    EXPECT_FALSE(lists[0].empty());
}

}  // namespace
}  // namespace zix
