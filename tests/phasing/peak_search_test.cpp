// Peak search on synthetic maps with known maxima.
#include "phasing/peak_search.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace zix::phasing;

namespace {

constexpr std::array<double, 9> identity{1, 0, 0, 0, 1, 0, 0, 0, 1};

PeakCrystal orthorhombicP1(double a, double b, double c) {
    PeakCrystal cr;
    cr.a = a, cr.b = b, cr.c = c;
    cr.rotations = {identity};
    cr.translations = {{0, 0, 0}};
    return cr;
}

struct TestMap {
    int nx, ny, nz;
    std::vector<std::int32_t> rows;
    TestMap(int x, int y, int z) : nx(x), ny(y), nz(z), rows(static_cast<size_t>(x) * y * z, 0) {}
    std::int32_t& at(int x, int y, int z) { return rows[(static_cast<size_t>(y) * nz + z) * nx + x]; }
    IntegerMap view() const { return {rows.data(), nx, ny, nz}; }
    // Adds a Gaussian of the given height and width (angstroms) at a
    // fractional position, with its periodic images.
    void addGaussian(const PeakCrystal& cr, std::array<double, 3> p, double height, double sigma) {
        for (int y = 0; y < ny; ++y)
            for (int z = 0; z < nz; ++z)
                for (int x = 0; x < nx; ++x) {
                    double d[3] = {double(x) / nx - p[0], double(y) / ny - p[1], double(z) / nz - p[2]};
                    for (double& v : d) v -= std::round(v);
                    const double r2 = d[0] * d[0] * cr.a * cr.a + d[1] * d[1] * cr.b * cr.b + d[2] * d[2] * cr.c * cr.c;
                    at(x, y, z) += static_cast<std::int32_t>(std::lround(height * std::exp(-r2 / (2 * sigma * sigma))));
                }
    }
};

// Distance in angstroms between fractional points of an orthogonal cell, modulo whole cells.
double distance(const PeakCrystal& cr, std::array<double, 3> p, const Peak& q) {
    double d[3] = {p[0] - q.x, p[1] - q.y, p[2] - q.z};
    for (double& v : d) v -= std::round(v);
    return std::sqrt(d[0] * d[0] * cr.a * cr.a + d[1] * d[1] * cr.b * cr.b + d[2] * d[2] * cr.c * cr.c);
}

// The table holds exactly these peaks, by height and x, in this order.
void expectHeightsAndX(const PeakSearchResult& r, const std::vector<std::pair<float, float>>& expected, float tolerance) {
    ASSERT_EQ(r.peaks.size(), expected.size());
    for (size_t j = 0; j < expected.size(); ++j) {
        EXPECT_FLOAT_EQ(r.peaks[j].height, expected[j].first) << "peak " << j;
        EXPECT_NEAR(r.peaks[j].x, expected[j].second, tolerance) << "peak " << j;
    }
}

PeakSearchInput searchOf(const TestMap& m, const PeakCrystal& cr, int npk, int npk2) {
    PeakSearchInput in;
    in.map = m.view();
    in.crystal = cr;
    in.npk = npk;
    in.npk2 = npk2;
    return in;
}

TEST(PeakSearch, FindsOffGridGaussiansAtTheirPositions) {
    const PeakCrystal cr = orthorhombicP1(10, 12, 14);
    TestMap m(40, 48, 56);  // 0.25 angstrom steps
    const std::vector<std::array<double, 3>> atoms = {
        {0.112, 0.237, 0.341}, {0.523, 0.611, 0.097}, {0.807, 0.143, 0.733}, {0.301, 0.881, 0.512}, {0.658, 0.402, 0.903}};
    for (size_t a = 0; a < atoms.size(); ++a) m.addGaussian(cr, atoms[a], 1000.0 - 100.0 * a, 0.35);
    const PeakSearchResult r = pkgrid3(searchOf(m, cr, 20, 20));
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(r.peaks.size(), atoms.size());
    // Fewer peaks than wanted: passes at thresholds 0, -100 and -200.
    EXPECT_EQ(r.passes, 3);
    EXPECT_EQ(r.threshold, -200);
    for (size_t a = 0; a < atoms.size(); ++a) {
        EXPECT_LT(distance(cr, atoms[a], r.peaks[a]), 0.05) << "atom " << a;
        EXPECT_NEAR(r.peaks[a].height, 1000.0 - 100.0 * a, 120.0);  // the grid value, not the top
    }
}

TEST(PeakSearch, NeighbourRuleAndCellEdge) {
    const PeakCrystal cr = orthorhombicP1(10, 10, 10);
    TestMap m(20, 20, 20);
    // A flat maximum of two equal points along x: the first one is the peak.
    m.at(6, 5, 5) = 300;
    m.at(7, 5, 5) = 300;
    // A spike on the face x = 0: its neighbours wrap, and x comes out as 1.0.
    m.at(0, 12, 8) = 500;
    // A corner neighbour does not count: a lower point diagonal in all three
    // axes (0.87 angstrom away, beyond the merging distance) is a peak too.
    m.at(10, 10, 10) = 400;
    m.at(11, 11, 11) = 200;
    const PeakSearchResult r = pkgrid3(searchOf(m, cr, 20, 20));
    expectHeightsAndX(r, {{500.0f, 1.0f}, {400.0f, 0.5f}, {300.0f, 0.3f}, {200.0f, 0.55f}}, 0.05f);
    EXPECT_FLOAT_EQ(r.peaks[0].y, 0.6f);
    EXPECT_FLOAT_EQ(r.peaks[0].z, 0.4f);
    EXPECT_GT(r.peaks[2].x, 6.0f / 20);  // refined towards its equal neighbour
}

TEST(PeakSearch, MergesNearbyAndSymmetryEquivalentPeaks) {
    // 0.25 angstrom grid: spikes two steps apart (0.5 angstrom) merge, four steps apart (1.0) do not.
    PeakCrystal cr = orthorhombicP1(5, 5, 5);
    TestMap m(20, 20, 20);
    m.at(4, 4, 4) = 400;
    m.at(6, 4, 4) = 500;
    m.at(4, 12, 4) = 450;  // found first and higher: the later 350 is dropped
    m.at(6, 12, 4) = 350;
    m.at(14, 4, 4) = 300;
    m.at(18, 4, 4) = 200;
    PeakSearchResult r = pkgrid3(searchOf(m, cr, 20, 20));
    expectHeightsAndX(r, {{500.0f, 0.3f}, {450.0f, 0.2f}, {300.0f, 0.7f}, {200.0f, 0.9f}}, 1e-6f);

    // P-1: a spike and its inverse are one peak; only sections 0 .. ny div 2
    // are searched, the plane y = 1/2 (its own mate) included.
    cr.rotations.push_back({-1, 0, 0, 0, -1, 0, 0, 0, -1});
    cr.translations.push_back({0, 0, 0});
    cr.rotations.resize(1);
    cr.translations.resize(1);
    cr.centrosymmetric = true;
    TestMap c(20, 20, 20);
    c.at(3, 5, 7) = 600;
    c.at(17, 15, 13) = 600;
    c.at(2, 8, 2) = 350;    // near y = 0.4 (section 8, searched)
    c.at(18, 12, 18) = 350;
    c.at(5, 11, 5) = 250;   // section 11: not searched, its mate at section 9 is
    c.at(15, 9, 15) = 250;
    c.at(16, 10, 10) = 300;  // on the plane y = 1/2, with its mate
    c.at(4, 10, 10) = 300;
    r = pkgrid3(searchOf(c, cr, 20, 20));
    ASSERT_EQ(r.peaks.size(), 4u);
    EXPECT_FLOAT_EQ(r.peaks[0].height, 600.0f);
    EXPECT_FLOAT_EQ(r.peaks[0].y, 0.25f);
    EXPECT_FLOAT_EQ(r.peaks[1].y, 0.4f);
    EXPECT_FLOAT_EQ(r.peaks[2].height, 300.0f);
    EXPECT_FLOAT_EQ(r.peaks[2].y, 0.5f);
    EXPECT_FLOAT_EQ(r.peaks[3].y, 0.45f);
    for (const Peak& p : r.peaks) EXPECT_LE(p.y, 0.5f);
}

TEST(PeakSearch, FullTableKeepsTheHighestPeaks) {
    const PeakCrystal cr = orthorhombicP1(20, 20, 20);
    TestMap m(40, 40, 40);
    // 125 isolated spikes on a 8-step lattice, rising in scan order (section,
    // then x, then z), so that every later spike passes the threshold.
    int height = 100;
    for (int y = 2; y < 40; y += 8)
        for (int x = 2; x < 40; x += 8)
            for (int z = 2; z < 40; z += 8) m.at(x, y, z) = height += 7;
    for (auto [npk, npk2] : {std::pair{10, 10}, std::pair{30, 12}, std::pair{1, 1}}) {
        const PeakSearchResult r = pkgrid3(searchOf(m, cr, npk, npk2));
        ASSERT_GE(static_cast<int>(r.peaks.size()), std::max(npk2, 2));
        // The table never outgrows its limit, and the highest peaks survive every cut.
        EXPECT_LE(static_cast<int>(r.peaks.size()), 2 * npk);
        for (size_t j = 0; j < r.peaks.size(); ++j) EXPECT_FLOAT_EQ(r.peaks[j].height, float(height) - 7.0f * j);
        EXPECT_EQ(r.passes, 1);
        EXPECT_GT(r.threshold, 0);
    }
}

TEST(PeakSearch, BreakEndsTheSearchAboveTheFirstCycle) {
    const PeakCrystal cr = orthorhombicP1(5, 5, 5);
    TestMap m(10, 10, 10);
    m.at(3, 3, 3) = 100;
    PeakSearchInput in = searchOf(m, cr, 20, 20);
    in.breakRequested = [] { return true; };
    EXPECT_EQ(pkgrid3(in).status, 0);
    in.cycle = 2;
    EXPECT_EQ(pkgrid3(in).status, 9);
}

// The same table, status and passes, entry for entry and bit for bit.
void expectSameSearch(const PeakSearchResult& a, const PeakSearchResult& b, const std::string& what) {
    EXPECT_EQ(a.status, b.status) << what;
    EXPECT_EQ(a.threshold, b.threshold) << what;
    EXPECT_EQ(a.passes, b.passes) << what;
    ASSERT_EQ(a.peaks.size(), b.peaks.size()) << what;
    for (size_t j = 0; j < a.peaks.size(); ++j) {
        const Peak &p = a.peaks[j], &q = b.peaks[j];
        EXPECT_TRUE(p.x == q.x && p.y == q.y && p.z == q.z && p.height == q.height) << what << ", peak " << j;
    }
}

TEST(PeakSearch, TableDoesNotDependOnTheThreadCount) {
    // Noise of few levels gives maxima in every section, plateaus that reach
    // across neighbouring sections (where the previous and following
    // neighbours are judged differently) and, with few peaks wanted, a table
    // cut many times over, whose rising minimum must be seen in scan order.
    TestMap m(12, 24, 10);
    unsigned seed = 12345u;
    for (auto& v : m.rows) {
        seed = seed * 1103515245u + 12345u;
        v = static_cast<std::int32_t>((seed >> 16) % 9) * 40 - 120;
    }
    // A plateau on the wrap from the last section to the first, and one
    // over two sections in the middle.
    for (int y : {23, 0, 7, 8}) m.at(5, y, 4) = 400;
    PeakCrystal inversion = orthorhombicP1(6, 12, 5);
    inversion.centrosymmetric = true;
    PeakCrystal screw = orthorhombicP1(6, 12, 5);
    screw.rotations.push_back({-1, 0, 0, 0, 1, 0, 0, 0, -1});
    screw.translations.push_back({0, 0.5, 0});
    const std::vector<std::pair<std::string, PeakCrystal>> crystals = {
        {"P 1", orthorhombicP1(6, 12, 5)}, {"P -1", inversion}, {"P 21", screw}};
    for (const auto& [name, cr] : crystals)
        for (auto [npk, npk2] : {std::pair{3, 3}, std::pair{20, 20}, std::pair{250, 240}}) {
            for (ProjectionAxis axis : {ProjectionAxis::none, ProjectionAxis::x}) {
                PeakSearchInput in = searchOf(m, cr, npk, npk2);
                in.projection = axis;
                const PeakSearchResult serial = pkgrid3(in);
                ASSERT_FALSE(serial.peaks.empty());
                for (int threads : {2, 3, 8}) {
                    in.threads = threads;
                    expectSameSearch(serial, pkgrid3(in),
                                     name + " npk " + std::to_string(npk) + " threads " + std::to_string(threads));
                }
            }
            // A Break in the middle leaves the same part of the table.
            PeakSearchInput in = searchOf(m, cr, npk, npk2);
            in.cycle = 2;
            PeakSearchResult first;
            for (int threads : {1, 8}) {
                in.threads = threads;
                int calls = 0;
                in.breakRequested = [&calls] { return ++calls == 6; };
                const PeakSearchResult r = pkgrid3(in);
                EXPECT_EQ(r.status, 9);
                EXPECT_EQ(calls, 6);
                if (threads == 1) first = r;
                else expectSameSearch(first, r, name + " after a Break");
            }
        }
}

TEST(PeakSearchTables, EquivalentsCountsAndOccupancies) {
    // I-centred, centrosymmetric, two operators: 2 x 2 x 2 equivalents.
    PeakCrystal cr = orthorhombicP1(5, 5, 5);
    cr.rotations.push_back({-1, 0, 0, 0, 1, 0, 0, 0, -1});
    cr.translations.push_back({0, 0.5, 0});
    cr.centrosymmetric = true;
    cr.lattice = 5;
    const auto centring = setctr(cr.lattice);
    ASSERT_EQ(centring.size(), 2u);
    const std::array<double, 3> p{0.1, 0.2, 0.3};
    auto e = symeqv(1, cr, centring, p);
    EXPECT_DOUBLE_EQ(e[0], 0.1);
    e = symeqv(2, cr, centring, p);   // second operator
    EXPECT_DOUBLE_EQ(e[0], -0.1);
    EXPECT_DOUBLE_EQ(e[1], 0.7);
    e = symeqv(3, cr, centring, p);   // identity plus centring
    EXPECT_DOUBLE_EQ(e[2], 0.8);
    e = symeqv(5, cr, centring, p);   // inverted half
    EXPECT_DOUBLE_EQ(e[0], -0.1);
    EXPECT_DOUBLE_EQ(e[1], -0.2);
    EXPECT_EQ(setctr(6).size(), 4u);
    EXPECT_EQ(setctr(7).size(), 3u);

    // Half-search flag.
    EXPECT_EQ(halfSearchFlag(cr), -1);
    PeakCrystal p21 = orthorhombicP1(5, 5, 5);
    EXPECT_EQ(halfSearchFlag(p21), 0);
    p21.rotations.push_back({-1, 0, 0, 0, 1, 0, 0, 0, -1});
    p21.translations.push_back({0, 0.5, 0});
    EXPECT_EQ(halfSearchFlag(p21), 0);
    p21.translations.back() = {0.5, 0.5, 0};
    EXPECT_EQ(halfSearchFlag(p21), 1);
    p21.rotations.back() = {1, 0, 0, 0, -1, 0, 0, 0, 1};
    p21.translations.back() = {0, 0, 0.5};
    EXPECT_EQ(halfSearchFlag(p21), -1);

    // Peak counts from the atoms per asymmetric unit.
    EXPECT_EQ(initialPeakCounts(2.0, 0), (std::array<int, 2>{20, 20}));
    EXPECT_EQ(initialPeakCounts(30.0, 0), (std::array<int, 2>{76, 93}));
    EXPECT_EQ(initialPeakCounts(1000.0, 0), (std::array<int, 2>{480, 480}));
    EXPECT_EQ(initialPeakCounts(30.0, 7), (std::array<int, 2>{7, 7}));

    // Occupancies: a peak on a twofold site counts one half; one whose
    // occupancy exceeds 1.2 N is dropped.
    std::vector<Peak> peaks(5);
    for (int j = 0; j < 5; ++j) peaks[j].height = 100.0f - j;
    peaks[4].height = 0.0f;
    auto occ = assignPeakOccupancies(peaks, 2.0, 2, [](const Peak& p) { return p.height == 99.0f ? 2 : 1; });
    EXPECT_EQ(occ.count, 4);
    EXPECT_EQ(occ.nfit, 2);   // 1 + 0.5 <= 2, then 2.5
    EXPECT_FLOAT_EQ(peaks[1].occupancy, 0.5f);
    std::vector<Peak> few(3);
    for (int j = 0; j < 3; ++j) few[j].height = 50.0f - j;
    occ = assignPeakOccupancies(few, 0.5, 1, [](const Peak& p) { return p.height == 50.0f ? 1 : 2; });
    ASSERT_EQ(few.size(), 2u);  // occupancy 1 exceeds 0.6: the first peak goes
    EXPECT_FLOAT_EQ(few[0].height, 49.0f);
    EXPECT_EQ(occ.nfit, 2);
}

TEST(PeakSearchTables, SortIsLargestFirst) {
    std::vector<Peak> peaks;
    for (float h : {3.0f, 9.0f, 1.0f, 9.0f, 4.0f, 7.0f, 2.0f, 8.0f, 5.0f}) peaks.push_back(Peak{0, 0, 0, h, 0, 0});
    pksort(peaks, 9);
    for (size_t j = 1; j < peaks.size(); ++j) EXPECT_GE(peaks[j - 1].height, peaks[j].height);
}

}  // namespace
