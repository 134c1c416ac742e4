/*
 * Prepares the input of a Fourier synthesis from stored reflections. mapref picks the reflections,
 * chooseSet the phase set, and phasedCoefficients or, after simcut, simcof turns weights and
 * phases into unique A + iB terms. mapgrd has to fix the grid first, because expandCoefficients
 * compares each equivalent with the grid counts while it spreads those terms over the operators.
 * The sumF it collects is what mapScale needs. chooseSet and simcut change the vectors they are
 * given.
 */
#include "phasing/map_coefficients.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "crystal/spacegroup.h"
#include "lists/symmetry.h"
#include "platform/format.h"

using zix::crystal::sthlSquared;
using zix::lists::SpaceGroup;
using zix::platform::formatText;

namespace zix::phasing {

namespace {

// Divides out 2, 3, 4 and 5; true when nothing else is left (1 is refused).
bool onlySmallFactors(int n) {
    // Refusing values below 2 also stops zero, which would divide evenly forever in the loop
    // below.
    if (n <= 1) return false;
    for (int f : {2, 3, 4, 5})
        while (n % f == 0) n /= f;
    return n == 1;
}

}  // namespace

CoefficientSymmetry coefficientSymmetry(const SpaceGroup& group) {
    CoefficientSymmetry s;
    for (int op = 0; op < group.nsym; ++op) {
        std::array<int, 9> r{};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) r[static_cast<size_t>(3 * i + j)] = group.rot[op][i][j];
        s.rotations.push_back(r);
        s.translations.push_back({group.trn[op][0], group.trn[op][1], group.trn[op][2]});
    }
    return s;
}

int gridCount(double edge, double fineness, int maxIndex, bool zAxis) {
    int n = static_cast<int>(edge / fineness + 0.5);
    // The count must exceed twice the largest index: edge 10 with fineness 1/3 gives 30, which
    // index 15 raises to 31 and the factor search to 32.
    if (2 * maxIndex >= n) n = 2 * maxIndex + 1;
    if (zAxis && n % 2 != 0) ++n;
    while (!onlySmallFactors(n)) n += zAxis ? 2 : 1;
    return n;
}

GridChoice mapgrd(const std::array<double, 3>& edges, double fineness, const std::array<int, 3>& maxIndex) {
    GridChoice g;
    // A fineness of zero or less selects the default. Only nx is tested below, yet each coarsening
    // applies to all three axes, so ny and nz may shrink as well.
    g.fineness = fineness > 0.0 ? fineness : kDefaultGridFineness;
    for (;;) {
        g.nx = gridCount(edges[0], g.fineness, maxIndex[0], false);
        g.ny = gridCount(edges[1], g.fineness, maxIndex[1], false);
        g.nz = gridCount(edges[2], g.fineness, maxIndex[2], true);
        // A count forced by the largest index cannot be coarsened: then the
        // fineness stops mattering and the loop ends with what it has.
        if (g.nx <= kMaxGridX || 2 * maxIndex[0] + 1 > kMaxGridX) break;
        g.fineness += 0.02;
    }
    return g;
}

ExpandedCoefficients expandCoefficients(const std::vector<UniqueCoefficient>& unique,
                                        const CoefficientSymmetry& symmetry, const GridChoice& grid,
                                        std::array<int, 3> maxIndex, const std::function<bool()>& breakPoll) {
    ExpandedCoefficients out;
    const std::array<int, 3> n{grid.nx, grid.ny, grid.nz};
    // sin and cos of 30 c degrees, c = 1..12.
    std::array<double, 13> sn{}, cs{};
    for (int c = 1; c <= 12; ++c) {
        const double t = c * 30.0 * M_PI / 180.0;
        sn[static_cast<size_t>(c)] = std::sin(t);
        cs[static_cast<size_t>(c)] = std::cos(t);
    }
    // Translations in whole twelfths.
    std::vector<std::array<int, 3>> t12;
    // Adding 0.1 before truncation absorbs rounding in the stored fraction: 0.3333 gives 3.9996 +
    // 0.1, hence 4 twelfths rather than 3.
    for (const auto& t : symmetry.translations)
        t12.push_back({static_cast<int>(12.0 * t[0] + 0.1), static_cast<int>(12.0 * t[1] + 0.1),
                       static_cast<int>(12.0 * t[2] + 0.1)});

    std::vector<long> codes;
    codes.reserve(symmetry.rotations.size());
    out.coefficients.reserve(unique.size() * symmetry.rotations.size());
    for (const UniqueCoefficient& u : unique) {
        codes.clear();
        const std::array<int, 3> h{u.h, u.k, u.l};
        for (size_t op = 0; op < symmetry.rotations.size(); ++op) {
            const auto& r = symmetry.rotations[op];
            // The index vector multiplies the rotation from the left, since h.(Rx + t) = (hR).x +
            // h.t; the h.t part becomes the phase shift below.
            std::array<int, 3> hr{};
            for (int j = 0; j < 3; ++j)
                hr[static_cast<size_t>(j)] = h[0] * r[static_cast<size_t>(j)] + h[1] * r[static_cast<size_t>(3 + j)] +
                                             h[2] * r[static_cast<size_t>(6 + j)];
            int s = 1;
            // s = -1 marks an equivalent in the other half, which is replaced by its Friedel mate:
            // the indices and the imaginary part both change sign.
            if (hr[2] < 0 || (hr[2] == 0 && hr[0] < 0) || (hr[2] == 0 && hr[0] == 0 && hr[1] < 0)) s = -1;
            // Packs the indices in base 512, distinct for magnitudes below 256. Because s is
            // included, an equivalent and its Friedel mate share a code and only the first is
            // written. The codes are cleared for each unique reflection, so duplicates between
            // input entries are not caught.
            const long code = 67240192L + s * ((static_cast<long>(hr[0]) * 512 + hr[1]) * 512 + hr[2]);
            bool skip = false;
            for (int j = 0; j < 3; ++j) {
                if (std::abs(hr[static_cast<size_t>(j)]) >= n[static_cast<size_t>(j)] / 2) {
                    skip = true;
                    break;
                }
                maxIndex[static_cast<size_t>(j)] = std::max(maxIndex[static_cast<size_t>(j)], hr[static_cast<size_t>(j)]);
            }
            if (skip) continue;
            if (std::find(codes.begin(), codes.end(), code) != codes.end()) continue;
            codes.push_back(code);
            const auto& tt = t12[op];
            const int t = -(tt[0] * h[0] + tt[1] * h[1] + tt[2] * h[2]);
            // The remainder is zero or takes the sign of t, so it is moved to 1..12, the filled
            // part of the tables: t = -4 becomes 8, or 240 degrees, and 0 becomes 12, or 360.
            int c = t % 12;
            if (c <= 0) c += 12;
            const double cc = cs[static_cast<size_t>(c)], ss = sn[static_cast<size_t>(c)];
            const double a = cc * u.a - ss * u.b;
            const double b = s * (ss * u.a + cc * u.b);
            MapCoefficient m;
            m.h = s * hr[0];
            m.k = s * hr[1];
            m.l = s * hr[2];
            m.re = static_cast<float>(a);
            m.im = static_cast<float>(b);
            out.coefficients.push_back(m);
            out.sumF += std::sqrt(a * a + b * b);
            if (breakPoll && out.coefficients.size() % 100 == 0 && breakPoll()) {
                // An interrupted expansion returns the coefficients written so far, but its
                // maxIndex and grid keep their initial values.
                out.status = 9;
                return out;
            }
        }
    }
    out.maxIndex = maxIndex;
    out.grid.nx = grid.nx;
    out.grid.ny = grid.ny;
    out.grid.nz = grid.nz;
    for (const MapCoefficient& m : out.coefficients) {
        out.grid.hmax = std::max(out.grid.hmax, std::abs(m.h));
        out.grid.kmax = std::max(out.grid.kmax, std::abs(m.k));
        out.grid.lmax = std::max(out.grid.lmax, m.l);
    }
    return out;
}

double mapScale(double sumF) { return sumF > 0.0 ? 3000.0 / sumF : 1.0; }

MapReflections mapref(const std::vector<NormalizedReflection>& records, const MapSelection& sel) {
    MapReflections out;
    const double rk = std::sqrt(std::max(0.0, sel.scale));
    const bool bySigma = sel.sigmaData && sel.sigm > 0.0;
    out.sigmaMultiplier = bySigma ? sel.sigm : -1.0;
    out.threshold = sel.threshold;
    // The fomi value replaces the header threshold only up to mode 2 and only when sigma selection
    // is off.
    if (!bySigma && sel.mode <= 2 && sel.fomi > 0.0) out.threshold = sel.fomi;
    for (const NormalizedReflection& r : records) {
        const double e = sel.modified ? r.u : r.e;
        MapReflection m;
        m.h = r.h;
        m.k = r.k;
        m.l = r.l;
        m.eobs = e;
        m.fo = r.f;
        m.restriction = (r.phaseWord % 32768) / 32;
        // An E-map takes every record without the limit below and leaves weight and s2 at zero;
        // the weight must be filled before phasedCoefficients, or its terms vanish.
        if (sel.mode == 1) {
            m.amplitude = e;
            out.refl.push_back(m);
            continue;
        }
        bool keep;
        if (bySigma)
            keep = r.f > sel.sigm * r.sigma;
        else if (sel.test)
            keep = e > 0.0;
        else
            keep = r.f > out.threshold;
        if (!keep) continue;
        // The limit counts kept reflections, and the first one beyond it ends the scan, so record
        // order decides which are left out.
        if (static_cast<int>(out.refl.size()) >= kMapReflections) break;
        m.amplitude = rk * r.f;
        m.s2 = sthlSquared(sel.s2coef.data(), r.h, r.k, r.l);
        m.weight = e;
        out.refl.push_back(m);
    }
    return out;
}

SetChoice chooseSet(int requested, std::vector<float>& figures) {
    SetChoice c;
    const int ns = static_cast<int>(figures.size());
    int s = requested;
    // Counts back from the end: with 8 sets, 1000 means rank 8 and 1001 rank 7.
    if (s >= 1000) s = ns - s + 1000;
    if (s > ns) {
        c.status = -1;
        c.message = formatText("('Set ',I3,' has been required',' but only ',I3,' sets are available')", {s, ns});
        return c;
    }
    if (s >= 1) {
        c.rank = s;
        return c;
    }
    if (ns == 0) {
        c.status = -1;
        c.message = "No sets of phases available";
        return c;
    }
    int best = 0;
    // The strict comparison leaves a tie with the lower rank. Lowering the winner by 100 lets a
    // later automatic choice pass on to another set, provided the caller keeps the changed
    // figures.
    for (int i = 1; i < ns; ++i)
        if (figures[static_cast<size_t>(i)] > figures[static_cast<size_t>(best)]) best = i;
    figures[static_cast<size_t>(best)] -= 100.0f;
    c.rank = best + 1;
    c.lowered = true;
    return c;
}

void simcut(std::vector<MapReflection>& refl, int count, double fraction) {
    const int n = std::min<int>(count, static_cast<int>(refl.size()));
    std::vector<double> args;
    for (int j = 0; j < n; ++j)
        if (refl[static_cast<size_t>(j)].refWeight <= 0.0) args.push_back(refl[static_cast<size_t>(j)].simArg);
    // Descending order makes args[m - 1] the m-th largest argument: 10 candidates and fraction 0.3
    // give m = 3, and the strict test below keeps the third itself.
    std::sort(args.begin(), args.end(), std::greater<double>());
    double cut = 0.0;
    if (!args.empty()) {
        int m = static_cast<int>(std::lround(static_cast<double>(args.size()) * fraction));
        m = std::clamp(m, 1, std::max(1, std::min<int>(count, static_cast<int>(args.size()))));
        cut = args[static_cast<size_t>(m - 1)];
    }
    for (int j = 0; j < n; ++j) {
        MapReflection& r = refl[static_cast<size_t>(j)];
        if (r.simArg < 0.5) r.simWeight = 0.0;
        if (r.refWeight <= 0.0 && r.simArg < cut) r.simWeight = 0.0;
    }
}

std::vector<UniqueCoefficient> simcof(const std::vector<MapReflection>& refl, int count) {
    // Entries whose weight simcut cleared stay in the result with zero amplitude, so simcut has to
    // run before this.
    const int n = std::min<int>(count, static_cast<int>(refl.size()));
    std::vector<UniqueCoefficient> out;
    out.reserve(static_cast<size_t>(n));
    for (int j = 0; j < n; ++j) {
        const MapReflection& r = refl[static_cast<size_t>(j)];
        const double amp = r.simWeight * r.eobs;
        const double phi = r.calcPhase * M_PI / 180.0;
        out.push_back({r.h, r.k, r.l, amp * std::cos(phi), amp * std::sin(phi)});
    }
    return out;
}

std::vector<UniqueCoefficient> phasedCoefficients(const std::vector<MapReflection>& refl) {
    std::vector<UniqueCoefficient> out;
    out.reserve(refl.size());
    for (const MapReflection& r : refl) {
        const double amp = r.weight * r.amplitude;
        const double phi = r.phase * M_PI / 180.0;
        out.push_back({r.h, r.k, r.l, std::cos(phi) * amp, std::sin(phi) * amp});
    }
    return out;
}

}  // namespace zix::phasing
