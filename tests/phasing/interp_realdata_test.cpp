// The published models of the measured data sets as peak lists: their atoms
// in shuffled order, each at a random symmetry image, come out as one
// fragment per molecule.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/phasing/interp_fixture.h"

namespace zix::testing {
namespace {

namespace fs = std::filesystem;

struct Model {
    std::array<double, 6> cell{};
    std::vector<std::string> sfac;
    std::vector<double> unit;
    struct Atom {
        std::string name;
        int sfac = 0;
        Vec3 x{};
    };
    std::vector<Atom> atoms;
};

bool isNumber(const std::string& s) {
    char* end = nullptr;
    std::strtod(s.c_str(), &end);
    return end != s.c_str() && *end == '\0';
}

// Cell, scattering types and the atoms of a result file (hydrogen atoms and
// the peaks after END left out).
Model readModel(const fs::path& file) {
    Model m;
    std::ifstream in(file);
    std::string line;
    static const std::set<std::string> keywords{"TITL", "CELL", "ZERR", "LATT", "SYMM", "SFAC", "UNIT", "L.S.", "PLAN",
                                                "MORE", "FMAP", "REM",  "WGHT", "FVAR", "EQIV", "TEMP", "SIZE", "SPEC",
                                                "OMIT", "HTAB", "CONF", "BOND", "ACTA", "LIST", "EXYZ", "EADP", "AFIX",
                                                "PART", "MOLE", "DFIX", "SADI", "DELU", "SIMU", "ISOR", "RIGU", "CONN"};
    while (std::getline(in, line)) {
        std::istringstream ss(line);
        std::vector<std::string> t;
        for (std::string w; ss >> w;) t.push_back(w);
        if (t.empty()) continue;
        std::string key = t[0];
        std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::toupper(c); });
        if (key == "END" || key == "HKLF") break;
        if (key == "CELL" && t.size() >= 8)
            for (size_t k = 0; k < 6; ++k) m.cell[k] = std::stod(t[k + 2]);
        if (key == "SFAC")
            for (size_t k = 1; k < t.size(); ++k) m.sfac.push_back(t[k]);
        if (key == "UNIT")
            for (size_t k = 1; k < t.size(); ++k) m.unit.push_back(std::stod(t[k]));
        if (keywords.count(key.substr(0, 4)) != 0 || t.size() < 5) continue;
        if (!isNumber(t[1]) || !isNumber(t[2]) || !isNumber(t[3]) || !isNumber(t[4])) continue;
        Model::Atom a;
        a.name = t[0];
        a.sfac = std::stoi(t[1]);
        for (size_t k = 0; k < 3; ++k) {
            double v = std::stod(t[k + 2]);
            if (std::fabs(v) > 5.0) v -= 10.0 * (v > 0 ? 1 : -1);  // a fixed coordinate
            a.x[k] = v;
        }
        if (a.sfac < 1 || a.sfac > static_cast<int>(m.sfac.size())) continue;
        std::string el = m.sfac[static_cast<size_t>(a.sfac) - 1];
        if (el == "H" || el == "h") continue;
        m.atoms.push_back(a);
    }
    return m;
}

struct Case {
    const char* name;
    const char* file;
    const char* group;
    int molecules;
    int outsideAngles;  // atoms whose angles the interpretation rejects
};

class PublishedModels : public ::testing::TestWithParam<Case> {};

TEST_P(PublishedModels, OneFragmentPerMolecule) {
    const Case& c = GetParam();
    const fs::path path = fs::path(ZIX_TESTDATA_DIR) / c.file;
    if (!fs::exists(path)) GTEST_SKIP() << "no measured data at " << path;
    const Model m = readModel(path);
    ASSERT_FALSE(m.atoms.empty());
    InterpInput in;
    in.mode = 4;
    in.print = 0;
    in.cell = m.cell;
    in.group = groupOf(c.group);
    in.captureListing = true;
    // The cell content by increasing atomic number.
    std::vector<size_t> order(m.sfac.size());
    for (size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::vector<InterpSpecies> sp;
    for (size_t k = 0; k < m.sfac.size(); ++k) {
        std::string s = m.sfac[k];
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char ch) { return std::tolower(ch); });
        sp.push_back(species(s, k < m.unit.size() ? m.unit[k] : 0.0));
    }
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return sp[a].atnum < sp[b].atnum; });
    std::vector<int> cellIndex(m.sfac.size());
    for (size_t k = 0; k < order.size(); ++k) {
        in.species.push_back(sp[order[k]]);
        cellIndex[order[k]] = static_cast<int>(k) + 1;
    }
    // The atoms shuffled, each at a random image.
    const phasing::NeighbourFrame frame = phasing::neighbourFrame(in.cell, in.group);
    std::uint32_t seed = 20261217u;
    auto next = [&seed](int n) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(n));
    };
    std::vector<size_t> atoms(m.atoms.size());
    for (size_t k = 0; k < atoms.size(); ++k) atoms[k] = k;
    for (size_t k = atoms.size(); k > 1; --k) std::swap(atoms[k - 1], atoms[static_cast<size_t>(next(static_cast<int>(k)))]);
    for (size_t k : atoms) {
        const Model::Atom& a = m.atoms[k];
        const int op = next(static_cast<int>(frame.ops.size()));
        const double sign = frame.passes == 2 && next(2) == 1 ? -1.0 : 1.0;
        const auto& o = frame.ops[static_cast<size_t>(op)];
        const Vec3 r = crystal::rowmv3(o.r, a.x);
        InterpPeak p;
        for (size_t q = 0; q < 3; ++q) p.x[q] = sign * (r[q] + o.t[q]) + (next(3) - 1);
        p.occ = 1.0;
        p.code = 100 * cellIndex[static_cast<size_t>(a.sfac) - 1];
        p.height = in.species[static_cast<size_t>(cellIndex[static_cast<size_t>(a.sfac) - 1]) - 1].atnum;
        in.peaks.push_back(p);
    }
    const InterpResult r = phasing::interpret(in);
    ASSERT_EQ(r.status, 0) << r.message;
    EXPECT_EQ(r.fragments, c.molecules) << joined(r);
    int accepted = 0;
    for (int code : r.codes) accepted += code > 0;
    // Linear groups, a ring bound side-on to the metal and a disordered site
    // fall outside the angle ranges; every other atom is accepted.
    EXPECT_EQ(accepted, static_cast<int>(m.atoms.size()) - c.outsideAngles);
}

INSTANTIATE_TEST_SUITE_P(Measured, PublishedModels,
                         ::testing::Values(Case{"sucrose", "sucrose_p21/sucrose.res", "p 21", 1, 0},
                                           Case{"thpp", "thpp_p21n/thpp.ins", "p 21/n", 1, 3},
                                           Case{"ru", "ru_p21c/05srv085.ins", "p 21/c", 2, 7}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zix::testing
