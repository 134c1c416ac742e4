// Peak search of an integer map: local maxima by the neighbour rule, their
// positions refined by a local quadratic fit, symmetry equivalents merged,
// the table kept to its limit by a rising height threshold.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace zix::phasing {

// One entry of the peak table.
struct Peak {
    float x = 0.0f, y = 0.0f, z = 0.0f;  // fractions of the cell edges
    float height = 0.0f;
    float occupancy = 0.0f;
    int code = 0;                        // species code, 0 for a peak
};

// Cell and symmetry the search merges equivalents with.
struct PeakCrystal {
    double a = 1.0, b = 1.0, c = 1.0;
    double alpha = 90.0, beta = 90.0, gamma = 90.0;  // degrees
    std::vector<std::array<double, 9>> rotations;    // row-major, x' = R x + t
    std::vector<std::array<double, 3>> translations;
    bool centrosymmetric = false;
    int lattice = 1;  // 1 P, 2 A, 3 B, 4 C, 5 I, 6 F, 7 R
};

// A map held as ny x nz rows of nx integers (row y x nz + z).
struct IntegerMap {
    const std::int32_t* rows = nullptr;
    int nx = 0, ny = 0, nz = 0;
    std::int32_t at(int x, int y, int z) const {
        return rows[(static_cast<long>(y) * nz + z) * nx + x];
    }
};

// Axis a projection map is taken along (the only grid point scanned on it).
enum class ProjectionAxis { none = 0, x = 1, y = 2, z = 3 };

struct PeakSearchInput {
    IntegerMap map;
    PeakCrystal crystal;
    int npk = 20;             // peaks wanted; sets the table limit
    int npk2 = 20;            // peaks kept when the table is full
    int capacity = 500;       // entries of the peak table
    double distanceFactor = 0.85;
    ProjectionAxis projection = ProjectionAxis::none;
    int cycle = 1;            // Break is polled only above 1
    std::function<bool()> breakRequested;  // polled before each section
    int threads = 1;          // sections scanned at once; the table does not depend on it
};

struct PeakSearchResult {
    int status = 0;           // 9 on Break, else 0
    std::vector<Peak> peaks;  // sorted by height, largest first
    int threshold = 0;        // height threshold of the last pass
    int passes = 0;
};

// Lattice translations of a lattice code (1 P .. 7 R).
std::vector<std::array<double, 3>> setctr(int lattice);

// Half of the sections suffice: -1 or 1 when the group maps y to -y, 0 when all are needed.
int halfSearchFlag(const PeakCrystal& crystal);

// Metric tensor of the cell (G[i][j] = a_i . a_j).
std::array<double, 9> cellMetric(const PeakCrystal& crystal);

// Squared length of the fractional vector d in the metric G.
double mdist2(const std::array<double, 3>& d, const std::array<double, 9>& g);

// The k-th symmetry equivalent (k from 1) of the fractional point p.
std::array<double, 3> symeqv(int k, const PeakCrystal& crystal, const std::vector<std::array<double, 3>>& centring,
                             const std::array<double, 3>& p);

// Sorts the first count peaks by height, largest first (diminishing-increment insertion).
void pksort(std::vector<Peak>& peaks, int count);

// Three-dimensional (or projection) search of the map.
PeakSearchResult pkgrid3(const PeakSearchInput& input);

// Peak counts npk and npk2 for N atoms per asymmetric unit, or the request when positive.
std::array<int, 2> initialPeakCounts(double atomsPerUnit, int requested);

struct PeakOccupancyResult {
    int count = 0;  // peaks kept (height above 0.001, at least 1)
    int nfit = 0;   // leading peaks whose occupancies add up to at most max(N, I)
};

// Site occupancies 1/m from the multiplicity m of each peak; peaks whose
// occupancy exceeds 1.2 N are dropped.
PeakOccupancyResult assignPeakOccupancies(std::vector<Peak>& peaks, double atomsPerUnit, int roundedAtoms,
                                          const std::function<int(const Peak&)>& multiplicity);

}  // namespace zix::phasing
