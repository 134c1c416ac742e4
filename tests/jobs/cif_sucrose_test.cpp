// The CIF of a refined structure: the published sucrose model, moved and
// refined as the least-squares test refines it, written by "update" "cif"
// (with the structure-factor table of "pub6"). The file parses, names only
// core data names, and its cell, space group, atom sites with their e.s.d.s,
// U(ij), bonds and angles are the refined values of the structure file;
// they also match tests/jobs/data/sucrose_cif_ref.txt, which
// tools/cif_sucrose_ref.py made from such a CIF with gemmi and cctbx
// (with cctbx's R1 from the CIF's model against the written Fo). Skipped
// without the measured data sets. With ZIX_KEEP_SUCROSE_CIF set to a folder
// the CIF and the structure-factor table are copied there for the
// generator.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "lists/crystal_lists.h"
#include "lists/layout/atoms.h"
#include "lists/layout/cell.h"
#include "lists/layout/reflections.h"
#include "lists/liststore.h"
#include "lists/strfile.h"
#include "tests/common/jobrun.h"
#include "tests/common/measured.h"
#include "tests/common/scratch.h"
#include "tests/jobs/lsq_model.h"
#include "tests/refine/cif_tokens.h"
#include "tests/refine/shelx_model.h"

using zix::lists::FetchedList;
using zix::lists::fetchList;
using zix::lists::closeStructureFile;

namespace zix {
namespace {

namespace fs = std::filesystem;
namespace l5 = lists::l5;
using refine::testing::CifBlock;

// A CIF number with its e.s.d.: 0.36906(4) gives 0.36906 and 0.00004; the
// unit of its last digit comes back in unit.
struct Num {
    double v = 0.0, esd = 0.0, unit = 1.0;
};

Num number(const std::string& text) {
    Num n;
    const std::size_t p = text.find('(');
    const std::string v = text.substr(0, p);
    n.v = std::stod(v);
    const std::size_t dot = v.find('.');
    n.unit = dot == std::string::npos ? 1.0 : std::pow(10.0, -static_cast<double>(v.size() - dot - 1));
    if (p != std::string::npos) {
        const std::size_t q = text.find(')');
        EXPECT_EQ(q, text.size() - 1) << "e.s.d. not closed: " << text;
        n.esd = std::stod(text.substr(p + 1, q - p - 1)) * n.unit;
    }
    return n;
}

// The reference file: lines of a keyword and fields.
std::map<std::string, std::vector<std::vector<std::string>>> reference() {
    std::ifstream in(std::string(ZIX_SOURCE_DIR) + "/tests/jobs/data/sucrose_cif_ref.txt");
    std::map<std::string, std::vector<std::vector<std::string>>> out;
    for (std::string l; std::getline(in, l);) {
        if (l.empty() || l[0] == '#') continue;
        std::istringstream is(l);
        std::string key;
        is >> key;
        std::vector<std::string> f;
        for (std::string w; is >> w;) f.push_back(w);
        out[key].push_back(f);
    }
    return out;
}

// Column of a data name in its loop.
std::size_t column(const CifBlock::Loop& l, const std::string& name) {
    for (std::size_t k = 0; k < l.names.size(); ++k)
        if (l.names[k] == name) return k;
    ADD_FAILURE() << name << " not in the loop";
    return 0;
}

std::string lowerLabel(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Expects a written value within one unit of its last digit of the value
// it stands for (written rounded).
void expectWritten(const std::string& text, double value, const std::string& what) {
    const Num n = number(text);
    EXPECT_LE(std::abs(n.v - value), 0.51 * n.unit + 1e-9) << what << ": " << text << " for " << value;
}

// The refined atoms of list 5 (labels lower case, trailing blanks off).
struct RefinedAtom {
    std::array<double, 9> p{}, esd{};  // x y z, then B or b11 b12 b13 b22 b23 b33
    bool aniso = false;
};

// The refined model of the structure file: the cell, the atoms of list 5
// and R(F) of all reflections and of Fo > 3 sigma(Fo) from list 6.
struct Refined {
    std::array<double, 6> cell{};
    std::map<std::string, RefinedAtom> atoms;
    double r1All = 0.0, r1Obs = 0.0;
};

Refined refinedModel(const std::string& bin) {
    Refined out;
    testing::openStructure(bin);
    const FetchedList l1 = fetchList(1);
    for (int k = 0; k < 3; ++k) {
        out.cell[static_cast<std::size_t>(k)] = l1.view().get(lists::l1::kCell[k]);
        out.cell[static_cast<std::size_t>(k + 3)] = l1.view().get(lists::l1::kAngles[k]) * 180.0 / std::acos(-1.0);
    }
    const FetchedList l6 = fetchList(6);
    out.r1All = 0.01 * l6.view().get(lists::l6::kRByLevel[0]);
    out.r1Obs = 0.01 * l6.view().get(lists::l6::kRByLevel[3]);
    const FetchedList l5list = fetchList(5);
    const lists::WordView v = l5list.view();
    const int n = static_cast<int>(v.get(l5::kAtomCount));
    for (int k = 1; k <= n; ++k) {
        const lists::WordView a = v.at(l5::atomWord(k));
        std::string label;
        for (int w = 0; w < l5::atom::kLabel.count; ++w) label += a.get(l5::atom::kLabel[w]).substr(0, 2);
        label.erase(label.find_last_not_of(' ') + 1);
        RefinedAtom r;
        for (int j = 0; j < 9; ++j) {
            r.p[static_cast<std::size_t>(j)] = a.get(l5::atom::kParams[j]);
            r.esd[static_cast<std::size_t>(j)] = a.get(l5::atom::kParamEsd[j]);
        }
        r.aniso = r.p[8] > 0.0;
        out.atoms[lowerLabel(label)] = r;
    }
    closeStructureFile();
    return out;
}

// Distance (A) and angle (degrees) of fractional positions in the cell.
struct Metric {
    double g[3][3];
    explicit Metric(const std::array<double, 6>& c) {
        const double r = std::acos(-1.0) / 180.0;
        const double ca = std::cos(c[3] * r), cb = std::cos(c[4] * r), cg = std::cos(c[5] * r);
        const double m[3][3] = {{c[0] * c[0], c[0] * c[1] * cg, c[0] * c[2] * cb},
                                {c[0] * c[1] * cg, c[1] * c[1], c[1] * c[2] * ca},
                                {c[0] * c[2] * cb, c[1] * c[2] * ca, c[2] * c[2]}};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) g[i][j] = m[i][j];
    }
    double dot(const double u[3], const double v[3]) const {
        double s = 0;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) s += u[i] * g[i][j] * v[j];
        return s;
    }
    double distance(const RefinedAtom& a, const RefinedAtom& b) const {
        const double d[3] = {b.p[0] - a.p[0], b.p[1] - a.p[1], b.p[2] - a.p[2]};
        return std::sqrt(dot(d, d));
    }
    double angle(const RefinedAtom& a, const RefinedAtom& centre, const RefinedAtom& b) const {
        const double u[3] = {a.p[0] - centre.p[0], a.p[1] - centre.p[1], a.p[2] - centre.p[2]};
        const double v[3] = {b.p[0] - centre.p[0], b.p[1] - centre.p[1], b.p[2] - centre.p[2]};
        return std::acos(dot(u, v) / std::sqrt(dot(u, u) * dot(v, v))) * 180.0 / std::acos(-1.0);
    }
};

TEST(CifOfRefinedSucrose, ParsesAndHoldsTheRefinedModel) {
    ZIX_SKIP_WITHOUT_MEASURED_DATA();
    const testing::RefinementSet& set = testing::kSucroseSet;
    testing::ShelxModel model;
    ASSERT_TRUE(testing::readShelxModel((testing::measuredDataDir() / set.folder / set.model).string(), model));
    testing::ScratchDir dir("zixcifsuc_");
    ASSERT_EQ(testing::refineMovedModel(dir, set, model, true), 0);
    dir.write("c.zix", "%structure s\n%job cif\n%update\ncif\n%update\npub6\n%end\n");
    ASSERT_EQ(testing::runProgram(dir.dir(), "c.zix", dir.file("c.txt"), testing::programPath(), 600), 0)
        << testing::slurp(dir.file("c.out"));
    const Refined refined = refinedModel(dir.file("s.bin"));
    if (const char* keep = std::getenv("ZIX_KEEP_SUCROSE_CIF")) {
        for (const char* f : {"s.cif", "s.hcf"})
            fs::copy_file(dir.file(f), fs::path(keep) / f, fs::copy_options::overwrite_existing);
        std::ofstream(fs::path(keep) / "r1.txt") << refined.r1Obs << ' ' << refined.r1All << '\n';
    }

    std::string error;
    const CifBlock cif = refine::testing::readCifBlock(testing::lines(testing::slurp(dir.file("s.cif"))), error);
    ASSERT_EQ(error, "");
    EXPECT_EQ(cif.name, "zix97");  // the template's block

    // Every data name is a core one.
    std::set<std::string> core;
    {
        std::ifstream in(std::string(ZIX_SOURCE_DIR) + "/tools/cif_core_names.txt");
        for (std::string l; std::getline(in, l);)
            if (!l.empty() && l[0] == '_') core.insert(l);
    }
    for (const auto& [name, value] : cif.items) EXPECT_TRUE(core.count(name)) << name;
    for (const CifBlock::Loop& l : cif.loops)
        for (const std::string& name : l.names) EXPECT_TRUE(core.count(name)) << name;

    const std::array<double, 6>& cell = refined.cell;
    const std::map<std::string, RefinedAtom>& atoms = refined.atoms;
    const auto ref = reference();
    ASSERT_FALSE(ref.empty()) << "tests/jobs/data/sucrose_cif_ref.txt";

    // Cell and space group.
    const char* cellNames[6] = {"_cell_length_a", "_cell_length_b", "_cell_length_c",
                                "_cell_angle_alpha", "_cell_angle_beta", "_cell_angle_gamma"};
    ASSERT_EQ(ref.at("cell").at(0).size(), 6u);
    for (std::size_t k = 0; k < 6; ++k) {
        ASSERT_TRUE(cif.items.count(cellNames[k])) << cellNames[k];
        expectWritten(cif.items.at(cellNames[k]), cell[k], cellNames[k]);
        EXPECT_EQ(number(cif.items.at(cellNames[k])).v, std::stod(ref.at("cell")[0][k])) << cellNames[k];
    }
    ASSERT_TRUE(cif.items.count("_symmetry_space_group_name_H-M"));
    EXPECT_EQ(cif.items.at("_symmetry_space_group_name_H-M"), "p 21");
    EXPECT_EQ(cif.items.at("_symmetry_Int_Tables_number"), ref.at("spacegroup").at(0).at(0));
    const CifBlock::Loop* ops = cif.loopOf("_symmetry_equiv_pos_as_xyz");
    ASSERT_NE(ops, nullptr);
    std::vector<std::string> opTexts;
    for (const auto& row : ops->rows) opTexts.push_back(row.at(0));
    EXPECT_EQ(opTexts, (std::vector<std::string>{"+x,+y,+z", "-x,1/2+y,-z"}));

    // Atom sites: the refined coordinates with their e.s.d.s and U(eq) or
    // U(iso); the same figures as the reference.
    const CifBlock::Loop* sites = cif.loopOf("_atom_site_label");
    ASSERT_NE(sites, nullptr);
    ASSERT_EQ(sites->rows.size(), atoms.size());
    const std::size_t cx = column(*sites, "_atom_site_fract_x"), cu = column(*sites, "_atom_site_U_iso_or_equiv");
    std::map<std::string, std::vector<std::string>> refSites;
    for (const auto& f : ref.at("site")) refSites[f.at(0)] = f;
    ASSERT_EQ(refSites.size(), atoms.size());
    const double pi2 = std::acos(-1.0) * std::acos(-1.0);
    for (const auto& row : sites->rows) {
        const std::string label = lowerLabel(row.at(0));
        SCOPED_TRACE(label);
        ASSERT_TRUE(atoms.count(label));
        ASSERT_TRUE(refSites.count(row.at(0)));
        const RefinedAtom& a = atoms.at(label);
        const std::vector<std::string>& r = refSites.at(row.at(0));
        for (std::size_t j = 0; j < 3; ++j) {
            const Num n = number(row.at(cx + j));
            expectWritten(row.at(cx + j), a.p[j], "coordinate");
            if (a.esd[j] > 0) {
                EXPECT_LE(std::abs(n.esd - a.esd[j]), 0.51 * n.unit + 1e-4 * a.esd[j]) << row.at(cx + j);
            }
            EXPECT_NEAR(n.v, std::stod(r.at(1 + j)), 1.01 * n.unit) << "reference";
            EXPECT_NEAR(n.esd, std::stod(r.at(4 + j)), 1.01 * n.unit) << "reference e.s.d.";
        }
        if (!a.aniso) expectWritten(row.at(cu), a.p[3] / (8 * pi2), "U(iso)");
        EXPECT_NEAR(number(row.at(cu)).v, std::stod(r.at(7)), 1.01 * number(row.at(cu)).unit) << "reference U";
    }

    // U(ij) of the anisotropic atoms from the refined b(ij).
    const double deg = std::acos(-1.0) / 180.0;
    const double ca = std::cos(cell[3] * deg), cb = std::cos(cell[4] * deg), cg = std::cos(cell[5] * deg);
    const double v = cell[0] * cell[1] * cell[2] * std::sqrt(1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg);
    const std::array<double, 3> recip = {cell[1] * cell[2] * std::sin(cell[3] * deg) / v,
                                         cell[0] * cell[2] * std::sin(cell[4] * deg) / v,
                                         cell[0] * cell[1] * std::sin(cell[5] * deg) / v};
    const CifBlock::Loop* aniso = cif.loopOf("_atom_site_aniso_label");
    ASSERT_NE(aniso, nullptr);
    std::map<std::string, std::vector<std::string>> refAniso;
    for (const auto& f : ref.at("aniso")) refAniso[f.at(0)] = f;
    int anisoAtoms = 0;
    for (const auto& [label, a] : atoms) anisoAtoms += a.aniso ? 1 : 0;
    ASSERT_EQ(aniso->rows.size(), static_cast<std::size_t>(anisoAtoms));
    ASSERT_EQ(refAniso.size(), aniso->rows.size());
    // Columns U11 U12 U13 U22 U23 U33 of b11 b12 b13 b22 b23 b33.
    const std::array<std::array<int, 2>, 6> ij = {{{0, 0}, {0, 1}, {0, 2}, {1, 1}, {1, 2}, {2, 2}}};
    for (const auto& row : aniso->rows) {
        const std::string label = lowerLabel(row.at(0));
        SCOPED_TRACE(label);
        ASSERT_TRUE(atoms.count(label));
        ASSERT_TRUE(refAniso.count(row.at(0)));
        const RefinedAtom& a = atoms.at(label);
        for (std::size_t k = 0; k < 6; ++k) {
            const auto [i, j] = ij[k];
            const double c = (i == j ? 2.0 : 4.0) * pi2 * recip[static_cast<std::size_t>(i)] * recip[static_cast<std::size_t>(j)];
            const Num n = number(row.at(1 + k));
            expectWritten(row.at(1 + k), a.p[3 + k] / c, "U(ij)");
            EXPECT_LE(std::abs(n.esd - a.esd[3 + k] / c), 0.51 * n.unit + 1e-4 * a.esd[3 + k] / c) << row.at(1 + k);
            EXPECT_NEAR(n.v, std::stod(refAniso.at(row.at(0)).at(1 + k)), 1.01 * n.unit) << "reference";
        }
    }

    // Bonds and angles: the geometry of the refined sites (the atoms of the
    // bond table, each at its own site), and the reference's figures.
    const Metric metric(cell);
    struct GeomCase {
        const char* loopName;
        const char* key;
        std::size_t labels;
        const char* valueName;
    };
    for (const GeomCase& g : {GeomCase{"_geom_bond_atom_site_label_1", "bond", 2, "_geom_bond_distance"},
                              GeomCase{"_geom_angle_atom_site_label_1", "angle", 3, "_geom_angle"}}) {
        SCOPED_TRACE(g.key);
        const CifBlock::Loop* loop = cif.loopOf(g.loopName);
        ASSERT_NE(loop, nullptr);
        const auto& refRows = ref.at(g.key);
        ASSERT_EQ(loop->rows.size(), refRows.size());
        ASSERT_GT(refRows.size(), 40u);
        const std::size_t cv = column(*loop, g.valueName);
        for (std::size_t k = 0; k < refRows.size(); ++k) {
            const auto& row = loop->rows[k];
            std::vector<const RefinedAtom*> at;
            for (std::size_t j = 0; j < g.labels; ++j) {
                EXPECT_EQ(row.at(j), refRows[k].at(j));
                ASSERT_TRUE(atoms.count(lowerLabel(row.at(j)))) << row.at(j);
                at.push_back(&atoms.at(lowerLabel(row.at(j))));
            }
            const double value = g.labels == 2 ? metric.distance(*at[0], *at[1]) : metric.angle(*at[0], *at[1], *at[2]);
            expectWritten(row.at(cv), value, std::string(g.key) + " " + row.at(0) + " " + row.at(1));
            const Num n = number(row.at(cv));
            EXPECT_NEAR(n.v, std::stod(refRows[k].at(g.labels)), 1.01 * n.unit) << "reference";
            EXPECT_NEAR(n.esd, std::stod(refRows[k].at(g.labels + 1)), 1.01 * n.unit) << "reference e.s.d.";
        }
    }

    // The residual that cctbx's structure factors of the CIF's model gave
    // against the written Fo, and the program's (Fo > 3 sigma(Fo)).
    ASSERT_TRUE(ref.count("r1"));
    const double cctbxR1 = std::stod(ref.at("r1").at(0).at(1));
    EXPECT_NEAR(refined.r1Obs, cctbxR1, 0.001);
    EXPECT_NEAR(std::stod(cif.items.at("_refine_ls_R_factor_obs")), refined.r1Obs, 0.0005);
}

}  // namespace
}  // namespace zix
