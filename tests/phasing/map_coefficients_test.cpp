// Map coefficients: grid rule, expansion over the symmetry, reflection and
// set choice, Sim weights; and the decisions at the end of a recycling run.
#include "phasing/map_coefficients.h"
#include "phasing/recycling_end.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>

using namespace zix::phasing;

namespace {

// A count is raised until it exceeds twice the largest index, has no prime factor above 5 and,
// along z, is even. The start is edge / fineness, so 49 intervals along z go to 50 = 2 x 5 x 5,
// because 49 is both odd and 7 x 7.
TEST(MapGrid, CountsAlongOneAxis) {
    struct Case {
        double edge, fineness;
        int maxIndex;
        bool z;
        int n;
    } cases[] = {
        {10.0, 0.3333, 14, false, 30},   // 30 > 28 and 30 = 2 3 5
        {10.0, 0.3333, 15, false, 32},   // 2 x 15 >= 30: 31, a prime, then 32
        {49 * 0.3333, 0.3333, 0, true, 50},  // odd z made even
        {14 * 0.3333, 0.3333, 0, false, 15},  // 14 = 2 x 7: 15 along x or y
        {14 * 0.3333, 0.3333, 0, true, 16},   // and 16 along z
        {0.1, 0.3333, 0, false, 2},           // 0 and 1 are never accepted
    };
    for (const Case& c : cases) EXPECT_EQ(gridCount(c.edge, c.fineness, c.maxIndex, c.z), c.n) << c.edge;
}

// At the given fineness the 60 angstrom edge needs about 180 points, above the limit for x, so
// mapgrd has to raise the fineness value.
TEST(MapGrid, CoarsenedUntilXFits) {
    const GridChoice g = mapgrd({60.0, 10.0, 10.0}, 0.33333334, {10, 5, 5});
    EXPECT_LE(g.nx, kMaxGridX);
    EXPECT_GT(g.fineness, 0.33333334);
    // The coarser fineness holds for the whole grid: y is counted with it too, although its 10
    // angstrom edge would have fitted as it was.
    EXPECT_EQ(g.ny, gridCount(10.0, g.fineness, 5, false));
    // An index that forces more than 150 points cannot be coarsened away.
    const GridChoice forced = mapgrd({60.0, 10.0, 10.0}, 0.33333334, {80, 5, 5});
    // Index 80 demands more than 160 points, and 161 = 7 x 23 is refused, so x cannot drop below
    // 162 at any fineness. The search must still end and return a count that agrees with its own
    // fineness.
    EXPECT_EQ(forced.nx, gridCount(60.0, forced.fineness, 80, false));
}

// P 21 21 21: x,y,z; -x+1/2,-y,z+1/2; -x,y+1/2,-z+1/2; x+1/2,-y+1/2,-z.
CoefficientSymmetry p212121() {
    CoefficientSymmetry s;
    // Each matrix is stored row by row, and its translation, in fractions of the cell edge, has
    // the same position in the other list. The identity comes first; the symmetry test relies on
    // that when it starts at operator 1.
    s.rotations = {{1, 0, 0, 0, 1, 0, 0, 0, 1},
                   {-1, 0, 0, 0, -1, 0, 0, 0, 1},
                   {-1, 0, 0, 0, 1, 0, 0, 0, -1},
                   {1, 0, 0, 0, -1, 0, 0, 0, -1}};
    s.translations = {{0, 0, 0}, {0.5, 0, 0.5}, {0, 0.5, 0.5}, {0.5, 0.5, 0}};
    return s;
}

// P 41: x,y,z; -y,x,z+1/4; -x,-y,z+1/2; y,-x,z+3/4.
CoefficientSymmetry p41() {
    CoefficientSymmetry s;
    s.rotations = {{1, 0, 0, 0, 1, 0, 0, 0, 1},
                   {0, -1, 0, 1, 0, 0, 0, 0, 1},
                   {-1, 0, 0, 0, -1, 0, 0, 0, 1},
                   {0, 1, 0, -1, 0, 0, 0, 0, 1}};
    s.translations = {{0, 0, 0}, {0, 0, 0.25}, {0, 0, 0.5}, {0, 0, 0.75}};
    return s;
}

// Direct Fourier sum at one point, without volume or scale, as a reference independent of the
// transform. The list holds one of each Friedel pair, so a term counts twice for its mate; 0 0 0
// is its own mate and counts once.
double density(const std::vector<MapCoefficient>& co, const std::array<double, 3>& x) {
    double rho = 0.0;
    for (const MapCoefficient& c : co) {
        const double arg = -2.0 * M_PI * (c.h * x[0] + c.k * x[1] + c.l * x[2]);
        const std::complex<double> f(c.re, c.im);
        const double v = (f * std::polar(1.0, arg)).real();
        rho += (c.h == 0 && c.k == 0 && c.l == 0) ? v : 2.0 * v;
    }
    return rho;
}

class MapSymmetry : public ::testing::TestWithParam<int> {};

// If the expansion gives every equivalent its proper phase shift, the density at x and at each
// image of x is equal. A wrong sign or translation in a single operator breaks this, which a count
// of coefficients would not show.
TEST_P(MapSymmetry, MapHasTheSymmetryOfTheGroup) {
    const CoefficientSymmetry sym = GetParam() == 0 ? p212121() : p41();
    // The fixed seed makes runs repeatable, but the standard leaves the distribution's algorithm
    // to the library, so rho can differ between platforms.
    std::mt19937 gen(5);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<UniqueCoefficient> unique;
    // General reflections of one quadrant, l > 0: no two are equivalent and
    // their phases are free.
    for (int h = 1; h <= 3; ++h)
        for (int k = GetParam() == 0 ? 1 : 0; k <= 3; ++k)
            for (int l = 1; l <= 3; ++l) {
                const double a = u(gen), b = u(gen);
                unique.push_back({h, k, l, a, b});
            }
    GridChoice grid{16, 16, 16, 0.33};
    const ExpandedCoefficients ex = expandCoefficients(unique, sym, grid, {3, 3, 3});
    ASSERT_EQ(ex.status, 0);
    for (const MapCoefficient& c : ex.coefficients)
        EXPECT_TRUE(c.l > 0 || (c.l == 0 && c.h > 0) || (c.l == 0 && c.h == 0 && c.k >= 0));
    const std::array<double, 3> x{0.123, 0.317, 0.71};
    const double rho = density(ex.coefficients, x);
    // A density near zero would let the comparison below pass with little meaning, so the point
    // must carry a real value.
    ASSERT_GT(std::abs(rho), 1e-3);
    for (size_t op = 1; op < sym.rotations.size(); ++op) {
        const auto& r = sym.rotations[op];
        const auto& t = sym.translations[op];
        // The image is y = R x + t, with element (i, j) of R at 3 * i + j.
        std::array<double, 3> y{};
        for (int i = 0; i < 3; ++i)
            y[static_cast<size_t>(i)] = r[static_cast<size_t>(3 * i)] * x[0] + r[static_cast<size_t>(3 * i + 1)] * x[1] +
                                        r[static_cast<size_t>(3 * i + 2)] * x[2] + t[static_cast<size_t>(i)];
        EXPECT_NEAR(density(ex.coefficients, y), rho, 1e-4) << "operator " << op;
    }
    EXPECT_GT(ex.sumF, 0.0);
    EXPECT_NEAR(mapScale(ex.sumF), 3000.0 / ex.sumF, 1e-12);
}

// The generator's names become part of the test names, where GoogleTest does not accept spaces;
// hence P212121 without them.
INSTANTIATE_TEST_SUITE_P(Groups, MapSymmetry, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 0 ? "P212121" : "P41"; });

TEST(MapCoefficientExpansion, RepeatedEquivalentsOnceAndHalfGridSkipped) {
    const CoefficientSymmetry sym = p212121();
    GridChoice grid{16, 16, 16, 0.33};
    // 0 2 0 maps onto itself or its mate under every operator: one code.
    ExpandedCoefficients ex = expandCoefficients({{0, 2, 0, 1.0, 0.0}}, sym, grid, {0, 0, 0});
    EXPECT_EQ(ex.coefficients.size(), 1u);
    // A general reflection gives four; an index of half the grid none.
    ex = expandCoefficients({{1, 2, 3, 1.0, 0.5}}, sym, grid, {0, 0, 0});
    // The operators turn 1 2 3 into 1 2 3, -1 -2 3, -1 2 -3 and 1 -2 -3. The last two are replaced
    // by their mates 1 -2 3 and -1 2 3, which leaves four distinct entries with l > 0.
    EXPECT_EQ(ex.coefficients.size(), 4u);
    EXPECT_EQ(ex.maxIndex, (std::array<int, 3>{1, 2, 3}));
    EXPECT_EQ(ex.grid.hmax, 1);
    EXPECT_EQ(ex.grid.lmax, 3);
    // Half of 16 is 8, and every equivalent of 8 1 1 keeps |h| = 8, so nothing remains.
    ex = expandCoefficients({{8, 1, 1, 1.0, 0.0}}, sym, grid, {0, 0, 0});
    EXPECT_TRUE(ex.coefficients.empty());
}

TEST(MapCoefficientExpansion, BreakAfterAFullRecord) {
    std::vector<UniqueCoefficient> unique;
    // The 46 reflections with h and k both nonzero give four coefficients each and the other 14
    // give two, 212 in all. The second poll therefore comes before the list is complete.
    for (int i = 1; i <= 60; ++i) unique.push_back({i % 7, i / 7, 1, 1.0, 0.0});
    int polls = 0;
    const ExpandedCoefficients ex = expandCoefficients(unique, p212121(), GridChoice{32, 32, 32, 0.33}, {0, 0, 0},
                                                       [&] { return ++polls == 2; });
    EXPECT_EQ(ex.status, 9);
    // A break keeps what was collected: two polls at 200 coefficients mean one poll per 100.
    EXPECT_EQ(ex.coefficients.size(), 200u);
}

TEST(MapReflectionChoice, CriteriaOfTheRecycling) {
    std::vector<NormalizedReflection> recs = {
        {1, 0, 0, 2.0, 50.0, 0.5, 0.0, 3 * 32768 + 7 * 32 + 1, 5.0},
        {0, 1, 0, 1.0, 10.0, 0.0, 0.0, 0, 4.0},
        {0, 0, 1, 0.0, 30.0, 0.0, 0.0, 0, 20.0},
    };
    // The same selection is changed step by step down to the end of the test, so each block
    // inherits the settings before it and the order of the blocks matters.
    MapSelection sel;
    sel.mode = 2;
    sel.threshold = 20.0;
    sel.scale = 4.0;
    sel.s2coef = {0.01, 0.02, 0.03, 0, 0, 0};
    MapReflections m = mapref(recs, sel);
    ASSERT_EQ(m.refl.size(), 2u);  // Fo 50 and 30 exceed 20
    EXPECT_DOUBLE_EQ(m.refl[0].amplitude, 100.0);  // sqrt(K) Fo
    EXPECT_DOUBLE_EQ(m.refl[0].weight, 2.0);
    EXPECT_DOUBLE_EQ(m.refl[0].s2, 0.01);
    // The 7 comes out of the packed code, from its term 7 * 32; the parts above and below it must
    // not leak in.
    EXPECT_EQ(m.refl[0].restriction, 7);
    EXPECT_EQ(m.sigmaMultiplier, -1.0);

    sel.sigmaData = true;
    sel.sigm = 2.0;  // Fo > 2 sigma: 50 > 10 and 10 > 8, not 30 > 40
    m = mapref(recs, sel);
    ASSERT_EQ(m.refl.size(), 2u);
    // Reflection 0 1 0 has Fo = 10, below the threshold of 20 that is still set: with sigma data
    // the sigma test replaces the threshold.
    EXPECT_EQ(m.refl[1].k, 1);
    EXPECT_EQ(m.sigmaMultiplier, 2.0);

    sel.sigmaData = false;
    sel.fomi = 40.0;  // replaces the threshold on modes 1 and 2
    EXPECT_EQ(mapref(recs, sel).refl.size(), 1u);
    // Mode 3 ignores fomi and returns to the threshold of 20, so Fo = 30 passes again.
    sel.mode = 3;
    EXPECT_EQ(mapref(recs, sel).refl.size(), 2u);

    sel.test = true;  // a positive E keeps a reflection
    m = mapref(recs, sel);
    EXPECT_EQ(m.refl.size(), 2u);
    sel.modified = true;  // u replaces E
    m = mapref(recs, sel);
    ASSERT_EQ(m.refl.size(), 1u);
    EXPECT_DOUBLE_EQ(m.refl[0].eobs, 0.5);

    // The test and modified flags are still set here, yet mode 1 drops nothing, not even the
    // record whose E and u are zero.
    sel.mode = 1;  // the E-map takes every record
    EXPECT_EQ(mapref(recs, sel).refl.size(), 3u);
}

// Ranks count from 1. With ten sets, 1000 gives the last one and 1001 the one before it, while a
// small positive request is taken as the rank itself.
TEST(PhaseSetChoice, RequestedKnownTangentAndBest) {
    std::vector<float> f(10, 0.5f);
    EXPECT_EQ(chooseSet(1001, f).rank, 9);
    EXPECT_EQ(chooseSet(1000, f).rank, 10);
    EXPECT_EQ(chooseSet(4, f).rank, 4);
    f[2] = 0.9f;
    f[5] = 0.9f;
    // Request 0 takes the highest figure, and the first of two equal ones. The chosen entry is
    // lowered by 100 in the caller's vector; that is the only memory between calls, so the vector
    // must be passed on unchanged for the next call to find rank 6.
    SetChoice c = chooseSet(0, f);
    EXPECT_EQ(c.rank, 3);
    EXPECT_TRUE(c.lowered);
    EXPECT_FLOAT_EQ(f[2], 0.9f - 100.0f);
    EXPECT_EQ(chooseSet(0, f).rank, 6);  // the next run takes the next best
    c = chooseSet(12, f);
    EXPECT_EQ(c.status, -1);
    EXPECT_EQ(c.message, "Set  12 has been required but only  10 sets are available");
    std::vector<float> none;
    EXPECT_EQ(chooseSet(0, none).message, "No sets of phases available");
}

TEST(SimWeights, CutKeepsTheStrongestFraction) {
    std::vector<MapReflection> r(6);
    const double args[] = {3.0, 2.0, 1.0, 0.4, 5.0, 0.2};
    for (size_t i = 0; i < r.size(); ++i) {
        r[i].simArg = args[i];
        r[i].simWeight = 0.5;
        r[i].eobs = 2.0;
        r[i].calcPhase = 90;
    }
    r[5].refWeight = 1.0;  // phased by the triplets: only the 0.5 rule applies
    simcut(r, 6, 0.4);      // 5 candidates, m = 2: cut at 3.0
    // The cut keeps values equal to it: of 5.0, 3.0, 2.0, 1.0 and 0.4 the second largest is 3.0,
    // so entries 0 and 4 stay. Entry 5 is not a candidate, but its 0.2 is below 0.5 and it loses
    // its weight as well.
    const double kept[] = {0.5, 0.0, 0.0, 0.0, 0.5, 0.0};
    for (size_t i = 0; i < r.size(); ++i) EXPECT_EQ(r[i].simWeight, kept[i]) << i;
    const auto co = simcof(r, 6);
    ASSERT_EQ(co.size(), 6u);
    // Weight 0.5 times E = 2.0 at 90 degrees gives a = cos 90 = 0 and b = sin 90 = 1. Reflections
    // with zero weight still have an entry, so positions match the input.
    EXPECT_NEAR(co[0].a, 0.0, 1e-12);
    EXPECT_NEAR(co[0].b, 1.0, 1e-12);
}

TEST(RecyclingEnd, Decisions) {
    struct Case {
        const char* what;
        EndInput in;
        EndAction action;
        int count;
        bool unsolved;
    } cases[] = {
        {"solved", {0.249, false, false, 0, 0, 10, false}, EndAction::accept, 1, false},
        {"next set", {0.30, false, false, 0, 0, 10, false}, EndAction::nextSet, 2, false},
        {"sets used up", {0.30, false, false, 0, 10, 10, false}, EndAction::newPhasing, 10, false},
        {"mixed adds one", {0.30, false, false, 0, 10, 10, true}, EndAction::nextSet, 11, false},
        {"explicit set", {0.30, false, false, 0, -1, 10, false}, EndAction::accept, -1, true},
        {"one", {0.30, false, true, 0, 0, 10, false}, EndAction::accept, 0, true},
        {"model edit", {0.30, false, false, 2, 0, 10, false}, EndAction::accept, 0, true},
        {"electrons", {0.015, true, false, 0, 10, 10, false}, EndAction::electronRerun, 10, false},
    };
    // Accept does not imply solved: three rows accept with unsolved set because no further set may
    // be tried. A count of 0 stands for the first run, so the next set is 2. The electron row asks
    // for a rerun although its R is far below the accepted 0.249.
    for (const Case& c : cases) {
        const EndDecision d = endDecision(c.in);
        EXPECT_EQ(d.action, c.action) << c.what;
        EXPECT_EQ(d.rerunCount, c.count) << c.what;
        EXPECT_EQ(d.unsolved, c.unsolved) << c.what;
    }
}

TEST(RecyclingEnd, CycleOutcomes) {
    struct Case {
        const char* what;
        int mode, sub, rec, state;
        double r, prev;
        bool stop;
        CycleOutcome out;
    } cases[] = {
        {"first pass", 2, 0, 100, 0, 0.5, 9999.9, false, CycleOutcome::accept},
        {"sub-cycle 3", 2, 3, 100, 0, 0.4, 0.5, false, CycleOutcome::accept},
        {"sub-cycle 5", 2, 5, 100, 0, 0.4, 0.5, false, CycleOutcome::intermediate},
        {"rec 4 ends at sub-cycle 3", 2, 3, 4, 0, 0.4, 0.5, false, CycleOutcome::last},
        {"rec 6 ends at sub-cycle 5", 2, 5, 6, 0, 0.4, 0.5, false, CycleOutcome::last},
        {"cycle 10 of rec 10", 6, 5, 10, 4, 0.2, 0.3, false, CycleOutcome::last},
        {"R rose after three cycles", 6, 5, 100, 4, 0.31, 0.3, false, CycleOutcome::rRose},
        {"R rose too early", 5, 5, 100, 3, 0.31, 0.3, false, CycleOutcome::accept},
        {"Break", 6, 5, 100, 4, 0.2, 0.3, true, CycleOutcome::interrupted},
    };
    // The rows also fix which rule wins. Sub-cycle 5 in mode 2 is intermediate, but with rec 6 the
    // end of the run takes precedence; a stop request yields interrupted even while R is falling.
    for (const Case& c : cases)
        EXPECT_EQ(cycleOutcome(c.mode, c.sub, c.rec, c.state, c.r, c.prev, c.stop), c.out) << c.what;
}

TEST(RecyclingEnd, CutAndFinalCodes) {
    // Entries 0..5; the last atom is entry 2 (height 40): peaks after it
    // above 20 stay.
    EXPECT_EQ(finalCut({100, 0, 201, 0, 0, 0}, {90, 60, 40, 30, 10, 25}), 5);
    // With no atom in the list there is no height to cut at, and both peaks stay.
    EXPECT_EQ(finalCut({0, 0}, {9, 8}), 2);
    std::vector<int> codes{103, -199, 5, -7};
    // Codes are rewritten in place and keep their sign: 103 becomes 303 and -7 becomes -207, while
    // 5 is left alone.
    finalCodes(codes, {100, 300, 0, 200}, 3);
    EXPECT_EQ(codes, (std::vector<int>{303, -100, 5, -207}));
}

}  // namespace
