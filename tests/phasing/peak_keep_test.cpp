// Peaks kept after a search, and the projection search.
#include "phasing/peak_keep.h"
#include "phasing/peak_find.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zix::phasing;

namespace {

struct KeepCase {
    const char* what;
    PeakKeepInput in;
    int npk, npk2, working;
};

TEST(PeakKeep, CountsFromTheFitAndTheRecycling) {
    auto input = [](int nfit, int count) {
        PeakKeepInput in;
        in.nfit = nfit;
        in.count = count;
        return in;
    };
    PeakKeepInput fifth = input(30, 100);
    fifth.subCycle = 5;
    PeakKeepInput third = input(30, 100);
    third.cycle = 3;
    PeakKeepInput asked = input(30, 100);
    asked.requested = 40;
    PeakKeepInput recycled = input(30, 100);
    recycled.recyclingCount = 100;
    recycled.rFactor = 0.25;
    recycled.recyclingStep = true;
    recycled.previous = 10;
    PeakKeepInput stateSet = recycled;
    stateSet.recyclingStateSet = true;
    const KeepCase cases[] = {
        // e = int(30 x 0.66) = 19; npk = (209 + 13) div 9 = 24; npk2 = 58 div 2 = 29, so npk := 29.
        {"fraction", input(30, 100), 29, 29, 19},
        {"fifthSubCycle", fifth, 33, 33, 22},    // e = 19 + 3: npk 28, npk2 33
        {"thirdCycle", third, 30, 30, 20},       // e = 19 + 1
        {"fewFits", input(8, 100), 12, 12, 8},   // no fraction at 10 or less: npk 11 raised to npk2 12
        {"fewPeaks", input(8, 3), 3, 3, 8},      // fewer than 5 peaks in the table
        {"noFit", input(0, 50), 5, 0, 5},        // e = 0 takes npk
        {"requested", asked, 40, 40, 30},
        // t = 0.5: int(0.5 x (29 - 10) + 10) = 19.
        {"recycled", recycled, 19, 29, 19},
        // the state word makes the working count the previous one: int(0.5 x 10 + 19).
        {"stateSet", stateSet, 24, 29, 19},
    };
    for (const KeepCase& c : cases) {
        const PeakKeepResult r = keptPeakCounts(c.in);
        EXPECT_EQ(r.npk, c.npk) << c.what;
        EXPECT_EQ(r.npk2, c.npk2) << c.what;
        EXPECT_EQ(r.working, c.working) << c.what;
    }
}

TEST(PeakSearchProjection, ScansOneLayerAndKeepsEqualNeighbours) {
    // A z projection: the map is the same on every z row, with one maximum at x = y = 0.
    const int nx = 12, ny = 12, nz = 4;
    std::vector<std::int32_t> rows(static_cast<size_t>(nx) * ny * nz, 0);
    const double step = 2.0 * std::acos(-1.0) / 12.0;
    for (int y = 0; y < ny; ++y)
        for (int z = 0; z < nz; ++z)
            for (int x = 0; x < nx; ++x)
                rows[(static_cast<size_t>(y) * nz + z) * nx + x] =
                    static_cast<std::int32_t>(std::lround(1000.0 * (std::cos(step * x) + std::cos(step * y))));
    PeakSearchInput in;
    in.map = {rows.data(), nx, ny, nz};
    in.crystal.a = in.crystal.b = 10.0;
    in.crystal.c = 3.0;
    in.crystal.rotations = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    in.crystal.translations = {{0, 0, 0}};
    in.projection = ProjectionAxis::z;
    PeakSearchResult r = pkgrid3(in);
    ASSERT_EQ(r.peaks.size(), 1u);
    EXPECT_FLOAT_EQ(r.peaks[0].height, 2000.0f);
    EXPECT_FLOAT_EQ(r.peaks[0].x, 1.0f);
    EXPECT_FLOAT_EQ(r.peaks[0].y, 0.0f);
    EXPECT_FLOAT_EQ(r.peaks[0].z, 0.0f);
    // The same map searched in three dimensions: its equal z neighbours stop every peak.
    in.projection = ProjectionAxis::none;
    r = pkgrid3(in);
    EXPECT_TRUE(r.peaks.empty());
}

}  // namespace

namespace {

TEST(PeakFind, PattersonStoresThePeaksThatFitTheContent) {
    const int n = 10;
    std::vector<std::int32_t> rows(static_cast<size_t>(n) * n * n, 0);
    rows[(static_cast<size_t>(2) * n + 3) * n + 4] = 900;
    rows[(static_cast<size_t>(6) * n + 7) * n + 1] = 500;
    PeakFindInput in;
    in.search.map = {rows.data(), n, n, n};
    in.search.crystal.a = in.search.crystal.b = in.search.crystal.c = 8.0;
    in.search.crystal.rotations = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    in.search.crystal.translations = {{0, 0, 0}};
    in.patterson = true;
    in.multiplicity = [](const Peak&) { return 2; };
    // Occupancies 0.5 each: with 1.4 atoms both fit; with 0.45 the first
    // (kept, as 0.5 is below 1.2 x 0.45) already exceeds the content.
    in.atomsInCell = 1.4;
    PeakFindResult r = pkfind(in);
    EXPECT_EQ(r.stored, 2);
    ASSERT_EQ(r.peaks.size(), 2u);
    EXPECT_FLOAT_EQ(r.peaks[1].occupancy, 0.5f);
    in.atomsInCell = 0.45;
    r = pkfind(in);
    EXPECT_EQ(r.stored, 0);
    EXPECT_EQ(r.peaks.size(), 2u);
}

}  // namespace
