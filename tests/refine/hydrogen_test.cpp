// Hydrogen generation on small fragments in a cubic cell of 10 A: the
// automatic hybridization by bond lengths and angles, the geometry of the
// placed atoms, the requested codes and their checks, frames that do not
// define the positions, and bonds across the cell edge.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lists/symmetry.h"
#include "refine/hydrogen.h"

namespace zix::refine {
namespace {

constexpr double kDeg = 57.29577951308232;
constexpr double kEdge = 10.0;

struct Fragment {
    std::vector<std::string> species;
    std::vector<Vec3> cart;  // Angstrom
    std::vector<crystal::BondTriple> bonds;
    int add(const std::string& s, Vec3 x) {
        species.push_back(s);
        cart.push_back(x);
        return static_cast<int>(species.size());
    }
    void bond(int a, int b) { bonds.push_back({a, b, 1}); }
};

HydrogenCrystal cubicP1() {
    HydrogenCrystal c;
    c.frame.g = {kEdge * kEdge, 0, 0, 0, kEdge * kEdge, 0, 0, 0, kEdge * kEdge};
    c.frame.ops = {phasing::SymmetryOperator{}};
    c.frame.passes = 1;
    c.gstar = {1 / (kEdge * kEdge), 0, 0, 0, 1 / (kEdge * kEdge), 0, 0, 0, 1 / (kEdge * kEdge)};
    return c;
}

HydrogenResult run(const Fragment& f, const std::vector<std::string>& lines = {"end"}, double bondRadius = 0.0,
                   const HydrogenCrystal& crystal = cubicP1()) {
    std::vector<HydrogenAtom> atoms;
    std::vector<double> radius;
    for (size_t k = 0; k < f.species.size(); ++k) {
        HydrogenAtom a;
        a.species = f.species[k];
        a.serial = static_cast<double>(k + 1);
        for (size_t i = 0; i < 3; ++i) a.x[i] = f.cart[k][i] / kEdge;
        a.u[0] = 2.5;
        a.label = f.species[k] + std::to_string(k + 1);
        atoms.push_back(a);
        radius.push_back(bondRadius);  // 0: no image search
    }
    const HydrogenDirectives d = readHydrogenDirectives(lines, atoms, {"c", "n", "o", "h"});
    EXPECT_EQ(d.status, 0);
    return generateHydrogens(crystal, atoms, f.bonds, radius, d.codes, d.params);
}

// Cartesian positions of the hydrogens bonded to atom a (from 1).
std::vector<Vec3> hydrogensOf(const HydrogenResult& r, int a) {
    std::vector<Vec3> out;
    for (const crystal::BondTriple& b : r.bonds) {
        const int other = b.first == a ? b.second : b.second == a ? b.first : 0;
        if (other == 0 || r.atoms[static_cast<size_t>(other - 1)].species != "h") continue;
        const Vec3 x = r.atoms[static_cast<size_t>(other - 1)].x.array();
        out.push_back({x[0] * kEdge, x[1] * kEdge, x[2] * kEdge});
    }
    return out;
}

Vec3 sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double len(const Vec3& a) { return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]); }
double angle(const Vec3& a, const Vec3& c, const Vec3& b) {
    const Vec3 u = sub(a, c), v = sub(b, c);
    return std::acos((u[0] * v[0] + u[1] * v[1] + u[2] * v[2]) / (len(u) * len(v))) * kDeg;
}
Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double torsion(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d) {
    const Vec3 b1 = sub(b, a), b2 = sub(c, b), b3 = sub(d, c);
    const Vec3 n1 = cross(b1, b2), n2 = cross(b2, b3);
    const double x = n1[0] * n2[0] + n1[1] * n2[1] + n1[2] * n2[2];
    const Vec3 m = cross(n1, n2);
    const double y = (m[0] * b2[0] + m[1] * b2[1] + m[2] * b2[2]) / len(b2);
    return std::atan2(y, x) * kDeg;
}
Vec3 at(const Vec3& o, double d, double theta) {  // in the xy plane
    return {o[0] + d * std::cos(theta / kDeg), o[1] + d * std::sin(theta / kDeg), o[2]};
}

bool anyMessage(const HydrogenResult& r, const std::string& text) {
    for (const HydrogenNote& n : r.notes)
        if (n.text.find(text) != std::string::npos) return true;
    return false;
}

void expectFinite(const HydrogenResult& r) {
    for (const HydrogenAtom& a : r.atoms)
        for (double v : a.x.array()) EXPECT_TRUE(std::isfinite(v));
}

// A terminal carbon C1 on C2 (bond length d), C2 on C3 (1.54 A, 110 degrees).
struct Terminal {
    Fragment f;
    int c1, c2, c3;
    explicit Terminal(double d, const std::string& sp = "c") {
        const Vec3 o{5, 5, 5};
        c2 = f.add("c", o);
        c1 = f.add(sp, at(o, d, 0));
        c3 = f.add("c", at(o, 1.54, 110));
        f.bond(c2, c1);
        f.bond(c2, c3);
    }
};

TEST(Hydrogen, TerminalCarbonByBondLength) {
    struct Row {
        double d;
        int count;
        int code;
    };
    for (const Row& row : {Row{1.53, 3, 33}, Row{1.33, 2, 22}, Row{1.20, 1, 11}}) {
        SCOPED_TRACE(row.d);
        Terminal t(row.d);
        const HydrogenResult r = run(t.f);
        ASSERT_EQ(r.status, 0);
        EXPECT_EQ(r.codes[static_cast<size_t>(t.c1 - 1)], row.code);
        const std::vector<Vec3> h = hydrogensOf(r, t.c1);
        ASSERT_EQ(static_cast<int>(h.size()), row.count);
        const Vec3 x0 = t.f.cart[static_cast<size_t>(t.c1 - 1)], x1 = t.f.cart[static_cast<size_t>(t.c2 - 1)],
                   x2 = t.f.cart[static_cast<size_t>(t.c3 - 1)];
        for (const Vec3& p : h) EXPECT_NEAR(len(sub(p, x0)), 0.96, 1e-6);
        if (row.count == 3) {
            for (const Vec3& p : h) EXPECT_NEAR(angle(x1, x0, p), 109.5, 0.05);
            EXPECT_NEAR(std::fabs(torsion(x2, x1, x0, h[0])), 180.0, 1e-4);  // staggered, first anti
            EXPECT_NEAR(std::fabs(torsion(x2, x1, x0, h[1])), 60.0, 0.5);
            EXPECT_NEAR(angle(h[1], x0, h[2]), 109.5, 0.05);
        } else if (row.count == 2) {
            EXPECT_NEAR(std::fabs(torsion(x2, x1, x0, h[0])), 180.0, 1e-4);  // in the plane, first anti
            EXPECT_NEAR(std::fabs(torsion(x2, x1, x0, h[1])), 0.0, 1e-4);
            for (const Vec3& p : h) EXPECT_NEAR(angle(x1, x0, p), 120.0, 1e-4);
        } else {
            EXPECT_NEAR(angle(x1, x0, h[0]), 180.0, 1e-4);
        }
    }
}

TEST(Hydrogen, CarbonWithTwoAndThreeNeighbours) {
    struct Row {
        int neighbours;
        double angle;  // the angles between the bonds (all equal)
        int count;
    };
    for (const Row& row : {Row{2, 112, 2}, Row{2, 120, 1}, Row{3, 119.67, 0}, Row{3, 110, 1}}) {
        SCOPED_TRACE(row.angle);
        Fragment f;
        const Vec3 o{5, 5, 5};
        const int c = f.add("c", o);
        std::vector<Vec3> dirs;
        if (row.neighbours == 2) {
            dirs = {at({0, 0, 0}, 1, 0), at({0, 0, 0}, 1, row.angle)};
        } else {
            // three bonds at equal angles about the z axis
            const double cosA = std::cos(row.angle / kDeg);
            const double s2 = (1 - cosA) / 1.5;  // sin^2 of the tilt from the axis
            const double st = std::sqrt(s2), ct = -std::sqrt(1 - s2);
            for (int k = 0; k < 3; ++k)
                dirs.push_back({st * std::cos(k * 2.0943951), st * std::sin(k * 2.0943951), ct});
        }
        for (const Vec3& d : dirs) {
            const int n = f.add("c", {o[0] + 1.54 * d[0], o[1] + 1.54 * d[1], o[2] + 1.54 * d[2]});
            f.bond(c, n);
        }
        const HydrogenResult r = run(f);
        ASSERT_EQ(r.status, 0);
        const std::vector<Vec3> h = hydrogensOf(r, c);
        ASSERT_EQ(static_cast<int>(h.size()), row.count);
        for (const Vec3& p : h) {
            EXPECT_NEAR(len(sub(p, o)), 0.96, 1e-9);
            const double first = angle(f.cart[1], o, p);
            EXPECT_GT(first, 100.0);
            if (row.neighbours == 3) {
                EXPECT_NEAR(angle(f.cart[2], o, p), first, 1e-6);  // the same angle to every neighbour
                EXPECT_NEAR(angle(f.cart[3], o, p), first, 1e-6);
            }
        }
        if (row.count == 2) {
            EXPECT_NEAR(angle(h[0], o, h[1]), 109.5, 1e-4);
        }
    }
}

TEST(Hydrogen, ShortBondNitrogenOxygenAndLabels) {
    {
        Terminal t(1.05);
        const HydrogenResult r = run(t.f);
        EXPECT_TRUE(hydrogensOf(r, t.c1).empty());
        // C1 and its neighbour C2 both have the short bond: one summary names both.
        EXPECT_TRUE(anyMessage(r, " 2 atoms with c-c bond too short c1      c2")) << "no summary";
    }
    {
        Terminal t(1.40, "n");
        const HydrogenResult r = run(t.f);
        EXPECT_EQ(hydrogensOf(r, t.c1).size(), 2u);
        EXPECT_EQ(r.codes[static_cast<size_t>(t.c1 - 1)], 22);
    }
    {
        Terminal t(1.43, "o");
        const HydrogenResult r = run(t.f);
        EXPECT_TRUE(hydrogensOf(r, t.c1).empty());
        EXPECT_EQ(r.codes[static_cast<size_t>(t.c1 - 1)], 99);
    }
    {
        Terminal t(1.53);
        const HydrogenResult r = run(t.f, {"sn 12", "end"});
        std::vector<std::string> labels;
        for (const HydrogenAtom& a : r.atoms)
            if (a.species == "h") labels.push_back(a.label);
        ASSERT_FALSE(labels.empty());
        EXPECT_EQ(labels[0], "h(12)");
        EXPECT_EQ(labels[1], "h(13)");
    }
}

TEST(Hydrogen, RequestedCodesAndTheirChecks) {
    // A centre with n carbon neighbours at tetrahedral-like directions.
    auto centre = [](int n) {
        Fragment f;
        const Vec3 o{5, 5, 5};
        const int c = f.add("c", o);
        const Vec3 dirs[5] = {{1, 1, 1}, {-1, -1, 1}, {-1, 1, -1}, {1, -1, -1}, {0, 0, 1.7}};
        for (int k = 0; k < n; ++k) {
            const Vec3& d = dirs[k];
            const double l = len(d);
            f.bond(c, f.add("c", {o[0] + 1.54 * d[0] / l, o[1] + 1.54 * d[1] / l, o[2] + 1.54 * d[2] / l}));
        }
        return f;
    };
    struct Row {
        int neighbours;
        const char* line;
        int status;
        int code;
        const char* message;
    };
    const Row rows[] = {
        {2, "30 c1", 0, 32, ""},
        {4, "30 c1", 0, 99, "hybridization does not allow other bonds"},
        {5, "30 c1", -2, -1, "hybridization is not allowed"},
        {3, "20 c1", 0, 99, "hybridization does not allow other bonds"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line + std::string(" on ") + std::to_string(row.neighbours));
        const Fragment f = centre(row.neighbours);
        const HydrogenResult r = run(f, {row.line, "end"});
        EXPECT_EQ(r.status, row.status);
        if (row.code >= 0) {
            EXPECT_EQ(r.codes[0], row.code);
            for (size_t k = 1; k < r.codes.size(); ++k) EXPECT_EQ(r.codes[k], 99) << "manual mode leaves the others";
        }
        if (*row.message) {
            EXPECT_TRUE(anyMessage(r, row.message));
        }
    }
    // "at" chooses the atoms of the code that follows.
    Terminal t(1.53);
    std::vector<HydrogenAtom> atoms(3);
    for (int k = 0; k < 3; ++k) atoms[static_cast<size_t>(k)] = {"c", k + 1.0, {}, {}, 1.0, "c" + std::to_string(k + 1)};
    const HydrogenDirectives d = readHydrogenDirectives({"at c2", "33", "end"}, atoms, {"c"});
    EXPECT_EQ(d.codes, (std::vector<int>{99, 33, 99}));
    EXPECT_EQ(readHydrogenDirectives({"22 x9", "end"}, atoms, {"c"}).status, -1);
    // An atom list that names no atom, or holds a stray parenthesis, is an
    // error on "at" as on a code.
    for (const char* line : {"at )", "at c2 )", "at x9", "33 )"})
        EXPECT_EQ(readHydrogenDirectives({line, "33", "end"}, atoms, {"c"}).status, -1) << line;
    // A distance, B or serial that is no number in range is refused with its line.
    for (const std::string& line : std::vector<std::string>{"dist nan", "dist inf", "dist " + std::string(79 - 5, '9'), "b[ -1e99", "sn 1.x"}) {
        const HydrogenDirectives bad = readHydrogenDirectives({line, "end"}, atoms, {"c"});
        EXPECT_EQ(bad.status, -1) << line;
        EXPECT_EQ(bad.badLine, line);
    }
    const HydrogenDirectives n = readHydrogenDirectives({"name hyd", "di 1.08", "b[ 4.0", "end"}, atoms, {"c"});
    EXPECT_EQ(n.params.name, "hy");
    EXPECT_DOUBLE_EQ(n.params.distance, 1.08);
    EXPECT_DOUBLE_EQ(n.params.b, 4.0);
}

TEST(Hydrogen, FramesThatDefineNoPositionsPlaceNothing) {
    // A methyl on an atom without a further neighbour; an ethylene CH2 the
    // same; one hydrogen between two collinear neighbours; one hydrogen on a
    // planar centre of three neighbours requested as 31.
    {
        Fragment f;
        const int a = f.add("c", {5, 5, 5});
        const int b = f.add("c", {6.53, 5, 5});
        f.bond(a, b);
        const HydrogenResult r = run(f);
        EXPECT_EQ(r.placed, 0);
        EXPECT_TRUE(anyMessage(r, "do not define"));
        expectFinite(r);
    }
    {
        Fragment f;
        const int c = f.add("c", {5, 5, 5});
        f.bond(c, f.add("c", {6.3, 5, 5}));
        f.bond(c, f.add("c", {3.7, 5, 5}));
        const HydrogenResult r = run(f, {"21 c1", "end"});
        EXPECT_TRUE(hydrogensOf(r, c).empty());
        EXPECT_TRUE(anyMessage(r, "do not define"));
        expectFinite(r);
    }
    {
        Fragment f;
        const Vec3 o{5, 5, 5};
        const int c = f.add("c", o);
        for (double a : {0.0, 120.0, 240.0}) f.bond(c, f.add("c", at(o, 1.4, a)));
        const HydrogenResult r = run(f, {"31 c1", "end"});
        EXPECT_TRUE(hydrogensOf(r, c).empty());
        EXPECT_TRUE(anyMessage(r, "do not define"));
        expectFinite(r);
    }
}

TEST(Hydrogen, BondAcrossTheCellEdgeAndReplacedHydrogens) {
    // C1 near x = 0, C2 near x = 1 and C3 beyond it: the bond C1-C2 crosses
    // the cell edge; the methyl on C1 is still staggered against C3.
    Fragment f;
    const int c1 = f.add("c", {0.3, 5, 5});
    const int c2 = f.add("c", {8.77 + 0.0, 5, 5});  // 1.53 A from C1 across x = 10
    const int c3 = f.add("c", at({8.77, 5, 5}, 1.54, 70));
    f.bond(c1, c2);
    f.bond(c2, c3);
    // an old hydrogen on C1, replaced by the first new one
    const int h = f.add("h", {0.3, 5, 5.96});
    f.bond(c1, h);
    const HydrogenResult r = run(f);
    ASSERT_EQ(r.status, 0);
    const std::vector<Vec3> hs = hydrogensOf(r, c1);
    ASSERT_EQ(hs.size(), 3u);
    EXPECT_EQ(r.atoms[static_cast<size_t>(h - 1)].species, "h");
    EXPECT_EQ(r.source[static_cast<size_t>(h - 1)], -1) << "the old hydrogen's record holds a new one";
    const Vec3 x0 = f.cart[0], x1 = {f.cart[1][0] - kEdge, 5, 5}, x2 = {f.cart[2][0] - kEdge, f.cart[2][1], 5};
    for (const Vec3& p : hs) {
        Vec3 q = p;
        if (q[0] > 5) q[0] -= kEdge;
        EXPECT_NEAR(len(sub(q, x0)), 0.96, 1e-6);
        EXPECT_NEAR(angle(x1, x0, q), 109.5, 0.05);
    }
    Vec3 first = hs[0];
    if (first[0] > 5) first[0] -= kEdge;
    EXPECT_NEAR(std::fabs(torsion(x2, x1, x0, first)), 180.0, 1e-3);
    EXPECT_EQ(r.atoms.size(), f.species.size() + 2 + hydrogensOf(r, c2).size() + hydrogensOf(r, c3).size())
        << "three on C1 with one in the old record";
}

// The new hydrogens take the B of their parent; an anisotropic parent
// gives B(eq) = 4/3 (G11 b11 + G12 b12 + G13 b13 + G22 b22 + G23 b23 +
// G33 b33). In a monoclinic cell a = b = c = 10 A, beta = 100 degrees, only
// G13 = 100 cos 100 = -17.364818 of the cross terms is not 0: b = (0.01,
// 0.004, 0.006, 0.02, 0.005, 0.03) gives 4/3 (1 - 0.104189 + 2 + 3) =
// 7.861081.
TEST(Hydrogen, AnisotropicParentGivesItsEquivalentB) {
    const double cb = std::cos(100.0 / kDeg), sb = std::sin(100.0 / kDeg);
    HydrogenCrystal c = cubicP1();
    c.frame.g = {100, 0, 100 * cb, 0, 100, 0, 100 * cb, 0, 100};
    // the inverse of g
    const double det = 100 * 100 * 100 * sb * sb;
    c.gstar = {100 * 100 / det, 0, -100 * 100 * cb / det, 0, 1.0 / 100, 0, -100 * 100 * cb / det, 0, 100 * 100 / det};
    // Cartesian x along a, y along b; fractional z from the height over the ab plane
    auto frac = [&](const Vec3& x) {
        const double zf = x[2] / (kEdge * sb);
        return Vec3{(x[0] - kEdge * cb * zf) / kEdge, x[1] / kEdge, zf};
    };
    for (const bool aniso : {false, true}) {
        SCOPED_TRACE(aniso ? "anisotropic" : "isotropic");
        Terminal t(1.53);
        std::vector<HydrogenAtom> atoms;
        for (size_t k = 0; k < t.f.species.size(); ++k) {
            HydrogenAtom a;
            a.species = t.f.species[k];
            a.serial = static_cast<double>(k + 1);
            a.x = lists::Fractional(frac(t.f.cart[k]));
            a.u[0] = 2.5;
            a.label = t.f.species[k] + std::to_string(k + 1);
            atoms.push_back(a);
        }
        if (aniso) atoms[static_cast<size_t>(t.c1 - 1)].u = {0.01, 0.004, 0.006, 0.02, 0.005, 0.03};
        const HydrogenDirectives d = readHydrogenDirectives({"end"}, atoms, {"c", "n", "o", "h"});
        ASSERT_EQ(d.status, 0);
        const HydrogenResult r = generateHydrogens(c, atoms, t.f.bonds, std::vector<double>(atoms.size(), 0.0), d.codes,
                                                   d.params);
        ASSERT_EQ(r.status, 0);
        int found = 0;
        for (const crystal::BondTriple& b : r.bonds) {
            const int other = b.first == t.c1 ? b.second : b.second == t.c1 ? b.first : 0;
            if (other == 0 || r.atoms[static_cast<size_t>(other - 1)].species != "h") continue;
            EXPECT_NEAR(r.atoms[static_cast<size_t>(other - 1)].u[0], aniso ? 7.861081 : 2.5, 1e-6);
            ++found;
        }
        EXPECT_EQ(found, 3);
    }
}

TEST(Hydrogen, NeighbourAcrossAnInversionCentre) {
    // In P-1 the double bond C1=C1' crosses the centre at the origin; only
    // C1-C2 is in the bond table. The image search finds C1', so C1 gets one
    // hydrogen on the outer bisector of C2 and C1'.
    HydrogenCrystal centric = cubicP1();
    centric.frame.passes = 2;
    Fragment f;
    const Vec3 v{0.67, 0, 0};  // C1 at +v, C1' at -v
    const int c1 = f.add("c", v);
    const int c2 = f.add("c", {v[0] + 0.75, 1.299038, 0});
    f.bond(c1, c2);
    const HydrogenResult r = run(f, {"end"}, 0.77 * 1.1, centric);
    ASSERT_EQ(r.status, 0);
    const std::vector<Vec3> h = hydrogensOf(r, c1);
    ASSERT_EQ(h.size(), 1u);
    const Vec3 mirror{-v[0], 0, 0};
    EXPECT_NEAR(angle(f.cart[1], v, h[0]), 120.0, 1e-3);
    EXPECT_NEAR(angle(mirror, v, h[0]), 120.0, 1e-3);
    EXPECT_NEAR(h[0][2], 0.0, 1e-9);
    // Without the image search C1 is a terminal carbon on C2, which has no
    // further neighbour to orient a methyl group: nothing is placed.
    const HydrogenResult alone = run(f, {"end"}, 0.0, centric);
    EXPECT_TRUE(hydrogensOf(alone, c1).empty());
    EXPECT_TRUE(anyMessage(alone, "Atom c   1 its neighbours do not define"));
}

}  // namespace
}  // namespace zix::refine
