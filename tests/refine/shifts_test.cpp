// The shift step: the packed Cholesky inversion, the shifts and e.s.d.s of
// small normal equations, the damping, the repair and rejection of atoms,
// equivalences with factors, and the B(equiv) alarm.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "control/blocks.h"
#include "platform/units.h"
#include "refine/shifts.h"
#include "refine/shifts_listing.h"
#include "tests/common/listing.h"
#include "tests/common/scratch.h"

using zix::control::resetAllBlocks;
using zix::platform::closeUnit;

namespace zix::refine {
namespace {

// Packed upper triangle of a dense symmetric matrix.
std::vector<float> pack(const std::vector<std::vector<double>>& a) {
    std::vector<float> p;
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t j = i; j < a.size(); ++j) p.push_back(static_cast<float>(a[i][j]));
    return p;
}

double packedAt(const std::vector<float>& p, int n, int i, int j) {
    if (i > j) std::swap(i, j);
    return p[static_cast<size_t>(i * n - i * (i - 1) / 2 + (j - i))];
}

TEST(Cholin, InverseOfARandomPositiveDefiniteMatrix) {
    for (int n : {1, 2, 7, 40}) {
        std::mt19937 rng(17u + static_cast<unsigned>(n));
        std::uniform_real_distribution<double> u(-1.0, 1.0);
        // A = B B^T + n I, well conditioned.
        std::vector<std::vector<double>> b(static_cast<size_t>(n), std::vector<double>(static_cast<size_t>(n)));
        for (auto& r : b)
            for (double& x : r) x = u(rng);
        std::vector<std::vector<double>> a(static_cast<size_t>(n), std::vector<double>(static_cast<size_t>(n), 0.0));
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                double s = i == j ? n : 0.0;
                for (int k = 0; k < n; ++k) s += b[static_cast<size_t>(i)][static_cast<size_t>(k)] * b[static_cast<size_t>(j)][static_cast<size_t>(k)];
                a[static_cast<size_t>(i)][static_cast<size_t>(j)] = s;
            }
        std::vector<float> p = pack(a);
        int row = -5;
        ASSERT_EQ(cholin(n, p, row), 0) << n;
        EXPECT_EQ(row, 0);
        // A times the inverse is the unit matrix.
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                double s = 0.0;
                for (int k = 0; k < n; ++k) s += a[static_cast<size_t>(i)][static_cast<size_t>(k)] * packedAt(p, n, k, j);
                EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 2e-5) << n << " " << i << " " << j;
            }
        // The solve takes the inverse as a symmetric matrix.
        std::vector<float> v(static_cast<size_t>(n)), x(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = static_cast<float>(i + 1);
        cholsv(n, p, v, x);
        for (int i = 0; i < n; ++i) {
            double s = 0.0;
            for (int k = 0; k < n; ++k) s += a[static_cast<size_t>(i)][static_cast<size_t>(k)] * x[static_cast<size_t>(k)];
            EXPECT_NEAR(s, i + 1.0, 1e-4 * (i + 1.0)) << n;
        }
    }
}

TEST(Cholin, SingularRows) {
    struct Case {
        const char* what;
        std::vector<std::vector<double>> a;
        int row;
    };
    const std::vector<Case> cases = {
        {"one parameter at the pivot floor", {{0.00000762939453125}}, 1},
        {"one parameter just above it", {{0.0000077}}, 0},
        {"first pivot zero", {{0.0, 0.0}, {0.0, 1.0}}, 1},
        {"second pivot positive but below the floor", {{1.0, 0.0}, {0.0, 0.000005}}, 2},
        {"a small but sound pivot", {{1.0, 0.0}, {0.0, 0.00001}}, 0},
        {"row 3 the sum of rows 1 and 2", {{2.0, 1.0, 3.0}, {1.0, 2.0, 3.0}, {3.0, 3.0, 6.0}}, 3},
        {"two equal parameters", {{4.0, 4.0}, {4.0, 4.0}}, 2},
        {"negative definite", {{1.0, 2.0}, {2.0, 1.0}}, 2},
    };
    for (const Case& c : cases) {
        std::vector<float> p = pack(c.a);
        int row = 0;
        const int got = cholin(static_cast<int>(c.a.size()), p, row);
        EXPECT_EQ(got, c.row == 0 ? 0 : -1) << c.what;
        EXPECT_EQ(row, c.row) << c.what;
    }
}

// A small refinement: atoms with the given parameters, every listed slot
// refined in one full block with the scale, on a diagonal normal matrix
// whose right-hand side gives the wanted shifts.
struct Fixture {
    std::vector<ShiftAtom> atoms;
    ParameterMap map;
    std::vector<ShiftParam> params;
    std::vector<float> diag;     // diagonal element of each parameter
    std::vector<float> wanted;   // its shift
    std::vector<float> words;
    float scale = 1.0f, overallB = 0.0f;
    std::array<float, 2> overallEsd{};

    int addAtom(const char* label, std::array<float, kSlots> p) {
        ShiftAtom a;
        a.label = label;
        a.symbol = "c ";
        a.serial = static_cast<float>(atoms.size() + 1);
        a.p = p;
        atoms.push_back(a);
        map.atoms.push_back(AtomParams{});
        return static_cast<int>(atoms.size());
    }
    void refine(int atom, int slot, float shift, float d = 1.0f) {
        AtomParams& m = map.atoms[static_cast<size_t>(atom - 1)];
        m.slots[static_cast<size_t>(slot - 1)].block = 1;
        ++m.count;
        params.push_back({atom, slot});
        diag.push_back(d);
        wanted.push_back(shift);
    }
    void refineScale(float shift) {
        map.scaleBlock = 1;
        params.push_back({kScaleAtom, 0});
        diag.push_back(1.0f);
        wanted.push_back(shift);
    }
    ShiftInput input(double m, int n) {
        const int np = static_cast<int>(params.size());
        words.assign(static_cast<size_t>(packedLength(np) + np), 0.0f);
        for (int i = 0, w = 0; i < np; ++i)
            for (int j = i; j < np; ++j, ++w)
                if (i == j) words[static_cast<size_t>(w)] = diag[static_cast<size_t>(i)];
        for (int i = 0; i < np; ++i)
            words[static_cast<size_t>(packedLength(np) + i)] = wanted[static_cast<size_t>(i)] * diag[static_cast<size_t>(i)];
        ShiftInput in;
        in.blocks.push_back({np, words});
        in.params = params;
        in.map = &map;
        in.m = m;
        in.n = n;
        in.cyclesLeft = 5;
        in.g = {100.0, 0.0, 0.0, 100.0, 0.0, 100.0};
        in.c = {0.0025, 0.0, 0.0, 0.0025, 0.0, 0.0025};
        return in;
    }
    ShiftResult run(ShiftInput in) { return formShifts(in, atoms, scale, overallB, overallEsd); }
};

constexpr std::array<float, kSlots> kIso = {0.1f, 0.2f, 0.3f, 3.0f, 0, 0, 0, 0, 0, 1.0f};
constexpr std::array<float, kSlots> kAniso = {0.1f, 0.2f, 0.3f, 0.01f, 0.001f, 0.0f, 0.01f, 0.0f, 0.01f, 1.0f};

TEST(FormShifts, ShiftsEsdsAndStatistics) {
    Fixture f;
    const int a = f.addAtom("c1", kIso);
    f.refine(a, 1, 0.01f, 4.0f);
    f.refine(a, 4, -0.5f, 1.0f);
    f.refineScale(0.25f);
    // M = 36 on 12 reflections and 3 parameters: sigma^2 = 4.
    ShiftResult r = f.run(f.input(36.0, 12));
    EXPECT_EQ(r.status, 5);
    EXPECT_FLOAT_EQ(r.goof, 2.0f);
    ASSERT_EQ(r.rows.size(), 3u);
    EXPECT_NEAR(r.rows[0].shift, 0.01f, 1e-7);
    EXPECT_NEAR(r.rows[0].esd, 1.0f, 1e-6);  // sqrt(4 / 4)
    EXPECT_NEAR(r.rows[1].esd, 2.0f, 1e-6);
    EXPECT_NEAR(r.rows[1].ratio, -0.25f, 1e-6);
    EXPECT_EQ(r.rows[0].name, "c1");
    EXPECT_EQ(r.rows[1].slotName, "b(iso)");
    EXPECT_EQ(r.rows[2].name, "scale");
    EXPECT_TRUE(r.rows[2].blockEnd);
    EXPECT_FLOAT_EQ(r.maxRatio, 0.25f);
    EXPECT_FLOAT_EQ(r.minRatio, 0.01f);
    EXPECT_NEAR(r.meanRatio, (0.01f + 0.25f + 0.125f) / 3.0f, 1e-6);
    EXPECT_NEAR(r.sumSquares, 0.0001f + 0.0625f + 0.015625f, 1e-6);
    EXPECT_NEAR(f.atoms[0].p[0], 0.11f, 1e-6);
    EXPECT_NEAR(f.atoms[0].p[3], 2.5f, 1e-6);
    EXPECT_NEAR(f.atoms[0].esd[3], 2.0f, 1e-6);
    EXPECT_FLOAT_EQ(f.atoms[0].refinedMark, 1.0f);
    EXPECT_FLOAT_EQ(f.scale, 1.25f);
    EXPECT_NEAR(f.overallEsd[0], 2.0f, 1e-6);
    EXPECT_TRUE(r.modified.empty());
}

TEST(FormShifts, EdgeCases) {
    struct Case {
        const char* what;
        float xShift, b22Shift, damp;
        int status, code;
        float x, b22;
    };
    // b22 of the anisotropic atom is 0.01 with e.s.d. 1 (M = 9, N = 12, P = 3).
    const std::vector<Case> cases = {
        {"damped 1.8 gives 0.9: no code", 1.8f, 0.0f, 0.5f, 5, 0, 0.1f + 0.9f, 0.01f},
        {"undamped 1.2: impossible shift", 1.2f, 0.0f, 1.0f, -2, -1, 1.3f, 0.01f},
        {"negative b22 replaced by its e.s.d.", 0.0f, -0.02f, 1.0f, 5, 2, 0.1f, 1.0f},
        // The negative b22 gives code 2 and is repaired, but the coordinate
        // shift still ends the cycle.
        {"both: code 2 listed, still impossible", 1.2f, -0.02f, 1.0f, -2, 2, 1.3f, 1.0f},
    };
    for (const Case& c : cases) {
        Fixture f;
        const int a = f.addAtom("c1", kAniso);
        f.refine(a, 1, c.xShift);
        f.refine(a, 7, c.b22Shift);
        f.refine(a, 9, 0.0f);
        ShiftInput in = f.input(9.0, 12);
        in.dampCoord = in.dampOther = c.damp;
        ShiftResult r = f.run(in);
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_NEAR(f.atoms[0].p[0], c.x, 1e-6) << c.what;
        EXPECT_NEAR(f.atoms[0].p[6], c.b22, 1e-6) << c.what;
        if (c.code == 0) {
            EXPECT_TRUE(r.modified.empty()) << c.what;
        } else {
            ASSERT_EQ(r.modified.size(), 1u) << c.what;
            EXPECT_EQ(r.modified[0].code, c.code) << c.what;
            EXPECT_EQ(r.modified[0].marks[0], c.status == -2 ? '*' : ' ') << c.what;
            EXPECT_EQ(r.modified[0].marks[6], c.code == 2 ? '*' : ' ') << c.what;
        }
    }
}

TEST(FormShifts, DampingHalvesEveryShiftAndTinyEsdsGiveRatioZero) {
    Fixture f;
    const int a = f.addAtom("c1", kIso);
    f.refine(a, 2, 0.02f);
    f.refine(a, 10, 0.2f);
    f.refineScale(0.4f);
    ShiftInput in = f.input(1e-20, 10);  // e.s.d.s far below 1e-7
    in.dampCoord = in.dampOther = 0.5f;
    ShiftResult r = f.run(in);
    for (const ShiftRow& row : r.rows) EXPECT_EQ(row.ratio, 0.0f);
    EXPECT_NEAR(r.applied[0][1], 0.01f, 1e-7);
    EXPECT_NEAR(r.applied[0][9], 0.1f, 1e-7);
    EXPECT_NEAR(r.overallShift[0], 0.2f, 1e-7);
    EXPECT_NEAR(f.scale, 1.2f, 1e-6);
}

// Atom 1 (c1) with x and y refined, atom 2 (h1), the scale refined, and
// equivalences in the map.
Fixture carbonAndHydrogen() {
    Fixture f;
    f.addAtom("c1", kIso);
    f.addAtom("h1", kIso);
    f.refine(1, 1, 0.03f);
    f.refine(1, 2, -0.02f);
    f.refineScale(0.0f);
    f.map.equivalences = true;
    return f;
}

TEST(FormShifts, EquivalencedSlotsFollowTheirMasterWithFactors) {
    Fixture f = carbonAndHydrogen();
    const int c1 = 1, h1 = 2;
    // h1 rides: x follows c1's x, y follows c1's y with the factor -0.5.
    f.map.factors = true;
    AtomParams& h = f.map.atoms[static_cast<size_t>(h1 - 1)];
    h.count = 1;
    h.slots[0] = {1, 1000, 0, c1, 1};
    h.slots[1] = {1, -500, 0, c1, 2};
    ShiftResult r = f.run(f.input(20.0, 13));
    EXPECT_NEAR(r.applied[1][0], 0.03f, 1e-7);
    EXPECT_NEAR(r.applied[1][1], 0.01f, 1e-7);
    EXPECT_EQ(r.applied[1][2], 0.0f);
    EXPECT_FLOAT_EQ(f.atoms[1].refinedMark, 1.0f);
}

// The e.s.d.s that list 5 gets: those of the refined parameters and of the
// parameters tied to them on the same atom; a coordinate riding on another
// atom and a parameter that is not refined have none, also when an earlier
// refinement left one in the atom's words.
TEST(FormShifts, EsdsOnlyOfParametersOfTheirOwn) {
    Fixture f = carbonAndHydrogen();
    const int c1 = 1, h1 = 2;
    // c1's z follows its own y (a site on a special position); h1 rides on
    // c1; c1's B and h1's B are fixed but carry e.s.d.s of an earlier cycle.
    AtomParams& c = f.map.atoms[static_cast<size_t>(c1 - 1)];
    c.slots[2] = {1, 1000, 0, c1, 2};
    AtomParams& h = f.map.atoms[static_cast<size_t>(h1 - 1)];
    h.count = 1;
    for (int k = 0; k < 3; ++k) h.slots[static_cast<size_t>(k)] = {1, 1000, 0, c1, k + 1};
    f.atoms[0].esd[3] = 0.5f;
    f.atoms[1].esd = {0.01f, 0.01f, 0.01f, 0.5f, 0, 0, 0, 0, 0, 0};
    ShiftResult r = f.run(f.input(20.0, 13));
    EXPECT_NEAR(r.applied[1][0], 0.03f, 1e-7);  // h1 moves with c1
    EXPECT_GT(f.atoms[0].esd[0], 0.0f);
    EXPECT_EQ(f.atoms[0].esd[2], f.atoms[0].esd[1]);
    EXPECT_EQ(f.atoms[0].esd[3], 0.0f);
    for (float e : f.atoms[1].esd) EXPECT_EQ(e, 0.0f);
}

TEST(FormShifts, OverallBCorrectionGoesIntoTheAtoms) {
    // Scale and overall B in one block with a coupling: the overall B's
    // shift (0.4) differs from the shift it would get alone (0.6 / 2), and
    // the difference moves the refined B of every atom, an anisotropic
    // atom's b(ij) by the s-squared coefficients.
    Fixture f;
    const int a = f.addAtom("c1", kIso);
    const int b = f.addAtom("c2", kAniso);
    f.refine(a, 4, 0.0f);
    f.refine(b, 4, 0.0f);
    f.refineScale(0.0f);
    f.map.overallBBlock = 1;
    f.params.push_back({kOverallBAtom, 0});
    f.diag.push_back(1.0f);
    f.wanted.push_back(0.0f);
    ShiftInput in = f.input(10.0, 20);
    // Rows x1, x2, scale, B: the scale-B element 1, their diagonal 2.
    const int np = 4;
    const float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 2, 1}, {0, 0, 1, 2}};
    for (int i = 0, w = 0; i < np; ++i)
        for (int j = i; j < np; ++j) f.words[static_cast<size_t>(w++)] = m[i][j];
    const float v[4] = {0.0f, 0.0f, 0.0f, 0.6f};
    for (int i = 0; i < np; ++i) f.words[static_cast<size_t>(packedLength(np) + i)] = v[i];
    ShiftResult r = f.run(in);
    EXPECT_NEAR(r.overallShift[1], 0.4f, 1e-6);
    EXPECT_NEAR(r.overallShift[0], -0.2f, 1e-6);
    EXPECT_NEAR(r.deltaB, 0.1f, 1e-6);
    EXPECT_NEAR(f.overallB, 0.4f, 1e-6);
    EXPECT_NEAR(f.atoms[0].p[3], 3.1f, 1e-6);
    EXPECT_NEAR(f.atoms[1].p[3], 0.01f + 0.0025f * 0.1f, 1e-7);
    EXPECT_EQ(f.atoms[1].p[6], kAniso[6]);  // b22 is not refined
}

TEST(FormShifts, TooFewReflectionsEndTheCycle) {
    for (int n : {2, 3}) {
        Fixture f;
        const int a = f.addAtom("c1", kIso);
        f.refine(a, 1, 0.01f);
        f.refine(a, 2, 0.01f);
        f.refineScale(0.1f);
        ShiftResult r = f.run(f.input(1.0, n));
        EXPECT_TRUE(r.tooFew) << n;
        EXPECT_EQ(r.status, -1) << n;
        EXPECT_FLOAT_EQ(f.atoms[0].p[0], 0.1f) << n;
        EXPECT_FLOAT_EQ(f.scale, 1.0f) << n;
    }
}

TEST(FormShifts, SingularBlockNamesItsParameter) {
    Fixture f;
    const int a = f.addAtom("c1", kIso);
    f.refine(a, 1, 0.01f);
    f.refine(a, 3, 0.01f, 0.0f);
    f.refineScale(0.1f);
    ShiftResult r = f.run(f.input(1.0, 10));
    EXPECT_TRUE(r.singular);
    EXPECT_EQ(r.status, -1);
    EXPECT_EQ(r.singularRow, 2);
    EXPECT_EQ(r.singularParam.atom, a);
    EXPECT_EQ(r.singularParam.slot, 3);
    EXPECT_FLOAT_EQ(f.atoms[0].p[0], 0.1f);
}

TEST(FormShifts, BequivAlarm) {
    struct Case {
        const char* what;
        int hot;          // atoms with a large B
        bool firstCycle;
        int cyclesLeft;
        float alarm;
        int count;
        size_t labels;
        int status;  // the cycles left as the step reports them
    };
    // Forty atoms of B = 1 and `hot` atoms of B = 60.
    const std::vector<Case> cases = {
        {"first cycle of many: threshold set, no alarm yet", 6, true, 5, 99999.0f, 0, 0, 5},
        {"first cycle, last cycle: six atoms, five named", 6, true, 1, 99999.0f, 6, 5, 1},
        {"later cycle keeps the threshold", 2, false, 0, 50.0f, 2, 2, 0},
        {"a threshold nobody reaches", 2, false, 0, 9999.0f, 0, 0, 0},
        // A scale pass spent a cycle as well: the step still went through.
        {"cycles overspent by a scale pass", 2, false, -1, 50.0f, 2, 2, 0},
    };
    for (const Case& c : cases) {
        Fixture f;
        for (int i = 0; i < 40; ++i) f.addAtom("c", {0.1f, 0.1f, 0.1f, 1.0f, 0, 0, 0, 0, 0, 1.0f});
        for (int i = 0; i < c.hot; ++i) f.addAtom("hot", {0.1f, 0.1f, 0.1f, 60.0f, 0, 0, 0, 0, 0, 1.0f});
        f.refine(1, 1, 0.0f);
        f.refineScale(0.0f);
        ShiftInput in = f.input(1.0, 100);
        in.firstCycle = c.firstCycle;
        in.cyclesLeft = c.cyclesLeft;
        in.alarm = c.alarm;
        ShiftResult r = f.run(in);
        if (c.firstCycle) {
            EXPECT_TRUE(r.meanBequivSet) << c.what;
            const float mean = (40.0f + 60.0f * static_cast<float>(c.hot)) / static_cast<float>(40 + c.hot);
            EXPECT_NEAR(r.meanBequiv, mean, 1e-4) << c.what;
            EXPECT_NEAR(r.alarm, 5.0f * mean, 1e-3) << c.what;
        } else {
            EXPECT_FALSE(r.meanBequivSet) << c.what;
            EXPECT_EQ(r.alarm, c.alarm) << c.what;
        }
        EXPECT_EQ(r.alarmCount, c.count) << c.what;
        EXPECT_EQ(r.alarmLabels.size(), c.labels) << c.what;
        EXPECT_EQ(r.status, c.status) << c.what;
    }
}

TEST(FormShifts, BequivOfAnAnisotropicAtom) {
    ShiftAtom a;
    a.p = {0, 0, 0, 0.01f, 0.002f, 0.0f, 0.02f, 0.0f, 0.03f, 1.0f};
    const std::array<double, 6> g = {50.0, -10.0, 0.0, 60.0, 0.0, 70.0};
    EXPECT_NEAR(equivalentB(a, g), 4.0 / 3.0 * (0.5 - 0.02 + 1.2 + 2.1), 1e-6);
    a.p[8] = 0.0f;
    a.p[3] = 4.5f;
    EXPECT_FLOAT_EQ(static_cast<float>(equivalentB(a, g)), 4.5f);
}

// The listing of a step: the table of shifts at verbosity 2, the
// statistics, the atom table and the modified atoms; the singularity and
// B(equiv) messages in their boxes.
TEST(ShiftListing, TablesAndMessages) {
    struct Case {
        const char* what;
        int verbosity;
        bool singular;
        std::vector<std::string> present, absent;
    };
    const std::vector<Case> cases = {
        {"verbosity 2", 2, false,
         {"form the new coordinate list version 1a created 01/4/85,", "blk num.par num.par.b name par shift.cal. e.s.d. ratio",
          "1 1 1 c1 x 1.20000 1.00000 1.20000", "1 3 3 c1 b(33) 0.00000 1.00000 0.00000",
          "minimum (shift/e.s.d.) = 0.00", "maximum (shift/e.s.d.) = 1.20", "sum of the squares of the (shift/e.s.d.) = 1.44",
          "2 overall parameter(s)", "correction to isotropic temperature factor = 0.00000",
          "c1 c 1. 1.30000 0.20000 0.30000 0.01000 0.00100 0.00000 1.00000 0.00000 0.01000 1.00000",
          "2 warning! the following atoms are modified:",
          "c1 c 1. 1.30000* 0.20000 0.30000 0.01000 0.00100 0.00000 1.00000* 0.00000 0.01000 1.00000",
          "average value of B(equiv) ="},
         {"singularity"}},
        {"verbosity 0", 0, false, {"minimum (shift/e.s.d.) = 0.00", "average value of B(equiv) ="},
         {"form the new coordinate list", "overall parameter(s)", "warning! the following atoms"}},
        {"singular", 0, true, {"singularity - relative parameter 2 --> c1 b(22)"}, {"minimum (shift/e.s.d.)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetAllBlocks();
        zix::testing::ScratchDir dir("zixshf_");
        ASSERT_TRUE(zix::testing::openListing(dir.file("l.out")));
        Fixture f;
        const int a = f.addAtom("c1", kAniso);
        f.refine(a, 1, 1.2f);
        f.refine(a, 7, c.singular ? 0.0f : -0.02f, c.singular ? 0.0f : 1.0f);
        f.refine(a, 9, 0.0f);
        ShiftInput in = f.input(9.0, 12);
        in.firstCycle = true;
        const ShiftResult r = f.run(in);
        listShifts(r, f.atoms, c.verbosity, 12, 3);
        const std::string text = zix::testing::flat(zix::testing::readListing(dir.file("l.out")));
        for (const std::string& s : c.present) EXPECT_NE(text.find(zix::testing::flat(s)), std::string::npos) << s << "\n" << text;
        for (const std::string& s : c.absent) EXPECT_EQ(text.find(zix::testing::flat(s)), std::string::npos) << s;
        closeUnit(6);
    }
}

TEST(ShiftListing, BequivAlarmMessage) {
    for (int hot : {2, 6}) {
        resetAllBlocks();
        zix::testing::ScratchDir dir("zixshf_");
        ASSERT_TRUE(zix::testing::openListing(dir.file("l.out")));
        Fixture f;
        for (int i = 0; i < 40; ++i) f.addAtom("c", {0.1f, 0.1f, 0.1f, 1.0f, 0, 0, 0, 0, 0, 1.0f});
        for (int i = 0; i < hot; ++i) f.addAtom(i == 0 ? "o1" : "o2", {0.1f, 0.1f, 0.1f, 60.0f, 0, 0, 0, 0, 0, 1.0f});
        f.refine(1, 1, 0.0f);
        ShiftInput in = f.input(1.0, 100);
        in.cyclesLeft = 0;
        in.alarm = 50.0f;
        listShifts(f.run(in), f.atoms, -1, 100, 1);
        const std::string text = zix::testing::boxed(zix::testing::readListing(dir.file("l.out")));
        // The box title and the module name stand before the text.
        const std::string want = hot == 2 ? ": 2 atoms have b(equiv) > 50.0 : o1 o2"
                                          : ":at least 5 atoms have b(equiv) > 50.0 : o1 o2 o2 o2 o2";
        EXPECT_NE(zix::testing::flat(text).find(want), std::string::npos) << text;
        closeUnit(6);
    }
}

}  // namespace
}  // namespace zix::refine
