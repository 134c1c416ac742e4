// The geometry section's directives on small models in a cubic cell of
// 10 A: distance and angle listings within limits, the bond and angle
// tables with their columns and pages, the CIF loops, atom lists
// with symmetry, planes and lines, least-squares planes of exactly planar
// and exactly collinear atoms, and directive errors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "refine/geometry_section.h"

namespace zix::refine {
namespace {

constexpr double kEdge = 10.0;

AtomList cubic() {
    AtomList m;
    m.cell = {kEdge, kEdge, kEdge, 90, 90, 90};
    m.g = {kEdge * kEdge, 0, 0, 0, kEdge * kEdge, 0, 0, 0, kEdge * kEdge};
    m.gstar = {1 / (kEdge * kEdge), 0, 0, 0, 1 / (kEdge * kEdge), 0, 0, 0, 1 / (kEdge * kEdge)};
    m.recipAxes = lists::Mat33::fromRows({1 / kEdge, 0, 0, 0, 1 / kEdge, 0, 0, 0, 1 / kEdge});
    m.frame.g = m.g;
    phasing::SymmetryOperator two;  // -x, y+1/2, -z
    two.r = lists::Mat33::fromRows({-1, 0, 0, 0, 1, 0, 0, 0, -1});
    two.t = {0, 0.5, 0};
    m.frame.ops = {phasing::SymmetryOperator{}, two};
    return m;
}

void addAtom(AtomList& m, const std::string& sp, int serial, Vec3 cart, Vec3 esd = {}) {
    ListAtom a;
    a.species = sp;
    a.serial = serial;
    a.label = sp + std::to_string(serial);
    for (size_t i = 0; i < 3; ++i) a.x[i] = cart[i] / kEdge;
    a.esd = esd;
    m.atoms.push_back(a);
}

std::string joined(const std::vector<std::string>& v) {
    std::string s;
    for (const std::string& l : v) s += l + "\n";
    return s;
}

bool has(const std::vector<std::string>& v, const std::string& text) { return joined(v).find(text) != std::string::npos; }

// Three atoms at mutual distances 1.0 (c1-c2), 1.5 (c1-c3) and 2.0 (c2-c3).
AtomList triangle() {
    AtomList m = cubic();
    // c1 at the origin, c2 on x at 1.0, c3 at 1.5 from c1 and 2.0 from c2
    const double x = (1.0 + 2.25 - 4.0) / 2.0;
    addAtom(m, "c", 1, {5, 5, 5}, {0.0004, 0.0004, 0.0004});
    addAtom(m, "c", 2, {6, 5, 5}, {0.0004, 0.0004, 0.0004});
    addAtom(m, "c", 3, {5 + x, 5 + std::sqrt(2.25 - x * x), 5}, {0.0004, 0.0004, 0.0004});
    return m;
}

TEST(GeometrySection, DistancesWithinLimits) {
    const AtomList m = triangle();
    {
        GeometryRun r(m);
        r.directives({"atom", "dist 1.2 1.6", "end"});
        const std::string out = joined(r.listing);
        EXPECT_NE(out.find("distances in the limits     1.200     1.600"), std::string::npos) << out;
        EXPECT_NE(out.find("   C1- C3  1.500(6)"), std::string::npos) << out;
        EXPECT_EQ(out.find("C2"), std::string::npos) << out;
    }
    {
        GeometryRun r(m);
        r.directives({"atom", "dist 0 0", "end"});
        const std::string out = joined(r.listing);
        EXPECT_NE(out.find("0.200     1.700"), std::string::npos) << out;
        EXPECT_NE(out.find("   C1- C2  1.000(6)   C1- C3  1.500(6)"), std::string::npos) << out;
        EXPECT_NE(out.find("   C1- C3  1.500(6)"), std::string::npos) << out;
        EXPECT_EQ(out.find("C2- C3"), std::string::npos) << out;
    }
    {
        // a limit equal to a distance lists it
        GeometryRun r(m);
        r.directives({"atom", "distance 1.5 2.0", "end"});
        EXPECT_TRUE(has(r.listing, "C1- C3  1.500(6)")) << joined(r.listing);
        EXPECT_TRUE(has(r.listing, "C2- C3  2.000(6)")) << joined(r.listing);
    }
}

TEST(GeometrySection, AnglesAroundACentreAndTheirTable) {
    AtomList m = cubic();
    addAtom(m, "c", 1, {5, 5, 5});
    addAtom(m, "c", 2, {6.5, 5, 5});
    addAtom(m, "c", 3, {5, 6.5, 5});
    addAtom(m, "c", 4, {5, 5, 6.5});
    GeometryRun r(m);
    r.directives({"atom c(1)", "atom c(2)", "atom c(3)", "atom c(4)", "angl 1.0 1.6", "end"});
    const std::string out = joined(r.listing);
    EXPECT_NE(out.find("angles around c1       (there are  3 atoms in the limits)"), std::string::npos) << out;
    // neighbour 1 alone, then one angle, then two
    EXPECT_NE(out.find(" c2      *   1.500 *" + std::string(59, ' ') + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find(" c3      *   1.500 *    90.0 "), std::string::npos) << out;
    EXPECT_NE(out.find(" c4      *   1.500 *    90.0      90.0 "), std::string::npos) << out;

    GeometryRun t(m);
    t.directives({"save", "atom c(1)", "atom c(2)", "atom c(3)", "atom c(4)", "angl 1.0 1.6", "end"});
    int entries = 0;
    for (const std::string& l : t.listing)
        if (l.find(" C1      -") != std::string::npos) ++entries;
    EXPECT_EQ(entries, 2) << joined(t.listing);  // three angles in two columns
    EXPECT_TRUE(has(t.listing, "Bond angles (\xF8) with e.s.d.'s in parentheses")) << joined(t.listing);
}

TEST(GeometrySection, BondTableColumnsPagesAndFixedDecimals) {
    AtomList m = cubic();
    for (int k = 1; k <= 121; ++k) addAtom(m, "c", k, {0.1 * k, 0, 0}, {0.00041, 0, 0});
    m.bondTable = true;
    for (int k = 1; k <= 5; ++k) m.bonds.push_back({k, k + 1, 1});
    {
        GeometryRun r(m);
        r.directives({"save", "dist", "end"});
        // five entries in two columns: three rows, the third without a second entry
        std::vector<std::string> rows;
        for (const std::string& l : r.listing)
            if (l.find("- C") != std::string::npos) rows.push_back(l);
        ASSERT_EQ(rows.size(), 3u) << joined(r.listing);
        EXPECT_EQ(rows[0], " C1      - C2          0.100(6)    C4       - C5          0.100(6)");
        EXPECT_EQ(rows[2], " C3      - C4          0.100(6)");
    }
    {
        GeometryRun r(m);
        r.directives({"save", "dist", "tabl 1 2 4", "save", "dist", "end"});
        const std::string out = joined(r.listing);
        // one column, four fixed decimals; the table printed at the end
        // keeps the parameters of "tabl"
        const std::string row = " C1      - C2         0.1000(58)\n";
        const size_t first = out.find(row);
        ASSERT_NE(first, std::string::npos) << out;
        EXPECT_NE(out.find(row, first + 1), std::string::npos) << out;
        EXPECT_EQ(out.find("C4       - C5"), std::string::npos) << out;
    }
    m.bonds.clear();
    for (int k = 1; k <= 120; ++k) m.bonds.push_back({k, k + 1, 1});
    GeometryRun r(m);
    r.directives({"save", "dist", "end"});
    const std::string out = joined(r.listing);
    const size_t cont = out.find("continuing..........");
    ASSERT_NE(cont, std::string::npos);
    EXPECT_NE(out.find(" C50     - C51", 0), std::string::npos);
    EXPECT_LT(out.find(" C1      - C2          0.100(6)    C51      - C52"), cont) << out;
    EXPECT_GT(out.find(" C101    - C102        0.100(6)    C111     - C112"), cont) << out;
    EXPECT_EQ(out.find("continuing", cont + 1), std::string::npos);
}

TEST(GeometrySection, CifLoops) {
    AtomList m = cubic();
    addAtom(m, "c", 1, {5, 5, 5}, {0.00041, 0, 0});
    addAtom(m, "o", 2, {6.5432, 5, 5}, {0, 0, 0});
    m.bondTable = true;
    m.bonds = {{1, 2, 1}, {2, 1, -1}};
    GeometryRun r(m);
    r.cifLoop(1);
    ASSERT_GE(r.cif.size(), 10u);
    EXPECT_EQ(r.cif[2], "loop_");
    EXPECT_EQ(r.cif[3], "_geom_bond_atom_site_label_1");
    const std::string row = r.cif.back();
    // C1 in 1-2, O2 in 11-12, "." of the value in 24, "(4)" in 28-30, "." in 40 and 42, "yes" in 46-48
    EXPECT_EQ(row, " C1        O2          1.543(4)         . .   yes");
    EXPECT_TRUE(r.listing.empty());
    // A value whose e.s.d. needs the digits up to column 39 puts the items
    // after it.
    m.atoms[0].esd[0] = 1.2e-11;
    GeometryRun fine(m);
    fine.cifLoop(1);
    EXPECT_EQ(fine.cif.back(), " C1        O2          1.54320000000(12) . .   yes");
    GeometryRun a(m);
    a.directives({"cif", "angl", "end"});
    EXPECT_TRUE(a.cifRequested);
    EXPECT_FALSE(has(a.cif, "_geom_angle_publ_flag")) << "no angle: no loop";
}

TEST(GeometrySection, CifRowsOfLongValuesKeepTheirItems) {
    // A nearly straight angle whose e.s.d. needs many decimals reaches the columns
    // of the site-symmetry items: the row widens, and every row still holds
    // its labels, the value and the three items and the flag as separate
    // fields.
    AtomList m = cubic();
    addAtom(m, "c", 1, {4, 5, 5}, {0.0000004, 0.0000004, 0.0000004});
    addAtom(m, "c", 2, {5.5, 5, 5}, {0.0000004, 0.0000004, 0.0000004});
    addAtom(m, "c", 3, {7, 5.0005, 5}, {0.0000004, 0.0000004, 0.0000004});
    m.bondTable = true;
    m.bonds = {{1, 2, 1}, {2, 3, 1}};
    GeometryRun r(m);
    r.cifLoop(2);
    ASSERT_FALSE(r.cif.empty());
    bool found = false;
    for (const std::string& row : r.cif) {
        if (row.find("C1") == std::string::npos || row.find("C3") == std::string::npos) continue;
        std::vector<std::string> fields;
        for (size_t p = row.find_first_not_of(' '); p != std::string::npos; p = row.find_first_not_of(' ', p)) {
            const size_t e = row.find(' ', p);
            fields.push_back(row.substr(p, e == std::string::npos ? std::string::npos : e - p));
            p = e;
        }
        ASSERT_EQ(fields.size(), 8u) << row;
        EXPECT_GT(std::stod(fields[3]), 179.9) << row;
        EXPECT_NE(fields[3].find('('), std::string::npos) << row;
        EXPECT_EQ(fields[4], ".") << row;
        EXPECT_EQ(fields[5], ".") << row;
        EXPECT_EQ(fields[6], ".") << row;
        EXPECT_EQ(fields[7], "yes") << row;
        found = true;
    }
    EXPECT_TRUE(found) << joined(r.cif);
}

TEST(GeometrySection, AtomListsWithSymmetry) {
    AtomList m = cubic();
    addAtom(m, "c", 1, {1, 2, 3}, {0.001, 0.002, 0.003});
    addAtom(m, "n", 2, {1, 1, 1});
    addAtom(m, "c", 3, {2, 2, 2});
    addAtom(m, "cl", 4, {3, 3, 3});
    GeometryRun r(m);
    r.directives({"atom c(1,-2,1,0,0,1)"});
    ASSERT_EQ(r.atoms.size(), 1u);
    // -(R x) + t + (0, 0, 1) with R of -x, y, -z and t = (0, 1/2, 0)
    EXPECT_NEAR(r.atoms[0].x[0], 0.1, 1e-12);
    EXPECT_NEAR(r.atoms[0].x[1], -0.2 + 0.5, 1e-12);
    EXPECT_NEAR(r.atoms[0].x[2], 0.3 + 1.0, 1e-12);
    EXPECT_NEAR(r.atoms[0].esd[2], 0.003, 1e-12);
    GeometryRun range(m);
    range.directives({"atom c(1) until c(3)"});
    EXPECT_EQ(range.atoms.size(), 3u);
    GeometryRun species(m);
    species.directives({"atom c"});
    EXPECT_EQ(species.atoms.size(), 2u) << "c but not cl";
    GeometryRun all(m);
    all.directives({"atom"});
    EXPECT_EQ(all.atoms.size(), 4u);
    GeometryRun missing(m);
    missing.directives({"atom c(9)", "p3pl x", "tabl 1 1 1", "frobnicate"});
    const std::string out = joined(missing.listing);
    EXPECT_NE(out.find(" atom     c    9.     not found"), std::string::npos) << out;
    EXPECT_NE(out.find("Error on directive: atom c(9)"), std::string::npos) << out;
    EXPECT_NE(out.find("Error on directive: p3pl x"), std::string::npos) << out;
    EXPECT_NE(out.find("Error on directive: tabl 1 1 1"), std::string::npos) << out;
    EXPECT_NE(out.find("Error on directive: frobnicate"), std::string::npos) << out;
    EXPECT_EQ(missing.errors, 4);
}

TEST(GeometrySection, PlanesLinesAndTheirAngles) {
    AtomList m = cubic();
    // a square in z = 5 with a fifth atom 1 A above it, a sixth on the line of c1 c2
    addAtom(m, "c", 1, {4, 4, 5}, {0.001, 0.001, 0.001});
    addAtom(m, "c", 2, {6, 4, 5}, {0.001, 0.001, 0.001});
    addAtom(m, "c", 3, {6, 6, 5}, {0.001, 0.001, 0.001});
    addAtom(m, "c", 4, {4, 6, 5}, {0.001, 0.001, 0.001});
    addAtom(m, "c", 5, {5, 5, 6});
    addAtom(m, "c", 6, {8, 4, 5});
    GeometryRun r(m);
    r.directives({"atom c(1) until c(4)", "p3p p1", "plan p1", "atom c(1) until c(5)", "dpa",
                  "atom c(1) until c(4)", "pqm p2", "plan p1", "plan p2", "app",
                  "line c(1) c(2)", "line c(4) c(3)", "all", "line c(1) c(2)", "line c(3) c(4)", "all",
                  "atom c(1)", "atom c(2)", "atom c(6)", "rqm", "end"});
    const std::string out = joined(r.listing);
    // distances from the plane through c1, c2, c3: 0 for the square, 1 for c5
    EXPECT_NE(out.find("     c1          0.0000\n"), std::string::npos) << out;
    EXPECT_NE(out.find("     c5         -1.0000\n"), std::string::npos) << out;
    // the l.s. plane of the exactly planar square: distances 0 with e.s.d.s from the coordinates
    EXPECT_NE(out.find(" c1         0.00000   0.01118\n"), std::string::npos) << out;
    // the normals of p1 and p2 point opposite ways; p1 has no e.s.d. words
    EXPECT_NE(out.find("... is (in degrees)  = 180.00(   0.41)"), std::string::npos) << out;
    // parallel lines, then antiparallel
    EXPECT_NE(out.find("... is (in degrees)  =   0.00\n"), std::string::npos) << out;
    EXPECT_NE(out.find("... is (in degrees)  = 180.00\n"), std::string::npos) << out;
    // three collinear atoms: distance 0 from their line
    EXPECT_NE(out.find("     c6         0.00000   0.00000"), std::string::npos) << out;
    ASSERT_EQ(r.saved.size(), 2u);
    EXPECT_NEAR(std::fabs(r.saved[1].p[2]), kEdge, 1e-9);  // normal along c, unit length in G*
    EXPECT_GT(r.saved[1].esd[2] + r.saved[1].esd[0], -1.0);
}

TEST(GeometrySection, BondsToSymmetryImages) {
    // c2's image under -x, y+1/2, -z lies 1.5 A from c1 along x; the bond
    // table marks it by a negative atom number. c3 is 1.5 A from c1 along y.
    AtomList m = cubic();
    addAtom(m, "c", 1, {1, 1, 1});
    addAtom(m, "c", 2, {7.5, 6, 9}, {0.001, 0.002, 0.003});
    addAtom(m, "c", 3, {1, 2.5, 1});
    m.bondTable = true;
    m.bonds = {{1, -2, 1}, {1, 3, 1}};
    GeometryRun r(m);
    r.directives({"dist", "angl", "end"});
    const std::string out = joined(r.listing);
    EXPECT_NE(out.find("   C1- C2  1.500(10)  C1- C3  1.500"), std::string::npos) << out;
    EXPECT_NE(out.find(" c3      *   1.500 *    90.0(8)"), std::string::npos) << out;
}

TEST(GeometrySection, PlaneNormalToALineDistancesFromTheLineAndMidPoint) {
    AtomList m = cubic();
    addAtom(m, "c", 1, {4, 4, 5});
    addAtom(m, "c", 2, {6, 4, 5});
    addAtom(m, "c", 3, {6, 6, 5});
    addAtom(m, "c", 4, {5, 5, 7});
    GeometryRun r(m);
    // the plane through c3 normal to c1-c2 (direction c1 minus c2) is
    // -x = -6 A; c4 lies 1 A before it
    r.directives({"line c(1) c(2)", "atom c(3)", "pnr q1", "plan q1", "atom c(1) until c(4)", "dpa",
                  "line c(1) c(2)", "atom c(3)", "atom c(4)", "dra", "line c(1) c(3)", "plan q1", "arp",
                  "atom c(1) until c(4)", "pm", "end"});
    const std::string out = joined(r.listing);
    EXPECT_NE(out.find("     q1 -10.00000   0.00000   0.00000  -6.00000"), std::string::npos) << out;
    EXPECT_NE(out.find("     c1          2.0000\n     c2          0.0000\n     c3          0.0000\n     c4          1.0000"),
              std::string::npos) << out;
    // distances from the line through c1 and c2 (y = 4, z = 5)
    EXPECT_NE(out.find("     c3          2.0000\n     c4          2.2361"), std::string::npos) << out;
    // c1-c3 runs at 45 degrees to the plane x = 6
    EXPECT_NE(out.find("... is (in degrees)  =  45.00"), std::string::npos) << out;
    EXPECT_NE(out.find(" pm      0.5250    0.4750    0.5500"), std::string::npos) << out;
}

TEST(GeometrySection, ProjectionPlot) {
    AtomList m = cubic();
    // a flat group 20 A long along x (two cells): the axes swap
    for (int k = 0; k < 5; ++k) addAtom(m, "c", k + 1, {5.0 * k, 1.0 * (k % 2), 2});
    GeometryRun r(m);
    r.directives({"atom", "prz", "end"});
    const std::string out = joined(r.listing);
    char scale[40];
    std::snprintf(scale, sizeof scale, " scale :%6.2f cms/a", 0.254 * 115.0 / 20.0);
    EXPECT_NE(out.find(scale), std::string::npos) << out;
    // every atom appears once by its number in the group
    for (int k = 1; k <= 5; ++k) {
        char n[8];
        std::snprintf(n, sizeof n, "%3d\n", k);
        EXPECT_NE(out.find(n), std::string::npos) << k << "\n" << out;
    }
    EXPECT_NE(out.find(" " + std::string(130, '*')), std::string::npos);
}

TEST(GeometrySection, TorsionsAlongAChain) {
    AtomList m = cubic();
    addAtom(m, "c", 1, {4, 6, 5});
    addAtom(m, "c", 2, {4, 5, 5});
    addAtom(m, "c", 3, {5, 5, 5});
    addAtom(m, "c", 4, {5, 6, 5});  // cis: 0
    addAtom(m, "c", 5, {6, 6, 5});  // c2-c3-c4-c5: trans? (c2 and c5 on opposite sides of c3-c4)
    GeometryRun r(m);
    r.directives({"atom c(1) until c(5)", "tors", "end"});
    const std::string out = joined(r.listing);
    EXPECT_NE(out.find("c1-c2-c3-c4\n angle (in degrees)=   0.00"), std::string::npos) << out;
    EXPECT_NE(out.find("c2-c3-c4-c5\n angle (in degrees)= 180.00"), std::string::npos) << out;
}

}  // namespace
}  // namespace zix::refine
