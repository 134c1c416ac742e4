// Peak search of an integer map.
#include "phasing/peak_search.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/workers.h"

namespace zix::phasing {

namespace {

double degrees(double angle) { return angle * std::numbers::pi / 180.0; }

// Map access with the periodic wrap of the cell.
struct WrappedMap {
    const IntegerMap& m;
    std::int32_t operator()(int x, int y, int z) const {
        // The remainder of a negative index is negative or zero in C++, hence the second step:
        // with n = 60, -1 goes to 59 and 60 to 0.
        auto wrap = [](int i, int n) { return ((i % n) + n) % n; };
        return m.at(wrap(x, m.nx), wrap(y, m.ny), wrap(z, m.nz));
    }
};

// Offsets (dx, dy, dz) of the nine previous neighbours; the following ones
// are their negatives. y is the section axis.
constexpr int previousNeighbours[9][3] = {
    {0, -1, 0}, {-1, -1, 0}, {1, -1, 0}, {0, -1, -1}, {0, -1, 1},  // section s - 1
    {-1, 0, -1}, {-1, 0, 0}, {-1, 0, 1}, {0, 0, -1},               // section s
};

struct Refined {
    double shift[3] = {0.0, 0.0, 0.0};
};

// Quadratic fit over the point, its 6 face and 12 edge neighbours.
Refined refinePosition(const WrappedMap& w, int x, int y, int z, double v) {
    double faces = 0.0, edges = 0.0;
    double forward[3] = {0.0, 0.0, 0.0}, backward[3] = {0.0, 0.0, 0.0};
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dz = -1; dz <= 1; ++dz) {
                const int steps = std::abs(dx) + std::abs(dy) + std::abs(dz);
                if (steps == 0 || steps == 3) continue;
                const double value = w(x + dx, y + dy, z + dz);
                (steps == 1 ? faces : edges) += value;
                const int d[3] = {dx, dy, dz};
                for (int axis = 0; axis < 3; ++axis) {
                    if (d[axis] == 1) forward[axis] += value;
                    if (d[axis] == -1) backward[axis] += value;
                }
            }
    Refined r;
    // Downward curvature of the fitted surface, one value for all three axes. The weights cancel
    // on a flat map: with every value 1 the sums are 6 and 12, and 30 + 66 - 96 = 0.
    const double c = (30.0 * v + 11.0 * faces - 8.0 * edges) / 63.0;
    // On nearly flat surroundings the division below would blow up, so the point keeps its grid
    // position.
    if (std::abs(c) < 0.001) return r;
    for (int axis = 0; axis < 3; ++axis) {
        // Each side sums five points, so a tenth of the difference is the slope per grid step, and
        // slope over curvature is the distance to the top: sums differing by 20 with c = 10 give
        // 0.2 steps.
        r.shift[axis] = 0.1 * (forward[axis] - backward[axis]) / c;
        // One shift of more than a step discards all three, as the top would then lie outside the
        // points of the fit.
        if (std::abs(r.shift[axis]) > 1.0) return Refined{};
    }
    return r;
}

}  // namespace

// Codes 2 to 5 add the vector of that number to the origin, 6 takes the first four vectors, and 7
// the origin with the two vectors in thirds. The origin comes first in each case, and another code
// gives it alone.
std::vector<std::array<double, 3>> setctr(int lattice) {
    static constexpr double vectors[7][3] = {{0, 0, 0},         {0, 0.5, 0.5},     {0.5, 0, 0.5},
                                             {0.5, 0.5, 0},     {0.5, 0.5, 0.5},   {1.0 / 3, 2.0 / 3, 2.0 / 3},
                                             {2.0 / 3, 1.0 / 3, 1.0 / 3}};
    std::vector<int> which{1};
    if (lattice >= 2 && lattice <= 5) which.push_back(lattice);
    if (lattice == 6) which = {1, 2, 3, 4};
    if (lattice == 7) which = {1, 6, 7};
    std::vector<std::array<double, 3>> out;
    for (int v : which) out.push_back({vectors[v - 1][0], vectors[v - 1][1], vectors[v - 1][2]});
    return out;
}

// pkgrid3 only asks whether the result is non-zero, and then scans sections 0 to ny / 2. A centre
// pairs section s with -s, so it settles the answer at once.
int halfSearchFlag(const PeakCrystal& crystal) {
    if (crystal.centrosymmetric) return -1;
    int flag = 0;
    // These lattices have a centring vector with 1/2 along y, which repeats section s at s + ny /
    // 2; codes 3 and 7 have none.
    if (crystal.lattice == 2 || crystal.lattice == 4 || crystal.lattice == 5 || crystal.lattice == 6) flag = 1;
    for (size_t k = 1; k < crystal.rotations.size() && flag == 0; ++k) {
        const auto& r = crystal.rotations[k];
        const bool diagonal = r[1] == 0 && r[2] == 0 && r[3] == 0 && r[5] == 0 && r[6] == 0 && r[7] == 0;
        if (!diagonal) continue;
        const double tx = crystal.translations[k][0];
        if (r[4] < 0 && std::abs(tx) <= 0.000001) flag = -1;
        else if (r[4] > 0 && std::abs(tx - 0.5) <= 0.000001) flag = 1;
    }
    return flag;
}

// Dot products of the cell axes, row by row. With them mdist2 turns a difference in cell fractions
// into a squared length, whatever the cell angles.
std::array<double, 9> cellMetric(const PeakCrystal& cr) {
    const double ca = std::cos(degrees(cr.alpha)), cb = std::cos(degrees(cr.beta)), cg = std::cos(degrees(cr.gamma));
    return {cr.a * cr.a,      cr.a * cr.b * cg, cr.a * cr.c * cb, cr.a * cr.b * cg, cr.b * cr.b,
            cr.b * cr.c * ca, cr.a * cr.c * cb, cr.b * cr.c * ca, cr.c * cr.c};
}

double mdist2(const std::array<double, 3>& d, const std::array<double, 9>& g) {
    double s = 0.0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) s += d[i] * g[3 * i + j] * d[j];
    return s;
}

// k counts from 1 and runs through the rotations fastest, then the centring vectors, then the
// sign. With 4 rotations and 2 vectors, k = 6 takes the second of each, and the sign turns at k =
// 9. The result is not brought back into the cell; merge removes whole-cell differences.
std::array<double, 3> symeqv(int k, const PeakCrystal& crystal, const std::vector<std::array<double, 3>>& centring,
                             const std::array<double, 3>& p) {
    const int n = static_cast<int>(crystal.rotations.size());
    const int nt = static_cast<int>(centring.size());
    int o = k % n;
    if (o == 0) o = n;
    const int q = (k - 1) / n;
    const double s = q >= nt ? -1.0 : 1.0;
    const auto& r = crystal.rotations[o - 1];
    const auto& t = crystal.translations[o - 1];
    const auto& c = centring[q % nt];
    std::array<double, 3> out{};
    for (int i = 0; i < 3; ++i)
        out[i] = s * (r[3 * i] * p[0] + r[3 * i + 1] * p[1] + r[3 * i + 2] * p[2]) + t[i] + c[i];
    return out;
}

// Shell sort of the first count entries by decreasing height; entries of equal height may change
// places.
void pksort(std::vector<Peak>& peaks, int count) {
    count = std::min(count, static_cast<int>(peaks.size()));
    if (count < 2) return;
    // The first gap comes from a power of two: 50 entries give c = 32 and g = 47, so the gaps are
    // 23, 11, 5, 2 and 1. The closing pass with gap 1 guarantees the order.
    int c = 2;
    while (2 * c < count) c *= 2;
    const int g = std::min(count, 3 * c / 2 - 1);
    for (int step = g / 2; step >= 1; step /= 2)
        for (int i = step; i < count; ++i)
            for (int j = i; j >= step && peaks[j - step].height < peaks[j].height; j -= step)
                std::swap(peaks[j - step], peaks[j]);
}

// Repeats the scan with a lower threshold until the table holds npk2 peaks or the pass at -200 is
// done. Symmetry mates and close neighbours are merged as they come in, so they do not use up the
// table.
PeakSearchResult pkgrid3(const PeakSearchInput& in) {
    PeakSearchResult result;
    const IntegerMap& map = in.map;
    const WrappedMap w{map};
    const PeakCrystal& cr = in.crystal;
    const int nx = map.nx, ny = map.ny, nz = map.nz;
    const int npk2 = std::max(in.npk2 == 1 ? 2 : in.npk2, 1);
    // The table is cut back whenever it holds limit entries or more, so it
    // never runs past its capacity even when npk2 is not below the limit.
    const int limit = std::max(1, std::min(2 * in.npk, in.capacity));
    // At least 1, so that table[cut - 1] exists after a cut, and not above limit, so that the
    // resize does not lengthen the table.
    const int cut = std::min(npk2, limit);
    // With half of the sections enough, the plane y = 1/2 is its own mate
    // and is searched too.
    const int sections = halfSearchFlag(cr) != 0 ? ny / 2 + 1 : ny;

    const auto centring = setctr(cr.lattice);
    const int equivalents = (cr.centrosymmetric ? 2 : 1) * static_cast<int>(cr.rotations.size()) *
                            static_cast<int>(centring.size());
    // Box limits from the reciprocal axis lengths, then the squared distance limit.
    const double ca = std::cos(degrees(cr.alpha)), cb = std::cos(degrees(cr.beta)), cg = std::cos(degrees(cr.gamma));
    const double volume =
        cr.a * cr.b * cr.c * std::sqrt(std::max(0.0, 1.0 - ca * ca - cb * cb - cg * cg + 2.0 * ca * cb * cg));
    const double sa = std::sin(degrees(cr.alpha)), sb = std::sin(degrees(cr.beta)), sg = std::sin(degrees(cr.gamma));
    // The largest difference in cell fractions that two points within the distance can have along
    // each axis. The test against it is cheap and drops no pair that the exact distance would
    // accept.
    const double box[3] = {in.distanceFactor * cr.b * cr.c * sa / volume,
                           in.distanceFactor * cr.a * cr.c * sb / volume,
                           in.distanceFactor * cr.a * cr.b * sg / volume};
    const double distanceLimit = in.distanceFactor * in.distanceFactor;
    const auto metric = cellMetric(cr);

    const bool projX = in.projection == ProjectionAxis::x, projY = in.projection == ProjectionAxis::y,
               projZ = in.projection == ProjectionAxis::z;
    const bool projected = in.projection != ProjectionAxis::none;

    std::vector<Peak>& table = result.peaks;
    // Drops the peak if it or an equivalent lies near an entry at least as high, overwrites a
    // lower entry in its place, and appends the peak when no entry is near.
    auto merge = [&](const Peak& peak) {
        int overwritten = -1;
        const std::array<double, 3> p{peak.x, peak.y, peak.z};
        const int stored = static_cast<int>(table.size());
        for (int k = 1; k <= equivalents; ++k) {
            const auto e = symeqv(k, cr, centring, p);
            for (int j = 0; j < stored; ++j) {
                std::array<double, 3> d{e[0] - table[j].x, e[1] - table[j].y, e[2] - table[j].z};
                bool apart = false;
                for (int i = 0; i < 3 && !apart; ++i) {
                    // Takes the nearest cell translation: 0.95 becomes -0.05.
                    d[i] -= std::round(d[i]);
                    apart = std::abs(d[i]) > box[i];
                }
                if (apart || mdist2(d, metric) > distanceLimit) continue;
                // The peak has met a further entry, so the place it took before goes to height 0
                // and the site is not held twice. A peak of 500 that finds 300 and then 400 leaves
                // 0 in the first and overwrites the second.
                if (overwritten >= 0) table[overwritten].height = 0.0f;
                if (table[j].height >= peak.height) return;
                table[j] = peak;
                overwritten = j;
            }
        }
        if (overwritten < 0) table.push_back(peak);
    };

    // Local maxima of one section at or above a floor, in scan order, with
    // their refined positions. Depends on the map alone, so sections can be
    // scanned on any thread; a maximum that sits on the edge of a section
    // reads its neighbours in the next section straight from the map.
    const int scanned = projY ? 1 : sections;
    struct Maximum {
        Peak peak;
        std::int32_t value;
    };
    auto scanSection = [&](int s, int floor, std::vector<Maximum>& found) {
        found.clear();
        // Runs from 1 to nx, so map index 0 comes last and gets a coordinate near 1; a projection
        // along x takes the single step i = nx, which reads index 0.
        for (int i = projX ? nx : 1; i <= nx; ++i)
            for (int r = projZ ? nz : 1; r <= nz; ++r) {
                const int x = i % nx, z = r % nz;
                const std::int32_t v = w(x, s, z);
                if (v < floor) continue;
                bool peakHere = true;
                for (const auto& o : previousNeighbours) {
                    const std::int32_t before = w(x + o[0], s + o[1], z + o[2]);
                    const std::int32_t after = w(x - o[0], s - o[1], z - o[2]);
                    // Of two equal neighbours only one counts as a maximum, as >= rejects the
                    // other. A projection accepts equals on both sides: if the projected axis has
                    // one point, the wrap leads back to v itself, and >= would reject every point.
                    if ((projected ? before > v : before >= v) || after > v) {
                        peakHere = false;
                        break;
                    }
                }
                if (!peakHere) continue;
                Refined shift = refinePosition(w, x, s, z, v);
                if (projX) shift.shift[0] = 0.0;
                if (projY) shift.shift[1] = 0.0;
                if (projZ) shift.shift[2] = 0.0;
                Peak peak;
                peak.x = projX ? 0.0f : static_cast<float>((i + shift.shift[0]) / nx);
                peak.y = projY ? 0.0f : static_cast<float>((s + shift.shift[1]) / ny);
                peak.z = projZ ? 0.0f : static_cast<float>((r + shift.shift[2]) / nz);
                peak.height = static_cast<float>(v);
                found.push_back({peak, v});
            }
    };

    // Sections are scanned a wave at a time on the worker threads and their
    // maxima merged into the table on this thread in section order. The
    // floor of a wave is the table's minimum when the wave starts; the
    // minimum only rises, so the merge, which skips maxima below the minimum
    // of the moment, sees the same maxima in the same order as a scan of one
    // section after the other.
    const int threads = std::max(1, in.threads);
    const int wave = threads > 1 ? 2 * threads : 1;
    std::vector<std::vector<Maximum>> found(static_cast<size_t>(std::min(wave, scanned)));
    for (int threshold = 0; threshold >= -200; threshold -= 100) {
        result.threshold = threshold;
        ++result.passes;
        table.clear();
        table.reserve(static_cast<size_t>(limit));
        int minimum = threshold;
        for (int first = 0; first < scanned; first += wave) {
            const int count = std::min(wave, scanned - first);
            const int floor = minimum;
            // Break is polled before each section; a request before the
            // first section of a wave spares the scan of the wave.
            if (in.cycle > 1 && in.breakRequested && in.breakRequested()) {
                result.status = 9;
                return result;
            }
            if (count == 1) scanSection(first, floor, found[0]);
            else
                platform::parallelFor(0, count, threads,
                                      [&](int k) { scanSection(first + k, floor, found[static_cast<size_t>(k)]); });
            for (int k = 0; k < count; ++k) {
                if (k > 0 && in.cycle > 1 && in.breakRequested && in.breakRequested()) {
                    result.status = 9;
                    return result;
                }
                for (const Maximum& m : found[static_cast<size_t>(k)]) {
                    if (m.value < minimum) continue;
                    merge(m.peak);
                    // With npk 20, npk2 30 and enough capacity, limit is 40 and cut 30: the 40th
                    // entry triggers a sort, the lowest ten go, and the height of the 30th becomes
                    // the minimum.
                    if (static_cast<int>(table.size()) >= limit) {
                        pksort(table, static_cast<int>(table.size()));
                        table.resize(static_cast<size_t>(cut));
                        minimum = static_cast<int>(table[static_cast<size_t>(cut) - 1].height + 0.5f);
                    }
                }
            }
        }
        pksort(table, static_cast<int>(table.size()));
        result.threshold = minimum;
        if (static_cast<int>(table.size()) >= npk2) break;
    }
    return result;
}

// A requested number sets both counts. Otherwise 30 atoms per unit give 2 * 343 / 9 = 76 and 93,
// while 5 give 15 and 18, both raised to 20; 480 is the upper bound.
std::array<int, 2> initialPeakCounts(double atomsPerUnit, int requested) {
    if (requested > 0) return {requested, requested};
    const int npk = std::max(20, std::min(480, (2 * static_cast<int>(11.0 * atomsPerUnit + 13.0)) / 9));
    const int npk2 = std::max(20, std::min(480, static_cast<int>(3.0 * atomsPerUnit + 3.0)));
    return {npk, npk2};
}

// Drops peaks too large for the cell content, gives the others the occupancy 1 / m, and counts how
// many leading peaks fit. The peaks must come in by decreasing height.
PeakOccupancyResult assignPeakOccupancies(std::vector<Peak>& peaks, double atomsPerUnit, int roundedAtoms,
                                          const std::function<int(const Peak&)>& multiplicity) {
    const double limit = std::max(atomsPerUnit, static_cast<double>(roundedAtoms));
    std::vector<int> m(peaks.size());
    bool dropped = false;
    for (size_t j = 0; j < peaks.size(); ++j) {
        m[j] = std::max(1, multiplicity(peaks[j]));
        // With 0.5 atoms per unit the bound is 0.6: a peak with m = 1 is dropped and one with m =
        // 2 stays.
        if (1.0 / m[j] > 1.2 * atomsPerUnit) {
            peaks[j].height = -1000000.0f;
            dropped = true;
        }
    }
    if (dropped) {
        // The sort moves the peaks but not m, so m travels in the occupancy field and is read back
        // before the real occupancy is written.
        for (size_t j = 0; j < peaks.size(); ++j) peaks[j].occupancy = static_cast<float>(m[j]);
        pksort(peaks, static_cast<int>(peaks.size()));
        while (!peaks.empty() && peaks.back().height == -1000000.0f) peaks.pop_back();
        for (size_t j = 0; j < peaks.size(); ++j) m[j] = static_cast<int>(peaks[j].occupancy);
        m.resize(peaks.size());
    }
    PeakOccupancyResult r;
    double cumulative = 0.0;
    for (size_t j = 0; j < peaks.size(); ++j) {
        peaks[j].occupancy = static_cast<float>(1.0 / m[j]);
        peaks[j].code = 0;
        cumulative += 1.0 / m[j];
        if (peaks[j].height > 0.001f) r.count = static_cast<int>(j) + 1;
        // The sum only grows, so this counts leading peaks. With 2.6 atoms, rounded to 3, and m =
        // 1, 2, 1, 1 the sums 1, 1.5, 2.5 and 3.5 give nfit 3.
        if (cumulative <= limit) r.nfit = static_cast<int>(j) + 1;
    }
    r.count = std::max(r.count, 1);
    if (static_cast<int>(peaks.size()) > r.count) peaks.resize(static_cast<size_t>(r.count));
    r.nfit = std::min(r.nfit, static_cast<int>(peaks.size()));
    return r;
}

}  // namespace zix::phasing
