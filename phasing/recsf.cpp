/*
 * Turns a list of atoms into structure factors and phases for a set of reflections and, in the
 * modes that ask for it, refines coordinates, B values and the scale by damped diagonal least
 * squares. `recsfKernel` drives it: flags and per-reflection terms are made once, then each cycle
 * sums the reflections in chunks on several threads, adds the chunk sums in chunk order, derives
 * scale and R, and shifts the atoms. The last cycle refines nothing, so its phases belong to the
 * atoms as finally shifted, and the map coefficients and Sim weights are made from it. Helpers at
 * the end convert between the shared peak, cell and content tables, indexed from 1 for peaks and
 * species, and the kernel's own vectors.
 */
#include "phasing/recsf.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>

#include "control/blocks.h"
#include "control/numeric.h"
#include "crystal/speclib.h"
#include "lists/crystal_lists.h"
#include "lists/peak_list.h"
#include "phasing/chunks.h"
#include "platform/format.h"
#include "relations/emit.h"

using zix::control::besrat;
using zix::control::BlockOwner;
using zix::control::registerBlockReset;
using zix::crystal::sitsym;
using zix::lists::celcon;
using zix::lists::CellContent;
using zix::lists::epsilonCount;
using zix::lists::fouprm;
using zix::lists::kMaxPeaks;
using zix::lists::latticeIndex;
using zix::lists::pktab;
using zix::lists::setPeakB;
using zix::lists::SpaceGroup;
using zix::lists::spaceGroup;
using zix::platform::listDirectedLine;

namespace zix::phasing {

RecsfRun sfrun;

namespace {

// The flag exists so that the registration runs during static initialisation; the reset puts
// `sfrun` back to its default state together with the other phasing blocks.
[[maybe_unused]] const bool kRecsfResetRegistered =
    registerBlockReset(BlockOwner::phasing, [] { sfrun = RecsfRun{}; });

// The split depends on the reflection number alone and not on the thread count, so the rounding of
// the totals is the same for one thread or sixteen.
constexpr int kChunk = 64;  // reflections per chunk; fixes the order of every sum

// Sines of 0..449 whole degrees, as the run's table holds them.
const std::array<float, 450>& sineTable() {
    // 450 entries let a cosine be read as entry d + 90 without wrapping: the largest d is 359 and
    // 359 + 90 = 449 is the last entry. The local static is built once, even when several threads
    // ask for it first.
    static const std::array<float, 450> table = [] {
        std::array<float, 450> t{};
        const double rad = 1.0 / (180.0 / (4.0 * std::atan(1.0)));
        for (int d = 0; d < 450; ++d) t[static_cast<size_t>(d)] = static_cast<float>(std::sin(d * rad));
        return t;
    }();
    return table;
}

// Phase angle of h' x + offset in whole degrees 0..359.
inline int wholeDegrees(double turns) {
    // Subtracting the floor gives a fraction from 0 up to 1 for negative turns as well: -0.25
    // becomes 0.75, that is 270 degrees.
    const double frac = turns - std::floor(turns);
    int d = static_cast<int>(360.0 * frac + 0.5);
    // Rounding can reach a full turn: 0.999 turns give 359.64 + 0.5, cut to 360, which must become
    // 0 to stay within the range the sine table is indexed by.
    return d >= 360 ? d - 360 : d;
}

// The operators of the asymmetric unit with h' = h R and the offset h t.
struct Operators {
    int n = 0;
    bool centric = false;
    std::vector<std::array<int, 3>> hp;  // per operator, filled per reflection
    std::vector<double> off;
};

// Uses h (R x + t) = (h R) x + h t, so the index is rotated once per reflection instead of each
// atom once per operator. The index multiplies the rotation matrix from the left, hence the sum
// over its first subscript.
void rotateIndex(const SpaceGroup& g, int op, const int h[3], std::array<int, 3>& hp, double& off) {
    for (int j = 0; j < 3; ++j) hp[static_cast<size_t>(j)] = h[0] * g.rot[op][0][j] + h[1] * g.rot[op][1][j] + h[2] * g.rot[op][2][j];
    // 1000 is a whole number of turns; `wholeDegrees` takes it off again with the floor, so it
    // does not change the angle.
    off = 1000.0 + h[0] * g.trn[op][0] + h[1] * g.trn[op][1] + h[2] * g.trn[op][2];
}

// Sums of one chunk of reflections.
struct ChunkSums {
    // The first row serves the scale and R; the second holds the normal equations for the scale
    // (gk) and the overall B (gB) against the amplitude difference.
    double fo = 0, foP = 0, fc = 0, absDf = 0, df2 = 0;
    double gk2 = 0, gB2 = 0, gkgB = 0, gkDf = 0, gBDf = 0;
    std::vector<double> d, v;  // per atom and parameter (4 per atom)

    // Assigning a fresh object also empties `d` and `v`, so without derivatives they have length 0
    // and the parameter loop of `add` does nothing.
    void clear(bool derivs, int natom) {
        *this = ChunkSums{};
        if (derivs) {
            d.assign(static_cast<size_t>(natom) * 4, 0.0);
            v.assign(static_cast<size_t>(natom) * 4, 0.0);
        }
    }
    void add(const ChunkSums& o) {
        const double* from[] = {&o.fo, &o.foP, &o.fc, &o.absDf, &o.df2, &o.gk2, &o.gB2, &o.gkgB, &o.gkDf, &o.gBDf};
        double* to[] = {&fo, &foP, &fc, &absDf, &df2, &gk2, &gB2, &gkgB, &gkDf, &gBDf};
        for (size_t i = 0; i < std::size(to); ++i) *to[i] += *from[i];
        // The loop runs over the length of the other object, so this one must have been cleared
        // with the same derivative setting and atom count, or the writes would run past the end.
        for (size_t w = 0; w < o.d.size(); ++w) {
            d[w] += o.d[w];
            v[w] += o.v[w];
        }
    }
};

}  // namespace

// Sum of four Gaussians and a constant. `sumChunk` uses the same s2 in exp(-B s2), so both must be
// given on one scale.
double scatteringFactor(const SfSpecies& s, double s2) {
    double f = s.c;
    for (int m = 0; m < 4; ++m) f += s.a[static_cast<size_t>(m)] * std::exp(-s.b[static_cast<size_t>(m)] * s2);
    return f;
}

// Bare cosine and sine sums of one atom over the operators: occupancy, scattering factor,
// temperature factor and lattice centring are left out here, whereas `sumChunk` applies them.
std::array<double, 2> trigsm(const SpaceGroup& g, const std::array<int, 3>& hkl, const SfAtom& atom) {
    const auto& tab = sineTable();
    const int h[3] = {hkl[0], hkl[1], hkl[2]};
    double sc = 0.0, ss = 0.0;
    for (int op = 0; op < g.nsym; ++op) {
        std::array<int, 3> hp{};
        double off = 0.0;
        rotateIndex(g, op, h, hp, off);
        const int d = wholeDegrees(hp[0] * atom.site.x + hp[1] * atom.site.y + hp[2] * atom.site.z + off);
        sc += tab[static_cast<size_t>(d + 90)];
        ss += tab[static_cast<size_t>(d)];
    }
    // With a centre at the origin each term at x has a partner at -x: the cosines double and the
    // sines cancel.
    if (g.centric) return {2.0 * sc, 0.0};
    return {sc, ss};
}

// Returns the squared edges and the doubled cross terms, ordered xy, xz, yz, so that a squared
// length is a plain sum of six products. The cell comes as three edges and then alpha, beta, gamma
// in degrees, which is why the xy term takes the last angle.
std::array<double, 6> cellMetricWords(const std::array<double, 6>& c) {
    const double rad = std::atan(1.0) / 45.0;
    return {c[0] * c[0],
            c[1] * c[1],
            c[2] * c[2],
            2.0 * c[0] * c[1] * std::cos(c[5] * rad),
            2.0 * c[0] * c[2] * std::cos(c[4] * rad),
            2.0 * c[1] * c[2] * std::cos(c[3] * rad)};
}

namespace {

// latticeDistance on the components as plain arrays (indexed in the loops).
double latticeDistanceOf(const std::array<double, 3>& a, const std::array<double, 3>& b, const std::array<double, 6>& g) {
    double f[3], alt[3];
    for (int i = 0; i < 3; ++i) {
        const double d = b[static_cast<size_t>(i)] - a[static_cast<size_t>(i)];
        // Leaves a difference between -1 and 1; `alt` is its neighbour one cell away with the
        // other sign, so 0.8 pairs with -0.2 and -0.3 with 0.7.
        f[i] = d - std::trunc(d);
        alt[i] = f[i] > 0.0 ? f[i] - 1.0 : f[i] + 1.0;
    }
    double best = 99999.9;
    // All eight combinations are needed because in an oblique cell the smallest components need
    // not give the shortest vector. With a = b = 1 and gamma 120 the xy word is -1: the difference
    // (0.4, -0.4, 0) gives q = 0.48, but (-0.6, -0.4, 0) gives 0.28.
    for (int comb = 0; comb < 8; ++comb) {
        const double x = (comb & 4) ? alt[0] : f[0];
        const double y = (comb & 2) ? alt[1] : f[1];
        const double z = (comb & 1) ? alt[2] : f[2];
        const double q = g[0] * x * x + g[1] * y * y + g[2] * z * z + g[3] * x * y + g[4] * x * z + g[5] * y * z;
        // In a nearly degenerate case rounding can leave q slightly below zero, and the square
        // root would then be NaN.
        best = std::min(best, std::sqrt(q > 0.0 ? q : 0.0));
    }
    return best;
}

}  // namespace

double latticeDistance(const lists::Fractional& a, const lists::Fractional& b, const std::array<double, 6>& g) {
    return latticeDistanceOf(a.array(), b.array(), g);
}

double imageDistance(const lists::Fractional& site, const lists::Fractional& other, const SpaceGroup& g,
                     const std::array<double, 6>& metric) {
    const std::array<double, 3> a = site.array(), b = other.array();
    static constexpr double vectors[7][3] = {{0, 0, 0},       {0, 0.5, 0.5},
                                             {0.5, 0, 0.5},   {0.5, 0.5, 0},
                                             {0.5, 0.5, 0.5}, {1.0 / 3, 2.0 / 3, 2.0 / 3},
                                             {2.0 / 3, 1.0 / 3, 1.0 / 3}};
    // centring vectors by lattice index 1 P .. 7 R
    static constexpr int which[8][4] = {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 2, 1, 1}, {1, 3, 1, 1},
                                        {1, 4, 1, 1}, {1, 5, 1, 1}, {1, 2, 3, 4}, {1, 6, 7, 1}};
    // Row `li` of the table lists, counted from 1, the vectors belonging to the lattice, and the
    // first `nlat` of them are used. Index 7 with three points takes vectors 1, 6 and 7: none,
    // (1/3, 2/3, 2/3) and (2/3, 1/3, 1/3).
    const int li = latticeIndex(g.lattice);
    const int nlat = g.points();
    double best = 99999.9;
    for (int sign = 1; sign >= (g.centric ? -1 : 1); sign -= 2)
        for (int op = 0; op < std::max(g.nsym, 1); ++op)
            for (int p = 0; p < nlat; ++p) {
                const double* cen = vectors[which[li][p] - 1];
                std::array<double, 3> im{};
                for (int i = 0; i < 3; ++i) {
                    double v = 0.0;
                    // Without stored operators the identity stands in for the rotation, so a group
                    // with `nsym` 0 still yields the atom itself.
                    for (int k = 0; k < 3; ++k) v += (g.nsym > 0 ? g.rot[op][i][k] : (i == k)) * b[static_cast<size_t>(k)];
                    im[static_cast<size_t>(i)] = sign * v + (g.nsym > 0 ? g.trn[op][i] : 0.0) + cen[i];
                }
                best = std::min(best, latticeDistanceOf(a, im, metric));
            }
    return best;
}

// Gives every atom of species 1 the B of its nearest heavier-numbered neighbour. The choice goes
// by species number, not by atomic number, so species 1 has to be the riding element when this is
// called.
void hbride(std::vector<SfAtom>& atoms, const std::vector<SfSpecies>& species, const SpaceGroup& g,
            const std::array<double, 6>& cell) {
    auto atnum = [&](int sp) {
        return sp >= 1 && sp <= static_cast<int>(species.size()) ? species[static_cast<size_t>(sp - 1)].atnum : 0;
    };
    double zb = 0.0, zs = 0.0;
    for (const SfAtom& a : atoms)
        if (a.species != 0) {
            zb += atnum(a.species) * a.b;
            zs += atnum(a.species);
        }
    // Mean weighted by atomic number, over all atoms present including species 1. A carbon with B
    // 4 and an oxygen with B 3 give (24 + 24) / 14 = 3.43.
    const double meanB = zs > 0.0 ? zb / zs : 0.0;
    const auto metric = cellMetricWords(cell);
    // the B values are read as they stood before this call
    const std::vector<SfAtom> before = atoms;
    for (SfAtom& h : atoms) {
        if (h.species != 1) continue;
        double best = 9999.0;
        int nearest = -1;
        for (size_t j = 0; j < before.size(); ++j) {
            const SfAtom& o = before[j];
            // Leaves out removed atoms (species 0) and other riding atoms, so a B value is not
            // passed on from one riding atom to the next.
            if (o.species < 2) continue;
            const double d = imageDistance(h.site, o.site, g, metric);
            if (d < best) {
                best = d;
                nearest = static_cast<int>(j);
            }
        }
        // The limit is in the unit of the cell edges. A neighbour at 0.96 hands over its B
        // unchanged; if the nearest is at 1.3, or there is none, the mean is used.
        h.b = nearest >= 0 && best < 1.2 ? before[static_cast<size_t>(nearest)].b : meanB;
    }
}

void epsmul(const SpaceGroup& g, int h, int k, int l, double& epsilon, int& multiplicity) {
    int eps = 0, count = 0;
    epsilonCount(g, h, k, l, eps, count);
    epsilon = eps;
    // For more than one operator the count must not be zero. Four operators with a count of 1 give
    // 8, with a count of 2 they give 4.
    multiplicity = g.nsym <= 1 ? 2 : (2 * g.nsym) / count;
}

void epsmul(int h, int k, int l, double& epsilon, int& multiplicity) {
    epsmul(spaceGroup(), h, k, l, epsilon, multiplicity);
}

namespace {

// Species 0, the mark of a removed atom, and numbers beyond the list give 0, so they are not
// mistaken for hydrogen and add no weight to a mean.
int atomicNumber(const std::vector<SfSpecies>& species, int sp) {
    return sp >= 1 && sp <= static_cast<int>(species.size()) ? species[static_cast<size_t>(sp - 1)].atnum : 0;
}

using Flags = std::vector<std::array<int, 4>>;

// Refinement flags (x, y, z, B) of every atom: the coordinates from the
// site codes, the polar axes and the projection, the B values for the modes
// that refine them.
Flags refinementFlags(const RecsfInput& in, RecsfMode mode, const std::vector<SfAtom>& at) {
    const int natom = static_cast<int>(at.size());
    Flags flag(static_cast<size_t>(natom), std::array<int, 4>{0, 0, 0, 0});
    // This and the other comparisons with >= rely on the order of the mode values: those that
    // refine coordinates must come after `bOnly`, and `sfOnly` before it.
    if (mode >= xyzOnly) {
        for (int t = 0; t < natom; ++t) {
            std::array<int, 3> codes{1, 2, 3};
            if (static_cast<size_t>(t) < in.siteCodes.size()) codes = in.siteCodes[static_cast<size_t>(t)];
            bool tied = false;
            // A coordinate is free when its code equals its own number and fixed when the code is
            // 0; any other code ties it to another coordinate, and then the whole atom stays put.
            // Codes {0, 2, 3} free y and z, while {1, 1, 3} fix all three. Free flags keep the
            // code as value, so coordinates are tested against 0, not 1.
            for (int j = 0; j < 3; ++j) tied = tied || (codes[static_cast<size_t>(j)] != 0 && codes[static_cast<size_t>(j)] != j + 1);
            for (int j = 0; j < 3; ++j) flag[static_cast<size_t>(t)][static_cast<size_t>(j)] = tied ? 0 : codes[static_cast<size_t>(j)];
        }
        // The polar axes are packed as three decimal digits for x, y and z: 10 means y, 101 means
        // x and z.
        const int polarAxis[3] = {in.polar / 100 % 10, in.polar / 10 % 10, in.polar % 10};
        // Along a polar axis the origin is arbitrary and the whole structure could drift, so the
        // first atom still present is held there; one atom is enough, hence the `break`.
        for (int t = 0; t < natom; ++t) {
            if (at[static_cast<size_t>(t)].species == 0) continue;
            for (int j = 0; j < 3; ++j)
                if (polarAxis[j] != 0) flag[static_cast<size_t>(t)][static_cast<size_t>(j)] = 0;
            break;
        }
        if (in.projection >= 1 && in.projection <= 3)
            for (auto& f : flag) f[static_cast<size_t>(in.projection - 1)] = 0;
    }
    const bool electrons = in.radiation == 2;
    // With electrons, hydrogen gets no B shift of its own; `applyShifts` still notices the
    // hydrogen and lets `hbride` set the B values of species 1.
    if (mode == bOnly || mode == xyzAndB)
        for (int t = 0; t < natom; ++t)
            flag[static_cast<size_t>(t)][3] = (atomicNumber(in.species, at[static_cast<size_t>(t)].species) == 1 && electrons) ? 0 : 1;
    return flag;
}

// Rotated indices, offsets and scattering factors of every reflection.
struct ReflectionTerms {
    int nops = 0;
    std::vector<std::array<int, 3>> hp;  // per reflection and operator
    std::vector<double> off;
    std::vector<double> ftab;  // per reflection and species
};

// None of these terms depends on the atoms' positions or B values, so one table serves every
// cycle. Operators run fastest: with 4 operators, reflection 2 and operator 1 sit at 2 * 4 + 1 =
// 9. Each chunk writes its own stretch, so the threads need no lock.
ReflectionTerms reflectionTerms(const RecsfInput& in, int nchunk) {
    const SpaceGroup& g = in.group;
    const int nref = static_cast<int>(in.refl.size());
    const int nsp = static_cast<int>(in.species.size());
    ReflectionTerms rt;
    rt.nops = g.nsym;
    const int nops = rt.nops;
    rt.hp.resize(static_cast<size_t>(nref) * static_cast<size_t>(nops));
    rt.off.resize(static_cast<size_t>(nref) * static_cast<size_t>(nops));
    rt.ftab.resize(static_cast<size_t>(nref) * static_cast<size_t>(std::max(nsp, 1)));
    runChunks(0, nchunk, in.threads, [&](int ch) {
        for (int j = ch * kChunk; j < std::min(nref, (ch + 1) * kChunk); ++j) {
            const SfReflection& r = in.refl[static_cast<size_t>(j)];
            const int h[3] = {r.h, r.k, r.l};
            for (int op = 0; op < nops; ++op) {
                const size_t q = static_cast<size_t>(j) * static_cast<size_t>(nops) + static_cast<size_t>(op);
                rotateIndex(g, op, h, rt.hp[q], rt.off[q]);
            }
            for (int p = 0; p < nsp; ++p)
                rt.ftab[static_cast<size_t>(j * nsp + p)] = scatteringFactor(in.species[static_cast<size_t>(p)], r.s2);
        }
    });
    return rt;
}

// Atoms of one species with the same B share their scattering and
// temperature factor: it is evaluated once per reflection and group.
struct SpeciesGroups {
    std::vector<int> of;                       // group of every atom, -1 when no atom
    std::vector<std::pair<double, int>> list;  // B and species
};

// Groups hold for one cycle only, because `applyShifts` changes the B values and may set a species
// to 0. B values are compared bit by bit, so a NaN matches itself and 0.0 and -0.0 form two
// groups.
SpeciesGroups speciesGroups(const std::vector<SfAtom>& at, int nsp) {
    SpeciesGroups sg;
    const int natom = static_cast<int>(at.size());
    sg.of.assign(static_cast<size_t>(natom), -1);
    auto& groups = sg.list;
    for (int t = 0; t < natom; ++t) {
        const SfAtom& a = at[static_cast<size_t>(t)];
        // These atoms keep group -1; `sumChunk` makes the same test before it uses the group as an
        // index, and the two conditions must stay alike.
        if (a.species <= 0 || a.species > nsp) continue;
        int gi = 0;
        while (gi < static_cast<int>(groups.size()) &&
               !(std::bit_cast<std::uint64_t>(groups[static_cast<size_t>(gi)].first) == std::bit_cast<std::uint64_t>(a.b) &&
                 groups[static_cast<size_t>(gi)].second == a.species))
            ++gi;
        if (gi == static_cast<int>(groups.size())) groups.emplace_back(a.b, a.species);
        sg.of[static_cast<size_t>(t)] = gi;
    }
    return sg;
}

// What one pass over the reflections reads.
struct PassSetup {
    // Holds references, so everything named here must outlive the pass and stay unchanged during
    // it; the atoms are shifted only after all chunks are done.
    const RecsfInput& in;
    const ReflectionTerms& rt;
    const SpeciesGroups& groups;
    const std::vector<SfAtom>& at;
    const Flags& flag;
    RecsfMode mode;
    bool last;     // the last cycle: phases are stored
    // Observed amplitudes are divided by it to reach the calculated scale.
    double S;      // the stored scale
    int pFirst, pLast;
};

// 4. The structure factors, phases and sums of one chunk of reflections,
// with the derivative sums when the mode refines parameters.
inline void sumChunk(const PassSetup& ps, int ch, RecsfResult& out, ChunkSums& cs) {
    const RecsfInput& in = ps.in;
    const SpaceGroup& g = in.group;
    const std::vector<SfAtom>& at = ps.at;
    const auto& groups = ps.groups.list;
    const auto& group = ps.groups.of;
    const auto& tab = sineTable();
    const int natom = static_cast<int>(at.size());
    const int nref = static_cast<int>(in.refl.size());
    const int nsp = static_cast<int>(in.species.size());
    const int nops = ps.rt.nops;
    const RecsfMode mode = ps.mode;
    const double S = ps.S;
    const bool derivs = mode >= bOnly;
    const double centring = g.points();
    const double twoPi = 8.0 * std::atan(1.0);
    cs.clear(derivs, natom);
    std::vector<double> dA(derivs ? static_cast<size_t>(natom) * 4 : 0), dB(dA.size());
    std::vector<double> groupFactor(groups.size());
    const int j1 = std::min(nref, (ch + 1) * kChunk);
    for (int j = ch * kChunk; j < j1; ++j) {
        const SfReflection& r = in.refl[static_cast<size_t>(j)];
        const size_t q0 = static_cast<size_t>(j) * static_cast<size_t>(nops);
        double A = 0.0, B = 0.0;
        if (derivs) {
            std::fill(dA.begin(), dA.end(), 0.0);
            std::fill(dB.begin(), dB.end(), 0.0);
        }
        for (size_t gi = 0; gi < groups.size(); ++gi)
            groupFactor[gi] = std::exp(-groups[gi].first * r.s2) *
                              ps.rt.ftab[static_cast<size_t>(j * nsp + groups[gi].second - 1)] * centring;
        for (int t = 0; t < natom; ++t) {
            const SfAtom& a = at[static_cast<size_t>(t)];
            if (a.species <= 0 || a.species > nsp) continue;
            const double fp = groupFactor[static_cast<size_t>(group[static_cast<size_t>(t)])] * a.occ;
            // Common factor of the coordinate derivatives: 2 pi from the angle, doubled in a
            // centric group to match the doubled cosine sum below.
            const double factor = (g.centric ? 2.0 : 1.0) * twoPi * fp;
            const bool coord = mode >= xyzOnly;
            double sc = 0.0, ss = 0.0;
            double* da = derivs ? &dA[static_cast<size_t>(t) * 4] : nullptr;
            double* db = derivs ? &dB[static_cast<size_t>(t) * 4] : nullptr;
            for (int op = 0; op < nops; ++op) {
                const auto& h = ps.rt.hp[q0 + static_cast<size_t>(op)];
                const int d = wholeDegrees(h[0] * a.site.x + h[1] * a.site.y + h[2] * a.site.z + ps.rt.off[q0 + static_cast<size_t>(op)]);
                const double cd = tab[static_cast<size_t>(d + 90)], sd = tab[static_cast<size_t>(d)];
                sc += cd;
                ss += sd;
                if (coord)
                    for (int x = 0; x < 3; ++x) {
                        // d cos/dx brings -h sin and d sin/dx brings +h cos, with the rotated
                        // index of this operator. In a centric group the B part is zero, so its
                        // derivatives stay at zero.
                        da[x] -= h[static_cast<size_t>(x)] * factor * sd;
                        if (!g.centric) db[x] += h[static_cast<size_t>(x)] * factor * cd;
                    }
            }
            const double At = g.centric ? 2.0 * sc : sc;
            const double Bt = g.centric ? 0.0 : ss;
            A += fp * At;
            B += fp * Bt;
            if (derivs && ps.flag[static_cast<size_t>(t)][3] == 1) {
                // Assigned rather than added, since the derivative with respect to B is -s2 times
                // the atom's complete contribution and is taken once, after the operator loop.
                da[3] = -r.s2 * fp * At;
                db[3] = -r.s2 * fp * Bt;
            }
        }
        const double fc2 = A * A + B * B;
        double fc = 0.0, cp = 0.0, sp = 0.0;
        // An amplitude below 0.001 counts as zero. The phase is undefined there, and zero
        // direction cosines keep the reflection out of the parameter derivatives without a
        // division by nearly nothing.
        if (fc2 > 1e-6) {
            fc = std::sqrt(fc2);
            cp = A / fc;
            sp = B / fc;
        }
        if (ps.last) {
            // `atan2` gives -180 to 180, so adding 360 makes the value positive before it is
            // rounded. A = 0, B = -5 yields 270; A = 5, B = 0 yields 360, reduced to 0 and stored
            // as 360. Stored phases thus run from 1 to 360, with 360 also standing for undefined
            // ones.
            const double phi = fc2 > 1e-6 ? std::atan2(B, A) * 180.0 / (twoPi / 2.0) + 360.0 : 0.0;
            int ph = static_cast<int>(phi + 0.5) % 360;
            out.phase[static_cast<size_t>(j)] = ph == 0 ? 360 : ph;
        }
        const double fo = r.fo;
        const double foP = S != 0.0 ? fo / S : 0.0;
        const double df = foP - fc;
        cs.fo += fo;
        cs.foP += foP;
        cs.fc += fc;
        cs.absDf += std::abs(df);
        cs.df2 += df * df;
        out.fc[static_cast<size_t>(j)] = fc;
        if (derivs) {
            // Derivatives of the calculated amplitude with respect to the scale and to an overall
            // B.
            const double gk = S != 0.0 ? fc / S : 0.0, gB = -r.s2 * fc;
            cs.gk2 += gk * gk;
            cs.gB2 += gB * gB;
            cs.gkgB += gk * gB;
            cs.gkDf += gk * df;
            cs.gBDf += gB * df;
            for (int t = 0; t < natom; ++t) {
                if (at[static_cast<size_t>(t)].species == 0) continue;
                for (int p = ps.pFirst; p <= ps.pLast; ++p) {
                    if (ps.flag[static_cast<size_t>(t)][static_cast<size_t>(p)] == 0) continue;
                    const size_t w = static_cast<size_t>(t) * 4 + static_cast<size_t>(p);
                    // Change of the amplitude |F|: the derivative of the vector (A, B) projected
                    // on the direction of F. Only the diagonal of the normal matrix is kept, so
                    // each parameter later gets its shift as v / d.
                    const double dd = dB[w] * sp + dA[w] * cp;
                    cs.d[w] += dd * dd;
                    cs.v[w] += df * dd;
                }
            }
        }
    }
}

// The refinement's running words between cycles.
struct CycleWords {
    double S = 1.0;  // the stored scale
    double k = 0.0, R = 0.0, dScale = 0.0;
    // 100 lies far above the convergence limit, so the first cycle is not skipped. In `xyzOnly`
    // mode the value is not updated and all cycles run.
    double prevMeanAbs = 100.0, meanDb = 100.0;
};

// 5. Scale; in the first phase S follows k and the sums are taken again.
// 6. R.
void scaleAndR(const RecsfInput& in, bool firstPhase, const std::vector<double>& fc, ChunkSums& tot, CycleWords& cw) {
    const int nref = static_cast<int>(in.refl.size());
    // Ratio of the amplitude sums, not a least-squares scale. Fo of 10 and 30 with Fc of 6 and 14
    // give k = 20 / 40 = 0.5 and, in the first phase, S = 2; the scaled Fo are 5 and 15, the
    // differences add up to 2, and R = 2 / 20 = 0.1.
    cw.k = tot.fo > 0.0 ? tot.fc / tot.fo : 0.0;
    const double k = cw.k;
    if (firstPhase && k > 0.0) {
        cw.S = 1.0 / k;
        // R must refer to the new scale, so the sums made with the former S are dropped and formed
        // again from the stored amplitudes.
        tot.foP = tot.absDf = tot.df2 = 0.0;
        for (int j = 0; j < nref; ++j) {
            const double foP = k * in.refl[static_cast<size_t>(j)].fo;
            const double df = foP - fc[static_cast<size_t>(j)];
            tot.foP += foP;
            tot.absDf += std::abs(df);
            tot.df2 += df * df;
        }
    }
    cw.R = tot.foP > 0.0 ? tot.absDf / tot.foP : 0.0;
}

// 8. Shifts of the scale, the overall B and every flagged parameter, the
// removal of light atoms whose B runs away, the riding B values and the
// mean B shifts of the cycle. False when Break was pressed.
bool applyShifts(const RecsfInput& in, int i, RecsfMode mode, const Flags& flag, const ChunkSums& tot, double bLimit,
                 RecsfResult& out, CycleWords& cw, RecsfCycle& cyc) {
    const int c = in.cycle - 1;
    const int natom = static_cast<int>(out.atoms.size());
    const bool electrons = in.radiation == 2;
    const int nsp = static_cast<int>(in.species.size());
    // The species whose atoms may be removed: the first one, or the second when the first is
    // hydrogen and the radiation code is 0.
    const int light = (nsp > 0 && in.species[0].atnum == 1 && in.radiation == 0) ? 2 : 1;
    const int pFirst = mode == bOnly ? 3 : 0;
    const int pLast = mode == xyzOnly ? 2 : 3;
    std::vector<SfAtom>& at = out.atoms;
    cyc.shifted = true;
    // The scale and the overall B are strongly correlated, so they are solved together as a 2 by 2
    // system: `dBj` is the B shift from the joint solution, `dBa` the one found when the scale is
    // held.
    const double det = tot.gk2 * tot.gB2 - tot.gkgB * tot.gkgB;
    const bool solvable = std::abs(det) > 1e-30;
    const double dBj = solvable ? (tot.gk2 * tot.gBDf - tot.gkgB * tot.gkDf) / det : 0.0;
    const double dBa = tot.gB2 > 0.0 ? tot.gBDf / tot.gB2 : 0.0;
    cw.dScale = solvable ? (tot.gB2 * tot.gkDf - tot.gkgB * tot.gBDf) / det : 0.0;
    cw.S += cw.dScale;
    // Removals stop once the minimum is reached: 40 atoms with a minimum of 35 allow five, taken
    // in list order.
    int quota = out.atomCount - in.minimumAtoms;  // the atom count follows the removals
    int removed = 0, kept = 0;
    double zb = 0.0, zs = 0.0, sumAbs = 0.0, sumD = 0.0;
    bool hydrogen = false;
    for (int t = 0; t < natom; ++t) {
        SfAtom& a = at[static_cast<size_t>(t)];
        if (a.species == 0) continue;
        // On a break the atoms before this one are already shifted, and the caller stops without
        // finishing the cycle.
        if (c >= 2 && in.breakRequested && in.breakRequested()) return false;
        const int z = atomicNumber(in.species, a.species);
        hydrogen = hydrogen || z == 1;
        for (int p = pFirst; p <= pLast; ++p) {
            const size_t w = static_cast<size_t>(t) * 4 + static_cast<size_t>(p);
            // A parameter the data hardly depend on would get a huge shift from the division, so
            // it is left alone; such a B value also stays out of the means below.
            if (flag[static_cast<size_t>(t)][static_cast<size_t>(p)] == 0 || std::abs(tot.d[w]) < 0.001) continue;
            const double shift = tot.v[w] / tot.d[w];
            RecsfShift line;
            line.atom = t;
            line.species = a.species;
            line.param = p;
            line.shift = shift;
            line.v = tot.v[w];
            line.d = tot.d[w];
            if (p == 3) {
                // The atom's own shift ignores the scale, so the difference between joint and
                // separate overall shift is added, and half of the total is applied as damping. A
                // shift of 1.0 with `dBj` 0.6 and `dBa` 0.2 gives 0.7.
                const double db = 0.5 * (shift + dBj - dBa);
                double nb = a.b + db;
                line.old = a.b;
                line.applied = db;
                // The listing shows the value before the lower bound below is applied.
                line.value = nb;
                line.dBj = dBj;
                line.dBa = dBa;
                if (nb < 0.0 && (!electrons || in.overallB > 0.0)) nb = 0.1;
                if (i >= 2 && a.species == light && nb > bLimit && quota > 0) {
                    // The atom is marked, not erased: flags, site codes and derivative sums are
                    // addressed by its position, so later atoms must keep theirs.
                    a.species = 0;
                    --quota;
                    ++removed;
                } else {
                    zb += z * nb;
                    zs += z;
                    sumAbs += std::abs(db);
                    sumD += db;
                    ++kept;
                }
                a.b = nb;
            } else {
                double& x = a.site[p];
                line.old = x;
                line.applied = 0.5 * shift;
                x += 0.5 * shift;
                line.value = x;
            }
            if (in.trace) cyc.shifts.push_back(line);
        }
    }
    // Comes after the loop so that riding atoms take the new B values of their neighbours.
    if (hydrogen) hbride(at, in.species, in.group, in.cell);
    if (mode != xyzOnly) {
        double meanAbs = kept > 0 ? sumAbs / kept : 0.0;
        cw.meanDb = kept > 0 ? sumD / kept : 0.0;
        // Lifts the first mean above the limit of 0.5, so that refinement cannot count as
        // converged after a single cycle.
        if (i == 1) meanAbs += 10.0;
        if (zs > 0.0) out.overallB = zb / zs;
        if (removed > 0) {
            int count = 0;
            for (const SfAtom& a : at)
                if (a.species != 0) ++count;
            if (count > 0) {
                cyc.ghosts = out.atomCount - count;
                out.atomCount = count;
            }
        }
        // A mean shift that grows again ends the refinement: 0 lies below the usual limit, so the
        // next cycle counts as converged. After 10.8 and 0.9, a mean of 1.1 is stored as 0.
        if (cw.prevMeanAbs < meanAbs) meanAbs = 0.0;
        cw.prevMeanAbs = meanAbs;
    }
    cyc.removed = removed;
    return true;
}

// End treatment of the coefficients and the Sim weights.
void endTreatment(const RecsfInput& in, const ReflectionTerms& rt, int nchunk, double k, RecsfResult& out) {
    const SpaceGroup& g = in.group;
    const int nref = static_cast<int>(in.refl.size());
    const int nsp = static_cast<int>(in.species.size());
    const int c = in.cycle - 1;
    out.amplitude.resize(static_cast<size_t>(nref));
    out.simArg.assign(static_cast<size_t>(nref), 0.0);
    out.simWeight.assign(static_cast<size_t>(nref), 0.0);
    out.unitWeights = c >= 1;
    runChunks(0, nchunk, in.threads, [&](int ch) {
        for (int j = ch * kChunk; j < std::min(nref, (ch + 1) * kChunk); ++j) {
            const SfReflection& r = in.refl[static_cast<size_t>(j)];
            const double fc = out.fc[static_cast<size_t>(j)];
            if (c < 1) {
                out.amplitude[static_cast<size_t>(j)] = k * r.fo;
            } else {
                // 2E - Ec, Ec being |Fc| on the E scale of this reflection;
                // with no observed amplitude (kept for its E alone) there is
                // no Ec.
                const double kfo = k * r.fo;
                // With E = 1.5, k Fo = 20 and Fc = 16, Ec is 1.2 and the coefficient 3.0 - 1.2 =
                // 1.8.
                out.amplitude[static_cast<size_t>(j)] = kfo > 0.0 ? 2.0 * r.e - fc * r.e / kfo : r.e;
            }
            // Sim weights.
            double eps = 1.0;
            int mult = 0;
            epsmul(g, r.h, r.k, r.l, eps, mult);
            double sum = 0.0;
            for (int p = 0; p < nsp; ++p)
                sum += in.species[static_cast<size_t>(p)].ncell * std::pow(rt.ftab[static_cast<size_t>(j * nsp + p)], 2);
            const double G = eps * std::sqrt(std::exp(-2.0 * in.wilsonB * r.s2) * sum);
            const double x = G > 0.0 ? 2.0 * r.e * fc / (0.33 * G) : 0.0;
            out.simArg[static_cast<size_t>(j)] = x;
            // A reflection with a positive reference weight keeps the weight 0 set above, though
            // its argument is still stored.
            if (r.refWeight <= 0.0) out.simWeight[static_cast<size_t>(j)] = besrat(x);
        }
    });
}

}  // namespace

// Works on copies of the atoms, so the input stays as it was. After a break it returns early with
// `stop` set to 1, and the final R, scale, amplitudes and Sim weights are then not filled in.
RecsfResult recsfKernel(const RecsfInput& in) {
    RecsfResult out;
    const int nref = static_cast<int>(in.refl.size());
    const int nsp = static_cast<int>(in.species.size());
    const bool electrons = in.radiation == 2;

    out.atoms = in.atoms;
    out.overallB = in.overallB;
    out.atomCount = in.atomCount;
    out.fc.assign(static_cast<size_t>(nref), 0.0);
    out.phase.assign(static_cast<size_t>(nref), 360);

    RecsfMode mode = in.mode;
    const int c = in.cycle - 1;

    // 1. Refinement flags (x, y, z, B) of every atom.
    const Flags flag = refinementFlags(in, mode, out.atoms);

    // 2. Start values.
    CycleWords cw;
    cw.S = in.scale;
    if (!in.modelEdit && c == 1) cw.S = 1.0;
    // The refinement counts as converged when the mean absolute B shift falls below this limit.
    // The means are not negative, so -99.99 switches the test off.
    const double tc = in.modelWindow ? -99.99 : 0.5;
    // Ceiling for the B of light atoms, fixed for the run from the starting overall B: 4 gives 12.
    // With electrons it is at least 3.
    double bLimit = 3.0 * in.overallB;
    if (electrons) bLimit = std::max(bLimit, 3.0);
    const int pFirst = mode == bOnly ? 3 : 0;
    const int pLast = mode == xyzOnly ? 2 : 3;
    // Taken before the loop, because the last cycle overwrites `mode` and the letter has to name
    // the mode asked for.
    out.step = mode == sfOnly ? 'A' : (mode == xyzOnly ? 'C' : 'B');
    const bool firstPhase = in.recyclingState == 0 || (in.modelEdit && in.recyclingState == 1);

    // Rounded up: 130 reflections make three chunks of 64, 64 and 2.
    const int nchunk = (nref + kChunk - 1) / kChunk;
    const ReflectionTerms rt = reflectionTerms(in, nchunk);
    std::vector<ChunkSums> sums(static_cast<size_t>(nchunk));

    // 3. The cycles.
    bool converged = false;
    for (int i = 1; i <= in.ncyc; ++i) {
        const bool last = i == in.ncyc;
        // The last cycle makes no derivatives and shifts nothing, which keeps the stored phases
        // and amplitudes in step with the final atoms.
        if (last) mode = sfOnly;
        if (tc > cw.prevMeanAbs) converged = true;
        // Once converged, the remaining cycles are passed over, but the last one must still run,
        // since it stores the phases.
        if (converged && !last) continue;

        const bool derivs = mode >= bOnly;
        const SpeciesGroups groups = speciesGroups(out.atoms, nsp);
        // One pass over the reflections, chunk by chunk; each chunk's sums
        // are made here and stored once (the slots of neighbouring chunks
        // share cache lines).
        const PassSetup ps{in, rt, groups, out.atoms, flag, mode, last, cw.S, pFirst, pLast};
        auto pass = [&](int ch) {
            ChunkSums cs;
            sumChunk(ps, ch, out, cs);
            sums[static_cast<size_t>(ch)] = std::move(cs);
        };
        // From the third recycling cycle on Break is polled between waves of chunks.
        const bool poll = c >= 2 && in.breakRequested;
        // Four threads give waves of 16 chunks, or 1024 reflections between two polls; without
        // polling a single wave covers everything.
        const int wave = poll ? std::max(1, in.threads) * 4 : nchunk;
        for (int first = 0; first < nchunk; first += wave) {
            if (poll && in.breakRequested()) {
                out.stop = 1;
                return out;
            }
            runChunks(first, std::min(nchunk, first + wave), in.threads, pass);
        }

        // Sums in chunk order.
        ChunkSums tot;
        tot.clear(derivs, static_cast<int>(out.atoms.size()));
        for (const ChunkSums& cs : sums) tot.add(cs);

        scaleAndR(in, firstPhase, out.fc, tot, cw);

        // Records the state before the shifts: R and k are from this pass, while the mean B shifts
        // and the scale shift come from the cycle before. `applyShifts` then adds this cycle's
        // shifts and removals.
        RecsfCycle cyc;
        cyc.index = i;
        cyc.mode = mode;
        cyc.r = cw.R;
        cyc.k = cw.k;
        cyc.invScale = cw.S != 0.0 ? 1.0 / cw.S : 0.0;
        cyc.prevMeanAbsDb = cw.prevMeanAbs;
        cyc.meanDb = cw.meanDb;
        cyc.dScale = cw.dScale;
        cyc.overallB = out.overallB;
        cyc.bLimit = bLimit;

        if (derivs && !applyShifts(in, i, mode, flag, tot, bLimit, out, cw, cyc)) {
            out.stop = 1;
            return out;
        }
        out.cycles.push_back(std::move(cyc));
    }
    out.r = cw.R;
    out.k = cw.k;
    out.scale = cw.S;

    endTreatment(in, rt, nchunk, cw.k, out);
    return out;
}

std::vector<std::string> recsfLines(const RecsfResult& res, const RecsfListing& li) {
    using relations::emit;
    std::vector<std::string> lines;
    auto symbol = [&](int sp) {
        // Numbers outside the symbol list print as two blanks, which keeps the columns in place.
        return sp >= 1 && sp <= static_cast<int>(li.symbol.size()) ? li.symbol[static_cast<size_t>(sp - 1)]
                                                                   : std::string("  ");
    };
    for (const RecsfCycle& c : res.cycles) {
        const double r = 100.0 * c.r;
        // Above level 2 every cycle gets a line; below that, only a cycle without refinement is
        // listed, and only when `verbose` is set.
        if (li.printLevel > 2) {
            emit(lines, "(' cycle #',I3,' r-fac.=',F7.2,'%, ',I3,'/',I3,'/',I3,' atoms, ',7F9.4)",
                 {li.cycle, r, li.atoms, li.peaks, li.minimumAtoms, c.invScale, c.prevMeanAbsDb, c.meanDb, c.k,
                  c.dScale, c.overallB, c.bLimit});
        } else if (c.mode == sfOnly && li.verbose) {
            const std::string step(1, res.step);
            if (li.modelWindow)
                emit(lines, "(25X,A1,I10,8X,F7.2,'%',2F10.3)", {step, li.cycle, r, li.windowValues[0], li.windowValues[1]});
            else
                emit(lines, "(25X,A1,I10,8X,F7.2,'%',' <>')", {step, li.cycle, r});
        }
        if (li.printLevel > 2)
            for (const RecsfShift& s : c.shifts) {
                const std::string sym = symbol(s.species);
                if (s.param == 3)
                    emit(lines, "(2X,A2,I3,7F10.5)",
                         {sym, s.atom + 1, s.old, s.shift, s.applied, s.value, s.dBj, s.dBa, s.dBj - s.dBa});
                else
                    emit(lines, "(2X,A2,I3,4F8.5,4F10.1,F8.3)",
                         {sym, s.atom + 1, s.old, s.shift, s.applied, s.value, s.v, 0.0, s.d, 0.0});
            }
        if (li.printLevel > 1 && c.ghosts > 0) lines.push_back(listDirectedLine({c.ghosts, " ghost(s) rejected"}));
    }
    return lines;
}

std::vector<SfAtom> atomsFromPeakTable() {
    std::vector<SfAtom> atoms(static_cast<size_t>(pktab.npk));
    for (int i = 1; i <= pktab.npk; ++i) {
        SfAtom& a = atoms[static_cast<size_t>(i - 1)];
        const size_t u = static_cast<size_t>(i);
        a.site = {pktab.x[u], pktab.y[u], pktab.z[u]};
        a.occ = pktab.occ[u];
        a.b = pktab.b[u];
        // Negative codes become 0, the value the kernel treats as no atom. The entry is kept, so
        // atom t still corresponds to peak t + 1.
        a.species = std::max(pktab.code[u], 0);
    }
    return atoms;
}

std::vector<SfSpecies> speciesFromContent() {
    // The clamp keeps a bad count from reading past the content table or asking for a negative
    // size.
    std::vector<SfSpecies> out(static_cast<size_t>(std::clamp(celcon.nsp, 0, CellContent::kMaxSpecies)));
    for (size_t p = 0; p < out.size(); ++p) {
        const size_t s = p + 1;
        for (size_t m = 0; m < 4; ++m) {
            out[p].a[m] = celcon.a[s][m];
            out[p].b[m] = celcon.b[s][m];
        }
        out[p].c = celcon.c[s];
        out[p].ncell = celcon.ncell[s];
        out[p].atnum = celcon.atnum[s];
    }
    return out;
}

std::array<double, 6> cellFromMapWords() {
    // Three edges, then three angles in degrees, the order in which `cellMetricWords` reads them.
    return {fouprm.cell[0], fouprm.cell[1], fouprm.cell[2], fouprm.angdeg[0], fouprm.angdeg[1], fouprm.angdeg[2]};
}

// Entry t belongs to atom t, as `refinementFlags` expects. The work arrays are cleared for each
// atom, so nothing carries over from the one before.
std::vector<std::array<int, 3>> siteCodesOfAtoms(const std::vector<SfAtom>& atoms) {
    std::vector<std::array<int, 3>> out(atoms.size(), std::array<int, 3>{1, 2, 3});
    for (size_t t = 0; t < atoms.size(); ++t) {
        int site[144] = {};
        double atom[11] = {atoms[t].site.x, atoms[t].site.y, atoms[t].site.z};
        double result[11] = {};
        int codes[10] = {};
        sitsym(site, atom, result, codes, "", static_cast<int>(t + 1), 0, 2);
        out[t] = {codes[0], codes[1], codes[2]};
    }
    return out;
}

// Writes back positions and B values in single precision. Species are not written, so the mark of
// a removed atom does not reach the table through this call. Slot 0 takes the overall B, and atoms
// beyond the table's capacity are dropped.
void storeAtomsInPeakTable(const std::vector<SfAtom>& atoms, double overallB) {
    const int n = std::min(static_cast<int>(atoms.size()), kMaxPeaks);
    for (int i = 1; i <= n; ++i) {
        const SfAtom& a = atoms[static_cast<size_t>(i - 1)];
        lists::setPeakSite(i, static_cast<float>(a.site.x), static_cast<float>(a.site.y), static_cast<float>(a.site.z));
        setPeakB(i, static_cast<float>(a.b));
    }
    setPeakB(0, static_cast<float>(overallB));
}

}  // namespace zix::phasing
