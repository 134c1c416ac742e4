// The CIF writer, the publication tables and the structure-factor table.
// The CIF of a small P63 model from the shipped template is
// tests/refine/data/cif_p63.cif; tools/cif_check.py parsed that file with
// gemmi and cctbx and found every data name in tools/cif_core_names.txt.
// Here a reader of our own checks every written CIF the same way: each data
// name once, loops whole, names from the core dictionary.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "refine/cif_writer.h"
#include "refine/pubtab.h"
#include "refine/report_files.h"
#include "refine/reports.h"
#include "tests/refine/cif_tokens.h"
#include "tests/refine/report_fixture.h"

namespace zix::refine {
namespace {

using testing::cifTokens;
using testing::CifToken;
using testing::op;
using testing::readLines;

std::string source(const std::string& rel) { return std::string(ZIX_SOURCE_DIR) + "/" + rel; }


// Checks the structure of one data block; returns its data names.
std::vector<std::string> checkCif(const std::vector<std::string>& lines) {
    std::string error;
    const std::vector<CifToken> t = cifTokens(lines, error);
    EXPECT_EQ(error, "");
    std::vector<std::string> names;
    std::size_t i = 0;
    int blocks = 0;
    auto isName = [&](std::size_t k) { return k < t.size() && !t[k].quoted && t[k].text.rfind('_', 0) == 0; };
    auto isValue = [&](std::size_t k) {
        return k < t.size() && (t[k].quoted || (t[k].text.rfind('_', 0) != 0 && t[k].text != "loop_" &&
                                                 t[k].text.rfind("data_", 0) != 0));
    };
    while (i < t.size()) {
        if (!t[i].quoted && t[i].text.rfind("data_", 0) == 0) {
            ++blocks;
            ++i;
        } else if (!t[i].quoted && t[i].text == "loop_") {
            std::size_t names0 = names.size();
            ++i;
            while (isName(i)) names.push_back(t[i++].text);
            const std::size_t width = names.size() - names0;
            std::size_t values = 0;
            while (isValue(i)) {
                ++values;
                ++i;
            }
            EXPECT_GT(width, 0u);
            EXPECT_EQ(width ? values % width : 1u, 0u) << "loop of " << names[names0];
        } else if (isName(i)) {
            names.push_back(t[i].text);
            EXPECT_TRUE(isValue(i + 1)) << t[i].text << " has no value";
            i += 2;
        } else {
            ADD_FAILURE() << "value without a data name: " << t[i].text;
            ++i;
        }
    }
    EXPECT_EQ(blocks, 1);
    std::set<std::string> once;
    for (const std::string& n : names) EXPECT_TRUE(once.insert(n).second) << n << " twice";
    return names;
}


CifInput p63() {
    CifInput in;
    in.cell = {10.0, 10.0, 6.0, 90.0, 90.0, 120.0};
    in.volume = 519.615;
    in.radiation = 2;
    in.wavelength = 1.54184;
    in.family = 5;
    in.symbol = "p 63            ";
    in.hm = "p 63";
    in.hall = "P 6c";
    in.itNumber = 173;
    in.ops = {op({1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}), op({0, -1, 0, 1, -1, 0, 0, 0, 1}, {0, 0, 0}),
              op({-1, 1, 0, -1, 0, 0, 0, 0, 1}, {0, 0, 0}), op({-1, 0, 0, 0, -1, 0, 0, 0, 1}, {0, 0, 0.5}),
              op({0, 1, 0, -1, 1, 0, 0, 0, 1}, {0, 0, 0.5}), op({1, -1, 0, 1, 0, 0, 0, 0, 1}, {0, 0, 0.5})};
    in.species = {{"c", 0.0181, 0.0091, 12, 6, 12.011, 4.219, "Carbon"}, {"o", 0.0492, 0.0322, 6, 8, 15.999, 11.03, "Oxygen"}};
    in.hmax = {11, 11, 7};
    in.hmin = {-11, 0, 0};
    in.cutoff = 3.0;
    in.reflections = 420;
    in.leftOut = 20;
    in.r = {5.12, 4.31, 6.2, 5.9};
    in.gof = {1.21, 1.18};
    in.shift = {0.012, 0.003};
    in.firstCard = 2;
    in.ride = true;
    in.scheme = 2;
    in.parameters = 33;
    in.atomSites = {" ", "loop_", "_atom_site_label  ", "_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z",
                    "_atom_site_occupancy", "_atom_site_U_iso_or_equiv", "_atom_site_thermal_displace_type", "",
                    " C(1)      0.1234(5)   0.2345(5)   0.2500      1.000   0.031(2)   uiso"};
    return in;
}

std::vector<std::string> shippedTemplate() { return readLines(source("data/Korvane.cif")); }

TEST(CifWriter, ShippedTemplateGivesTheCommittedCif) {
    const std::vector<std::string> cif = cifLines(p63(), shippedTemplate());
    EXPECT_EQ(cif, readLines(source("tests/refine/data/cif_p63.cif")));
}

TEST(CifWriter, EveryNameOnceFromTheCoreDictionary) {
    std::set<std::string> core;
    for (const std::string& l : readLines(source("tools/cif_core_names.txt")))
        if (!l.empty() && l[0] == '_') core.insert(l);
    ASSERT_GT(core.size(), 50u);
    CifInput plain = p63();
    plain.radiation = 3;  // neutrons: no measurement radiation, unknown type
    plain.r = {};
    plain.itNumber = 0;
    plain.cutoff = 0.0;
    plain.ride = false;
    for (const CifInput& in : {p63(), plain}) {
        for (const std::string& n : checkCif(cifLines(in, shippedTemplate())))
            EXPECT_TRUE(core.count(n)) << n << " is not a core data name";
    }
}

std::string valueOf(const std::vector<std::string>& cif, const std::string& name) {
    for (const std::string& l : cif)
        if (l.rfind(name + " ", 0) == 0) {
            std::string v = l.substr(name.size());
            v.erase(0, v.find_first_not_of(' '));
            return v;
        }
    return "<absent>";
}

TEST(CifWriter, GroupsOfTheTemplate) {
    // A template of the line of hashes alone gives an empty file.
    EXPECT_TRUE(cifLines(p63(), {"######", "_cell_length_a"}).empty());
    // A head is replaced by its group; another name of the group is copied.
    const std::vector<std::string> t =
        cifLines(p63(), {"data_t", std::string("_cell_length_a").append(18, ' ') + "7.0", "_cell_length_b  ?", "######"});
    ASSERT_EQ(t.size(), 1u + 10u + 1u);
    EXPECT_EQ(t[1], "_cell_length_a                           10.000");
    EXPECT_EQ(t[11], "_cell_length_b  ?");

    const std::vector<std::string> tmpl = {"data_t", "_cell_length_a", "_symmetry_cell_setting", "_diffrn_radiation_wavelength",
                                           "_reflns_number_total", "_refine_ls_matrix_type", "######"};
    struct Case {
        const char* what;
        void (*edit)(CifInput&);
        const char* name;
        const char* value;
    };
    const std::vector<Case> cases = {
        {"Cu", [](CifInput&) {}, "_cell_measurement_radiation", "'CuK\\a'"},
        {"neutrons", [](CifInput& c) { c.radiation = 3; }, "_cell_measurement_radiation", "<absent>"},
        {"neutron type", [](CifInput& c) { c.radiation = 3; }, "_diffrn_radiation_type", "?"},
        {"neutron source", [](CifInput& c) { c.radiation = 3; }, "_diffrn_radiation_source", "?"},
        {"cut-off 3", [](CifInput&) {}, "_reflns_observed_criterion", "' F >3.0 sigma(F) '"},
        {"cut-off 2.5", [](CifInput& c) { c.cutoff = 2.5; }, "_reflns_observed_criterion", "' F >2.5 sigma(F) '"},
        {"no cut-off", [](CifInput& c) { c.cutoff = 0; }, "_reflns_observed_criterion", "'none'"},
        {"observed", [](CifInput&) {}, "_reflns_number_observed", "400"},
        {"riding H", [](CifInput&) {}, "_refine_ls_hydrogen_treatment", "'H atoms rigid to parent C atom'"},
        {"no riding", [](CifInput& c) { c.ride = false; }, "_refine_ls_hydrogen_treatment", "?"},
        {"R", [](CifInput&) {}, "_refine_ls_R_factor_all", "0.051"},
        {"never refined", [](CifInput& c) { c.r = {}; }, "_refine_ls_R_factor_all", "?"},
        {"no shift", [](CifInput& c) { c.shift = {}; }, "_refine_ls_shift/esd_max", "?"},
        {"matrix", [](CifInput&) {}, "_refine_ls_matrix_type", "Full"},
        {"scheme", [](CifInput&) {}, "_refine_ls_weighting_scheme", "'W=1/(P(1)+P(2)*Fo+P(3)*Fo^2)'"},
        {"family", [](CifInput&) {}, "_symmetry_cell_setting", "hexagonal"},
        {"trigonal", [](CifInput& c) { c.symbol = "p 3             "; }, "_symmetry_cell_setting", "trigonal"},
        {"number", [](CifInput&) {}, "_symmetry_Int_Tables_number", "173"},
        {"not in the file", [](CifInput& c) { c.itNumber = 0; }, "_symmetry_Int_Tables_number", "?"},
        {"Z", [](CifInput&) {}, "_cell_formula_units_Z", "6"},
    };
    for (const Case& c : cases) {
        CifInput in = p63();
        c.edit(in);
        EXPECT_EQ(valueOf(cifLines(in, tmpl), c.name), c.value) << c.what;
    }
}

TEST(CifWriter, OperatorTexts) {
    const std::vector<std::pair<ExportOperator, const char*>> cases = {
        {op({1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}), "'+x,+y,+z'"},
        {op({-1, 0, 0, 0, 1, 0, 0, 0, -1}, {0, 0.5, 0}), "'-x,1/2+y,-z'"},
        {op({1, -1, 0, 1, 0, 0, 0, 0, 1}, {0, 0, 5.0 / 6.0}), "'+x-y,+x,5/6+z'"},
        // Translations the table of twenty-fourths has no text for.
        {op({1, 0, 0, 0, 1, 0, 0, 0, 1}, {1.0 / 12.0, 0.2, 0.0}), "'1/12+x,1/5+y,+z'"},
        {op({1, 0, 0, 0, 1, 0, 0, 0, 1}, {5.0 / 24.0, 0, 0}), "'5/24+x,+y,+z'"},
    };
    for (const auto& [o, text] : cases) EXPECT_EQ(cifOperator(o), text);
}

// The operator loop of a written CIF.
std::vector<std::string> operatorLoop(const std::vector<std::string>& cif) {
    std::vector<std::string> out;
    for (std::size_t k = 0; k < cif.size(); ++k)
        if (cif[k] == "_symmetry_equiv_pos_as_xyz")
            for (std::size_t j = k + 1; j < cif.size() && !cif[j].empty() && cif[j][0] == '\''; ++j) out.push_back(cif[j]);
    return out;
}

TEST(CifWriter, OperatorLoopHoldsEveryOperator) {
    // The inverses of a centrosymmetric group and the centring translations
    // are written out, so that a reader building the group from the loop
    // gets all of it.
    const ExportOperator one = op({1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0});
    const std::vector<std::string> tmpl = {"data_t", "_symmetry_cell_setting", "######"};
    struct Case {
        const char* what;
        std::vector<ExportOperator> ops;
        bool centric;
        lists::Lattice lattice;
        std::vector<std::string> loop;
    };
    const std::vector<Case> cases = {
        {"P 1", {one}, false, lists::Lattice::P, {"'+x,+y,+z'"}},
        {"P -1", {one}, true, lists::Lattice::P, {"'+x,+y,+z'", "'-x,-y,-z'"}},
        {"P 21/n",
         {one, op({-1, 0, 0, 0, 1, 0, 0, 0, -1}, {0.5, 0.5, 0.5})},
         true,
         lists::Lattice::P,
         {"'+x,+y,+z'", "'1/2-x,1/2+y,1/2-z'", "'-x,-y,-z'", "'1/2+x,1/2-y,1/2+z'"}},
        {"C 2/c",
         {one, op({-1, 0, 0, 0, 1, 0, 0, 0, -1}, {0, 0, 0.5})},
         true,
         lists::Lattice::C,
         {"'+x,+y,+z'", "'-x,+y,1/2-z'", "'-x,-y,-z'", "'+x,-y,1/2+z'", "'1/2+x,1/2+y,+z'", "'1/2-x,1/2+y,1/2-z'",
          "'1/2-x,1/2-y,-z'", "'1/2+x,1/2-y,1/2+z'"}},
    };
    for (const Case& c : cases) {
        CifInput in = p63();
        in.ops = c.ops;
        in.centric = c.centric;
        in.lattice = c.lattice;
        EXPECT_EQ(operatorLoop(cifLines(in, tmpl)), c.loop) << c.what;
        // Z counts every operator once.
        EXPECT_EQ(valueOf(cifLines(in, {"data_t", "_cell_length_a", "######"}), "_cell_formula_units_Z"),
                  std::to_string(c.loop.size()))
            << c.what;
    }
}

TEST(CifWriter, NamesThatDoNotContradictTheOperators) {
    const std::vector<std::string> tmpl = {"data_t", "_symmetry_cell_setting", "_refine_ls_matrix_type", "######"};
    CifInput in = p63();
    std::vector<std::string> cif = cifLines(in, tmpl);
    EXPECT_EQ(valueOf(cif, "_symmetry_space_group_name_H-M"), "'p 63'");
    EXPECT_EQ(valueOf(cif, "_symmetry_space_group_name_Hall"), "'P 6c'");
    // An origin of our own: the name other programs read as other
    // operators is not written; the Hall symbol carries the shift.
    in.hm = "";
    in.hall = "P 2ac 2ab (x+1/4,y+1/4,z)";
    cif = cifLines(in, tmpl);
    EXPECT_EQ(valueOf(cif, "_symmetry_space_group_name_H-M"), "?");
    EXPECT_EQ(valueOf(cif, "_symmetry_space_group_name_Hall"), "'P 2ac 2ab (x+1/4,y+1/4,z)'");
    // A group without a known Hall symbol gets no Hall item.
    in.hall = "";
    EXPECT_EQ(valueOf(cifLines(in, tmpl), "_symmetry_space_group_name_Hall"), "<absent>");
    // The refinement's coefficients and the reflections it used.
    in = p63();
    EXPECT_EQ(valueOf(cifLines(in, tmpl), "_refine_ls_structure_factor_coef"), "F");
    EXPECT_EQ(valueOf(cifLines(in, tmpl), "_refine_ls_number_reflns"), "400");
    in.refined = 380;
    EXPECT_EQ(valueOf(cifLines(in, tmpl), "_refine_ls_number_reflns"), "380");
}

TEST(CifWriter, ValuesQuotedAsCifNeedsThem) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"Carbon", "Carbon"},
        {"H atoms rigid to parent C atom", "'H atoms rigid to parent C atom'"},
        {"_leading", "'_leading'"},
        {"it's", "\"it's\""},
        {"say 'no' and \"yes\"", "\n;say 'no' and \"yes\"\n;"},
        {"o'neil", "\"o'neil\""},
        {"", "?"},
        {"data_x", "'data_x'"},
        {"#1", "'#1'"},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(cifValue(text), value) << text;
}

// ----------------------------------------------------------------- tables

PubCell cubicCell(double a) {
    PubCell c;
    const double p = 3.14159265358979323846;
    c.g = {a * a, 0, 0, a * a, 0, a * a};
    const double s = 1.0 / (a * a);
    c.c = {-2 * p * p * s, 0 * s, 0 * s, -2 * p * p * s, 0 * s, -2 * p * p * s};
    return c;
}

std::vector<PubAtom> twoAtoms(bool aniso) {
    PubAtom c;
    c.label = "c(1)    ";
    c.x = {0.1234, 0.2345, 0.3456};
    c.sx = {0.0005, 0.0005, 0.0005};
    c.b = {3.2, 0, 0, 0, 0, 0};
    c.sb = {0.004, 0, 0, 0, 0, 0};
    PubAtom o = c;
    o.label = "o(2)    ";
    if (aniso) {
        // U = 0.04 on the diagonal of a cubic cell of 10 A: b = 2 pi^2 U / a^2.
        const double b = 2 * 9.8696044010893586 * 0.04 / 100.0;
        o.b = {b, 0, 0, b, 0, b};
        o.sb = {0.0001, 0, 0, 0.0001, 0, 0.0001};
        o.anisotropic = true;
    }
    return {c, o};
}

// Column (1-based) of the last digit of the value that ends at or before
// the parenthesis or blank following column `from`.
int lastDigit(const std::string& row, std::size_t from) {
    std::size_t i = row.find_first_of("0123456789", from);
    while (i + 1 < row.size() && (std::isdigit(static_cast<unsigned char>(row[i + 1])) || row[i + 1] == '.')) ++i;
    return static_cast<int>(i) + 1;
}

TEST(PublicationTables, ListingAndCifLayouts) {
    // Defaults on the listing: rows of 81 characters after the carriage
    // control blank; x, y, z end in columns 20, 35, 50, B(eq) in 62.
    const PubOutput out = pubTables(twoAtoms(false), cubicCell(10.0), PubSettings{});
    std::string row;
    for (const std::string& l : out.report)
        if (l.find("C(1)") != std::string::npos) row = l.substr(1);
    ASSERT_EQ(row.size(), 81u);
    EXPECT_EQ(lastDigit(row, 9), 20);
    EXPECT_EQ(lastDigit(row, 24), 35);
    EXPECT_EQ(lastDigit(row, 39), 50);
    EXPECT_EQ(lastDigit(row, 54), 62);
    EXPECT_NE(row.find("0.1234(5)"), std::string::npos);
    EXPECT_NE(row.find("3.200(4)"), std::string::npos);

    // CIF loops: rows of 64 and 75 characters; x, y, z end in 17, 29, 41,
    // the occupancy in 52, U(eq) in 60, then the type.
    std::vector<PubAtom> atoms = twoAtoms(true);
    atoms[0].sb[0] = 0.16;  // sigma(U) 0.002
    const PubOutput cif = pubTables(atoms, cubicCell(10.0), cifPubSettings());
    std::vector<std::string> rows;
    for (const std::string& l : cif.table)
        if (l.size() > 10 && l[0] == ' ') rows.push_back(l.substr(1));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].size(), 64u + 7u);
    EXPECT_EQ(rows[0].substr(64), "   uiso");
    EXPECT_EQ(rows[1].substr(64), "   uani");
    EXPECT_EQ(lastDigit(rows[0], 9), 17);
    EXPECT_EQ(lastDigit(rows[0], 21), 29);
    EXPECT_EQ(lastDigit(rows[0], 33), 41);
    EXPECT_EQ(lastDigit(rows[0], 45), 52);
    EXPECT_EQ(lastDigit(rows[0], 53), 60);
    EXPECT_NE(rows[1].find("0.040"), std::string::npos);  // U(eq) of the anisotropic atom
    EXPECT_EQ(rows[2].size(), 75u);
    EXPECT_NE(rows[2].find("0.0400(5)"), std::string::npos);  // U11
    EXPECT_EQ(checkCif([&] {
                  std::vector<std::string> l = {"data_t"};
                  l.insert(l.end(), cif.table.begin(), cif.table.end());
                  return l;
              }())
                  .size(),
              14u);
}

TEST(PublicationTables, ValueWhoseDecimalsGrewIsWrittenWhole) {
    // A U(eq) of 0.00731 with an e.s.d. of 0.00004 needs five decimals: it
    // reaches past the 64 columns of the CIF row and is written whole, its
    // parenthesis closed, before the type.
    std::vector<PubAtom> atoms = twoAtoms(false);
    atoms[0].b[0] = 0.00731 * 8 * 9.8696044010893586;
    atoms[0].sb[0] = 0.00004 * 8 * 9.8696044010893586;
    const PubOutput cif = pubTables(atoms, cubicCell(10.0), cifPubSettings());
    std::string row;
    for (const std::string& l : cif.table)
        if (l.find("C(1)") != std::string::npos) row = l;
    EXPECT_NE(row.find(" 0.00731(4)   uiso"), std::string::npos) << row;
}

TEST(PublicationTables, ListingRowsStandUnderTheirHeadings) {
    // Selector 0: the coordinate table (B(eq) of the anisotropic atom), then
    // the stored b(ij) table; each row between its heading and the rule
    // that closes its table, nothing on the CIF side.
    const PubOutput out = pubtab({"end"}, twoAtoms(true), cubicCell(10.0), PubSettings{});
    EXPECT_TRUE(out.table.empty());
    const std::string rule = " " + std::string(78, '-');
    auto first = [&](const std::string& text, size_t from) {
        for (size_t i = from; i < out.report.size(); ++i)
            if (out.report[i].find(text) != std::string::npos) return i;
        return out.report.size();
    };
    const size_t coordinates = first("Atomic coordinates", 0), c1 = first("C(1)", 0), o2 = first("O(2)", 0);
    const size_t closing = first(rule, coordinates), aniso = first("Anisotropic thermal", 0);
    const size_t o2aniso = first("O(2)", aniso);
    ASSERT_LT(o2aniso, out.report.size());
    EXPECT_LT(coordinates, c1);
    EXPECT_LT(c1, o2);
    EXPECT_LT(o2, closing);
    EXPECT_LT(closing, aniso);
    EXPECT_EQ(first("C(1)", aniso), out.report.size());  // an isotropic atom has no row there
    EXPECT_EQ(out.report.back(), rule);
    EXPECT_EQ(first(rule, o2aniso), out.report.size() - 1);
}

TEST(PublicationTables, Directives) {
    struct Case {
        std::vector<std::string> lines;
        int status;
        bool anisotropicTable;
        bool lengthMessage;
    };
    const std::vector<Case> cases = {
        {{"end"}, 0, true, false},             // selector 0: the stored b(ij) table always
        {{"u", "end"}, 0, false, false},       // only isotropic atoms: no anisotropic table
        {{"xfig 40", "end"}, 0, false, true},  // 141 characters: no tables
        {{"xfig 40", "end", "xfig 15", "end"}, 0, true, true},  // a later line fixes the layout
        {{"frob", "end"}, -1, false, false},
        {{"", "end"}, -1, false, false},
        {{"fixed", "end"}, -1, false, false},  // "fix" stands alone
    };
    for (const Case& c : cases) {
        const PubOutput out = pubtab(c.lines, twoAtoms(false), cubicCell(10.0), PubSettings{});
        EXPECT_EQ(out.status, c.status) << c.lines.front();
        bool aniso = false, length = false;
        for (const std::string& l : out.report) {
            aniso |= l.find("Anisotropic thermal") != std::string::npos;
            length |= l.find("more then  130 characters") != std::string::npos;
        }
        EXPECT_EQ(aniso, c.anisotropicTable) << c.lines.front();
        EXPECT_EQ(length, c.lengthMessage) << c.lines.front();
    }
    // "comp" alone keeps single spacing; followed by a word it doubles it.
    const auto count = [](const std::vector<std::string>& directives) {
        return pubtab(directives, twoAtoms(false), cubicCell(10.0), PubSettings{}).report.size();
    };
    EXPECT_EQ(count({"comp", "end"}), count({"end"}));
    EXPECT_EQ(count({"comp yes", "end"}), count({"end"}) + 2);
}

// The first line after the loop's names.
std::size_t firstRow(const std::vector<std::string>& l) {
    std::size_t k = 0;
    while (k < l.size() && l[k] != "loop_") ++k;
    for (++k; k < l.size() && l[k] != "loop_"; ++k) {}  // the second loop: the reflections
    while (k < l.size() && (l[k] == "loop_" || l[k].empty() || l[k][0] == '_')) ++k;
    return k;
}

// The crystal items of P 21/c with a centring of its own (C 2/c): the cell
// and all eight operators, inverses and centring translations expanded.
TEST(ReflectionFiles, CellAndEveryOperator) {
    CifInput g;
    g.centric = true;
    g.lattice = lists::Lattice::C;
    g.ops = {op({1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}), op({-1, 0, 0, 0, 1, 0, 0, 0, -1}, {0, 0, 0.5})};
    const std::vector<std::string> items = crystalItems({7.5, 8.25, 10.0, 90.0, 102.5, 90.0}, allOperators(g));
    EXPECT_EQ(items.front(), "_cell_length_a        7.5000");
    EXPECT_EQ(items[4], "_cell_angle_beta     102.500");
    const std::vector<std::string> ops(items.begin() + 8, items.end());
    EXPECT_EQ(ops, (std::vector<std::string>{"'+x,+y,+z'", "'-x,+y,1/2-z'", "'-x,-y,-z'", "'+x,-y,1/2+z'",
                                             "'1/2+x,1/2+y,+z'", "'1/2-x,1/2+y,1/2-z'", "'1/2-x,1/2-y,-z'",
                                             "'1/2+x,1/2-y,1/2+z'"}));
}

TEST(StructureFactorTable, ScaledRowsAndStatus) {
    const std::vector<HcfReflection> rows = {{0, 0, 2, 40.0, 2.0, 3.5, 180.0}, {1, -1, 0, 0.0, 1.0, 0.2, 90.0},
                                             {2, 0, 0, 4.0, 2.0, 0.4, 0.0}};
    const std::vector<std::string> crystal = crystalItems({10, 10, 10, 90, 90, 90}, {op({1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0})});
    const std::vector<std::string> plain = hcfLines("t", crystal, rows, 1.0, 2.0, 0.0);
    EXPECT_EQ(plain[0], "data_t");
    checkCif(plain);
    // Comment lines say what the columns hold, the 10F convention by name.
    EXPECT_EQ(plain[3], "# F_calc: f |Fc|; f = 10.000 (10: the 10F convention of this table)");
    EXPECT_EQ(plain[5], "_cell_length_a       10.0000");
    const std::size_t r = firstRow(plain);
    ASSERT_EQ(plain.size(), r + 3u);
    EXPECT_EQ(plain[r], "   0   0   2  200.0000   10.0000   35.0000  180.0000      o ");
    EXPECT_EQ(plain[r + 1].substr(plain[r + 1].size() - 3), " < ");  // Fo = 0 without a cut-off
    const std::vector<std::string> scaled = hcfLines("t", crystal, rows, 0.1, 1.0, 3.0);
    EXPECT_EQ(scaled[r], "   0   0   2   40.0000    2.0000    3.5000  180.0000      o ");
    EXPECT_EQ(scaled[r + 2].substr(scaled[r + 2].size() - 3), " < ");  // 4 is not above 3 x 2
    EXPECT_EQ(scaled[3], "# F_calc: f |Fc|; f = 1.0000 (10: the 10F convention of this table)");

    double scale = 0.0;
    std::string bad;
    EXPECT_EQ(sftabSettings({"colu 4", "scal 0.1", "lase", "end"}, scale, bad), 0);
    EXPECT_DOUBLE_EQ(scale, 0.1);
    EXPECT_EQ(sftabSettings({"scal x"}, scale, bad), -1);
    EXPECT_EQ(bad, "scal x");
    EXPECT_EQ(sftabSettings({"wsx"}, scale, bad), -1);
}

TEST(CalculatedStructureFactors, DataBlockAndRows) {
    const std::vector<std::string> crystal = crystalItems({10, 10, 10, 90, 90, 90}, {op({1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0})});
    const std::vector<std::string> l =
        hkcLines("ex", crystal, 0.5, {{0, 0, 2, 12.5, 0.0, 0.3, 360}, {1, 2, -3, 5.0, 4.25, 0.2, 45}});
    EXPECT_EQ(l[0], "data_ex");
    checkCif(l);
    EXPECT_EQ(l[3], "# F_meas times 0.50000 is on the scale of F_calc; phase_calc in degrees");
    EXPECT_EQ(l[4], "_cell_length_a       10.0000");
    const std::size_t r = firstRow(l);
    ASSERT_EQ(l.size(), r + 2u);
    EXPECT_EQ(l[r], "   0   0   2   12.50    0.00    0.30   360.0");
    EXPECT_EQ(l[r].size(), 44u);
}

}  // namespace
}  // namespace zix::refine
