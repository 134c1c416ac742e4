// The recycling's structure factors against cctbx, the same results for
// any number of threads, the diagonal least squares and the guarded
// divisions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cctype>
#include <complex>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "phasing/magic.h"
#include "phasing/recsf.h"
#include "tests/common/measured.h"
#include "tests/phasing/carbon_structure.h"
#include "tests/phasing/group_of.h"

namespace zix::phasing {
namespace {

using zix::testing::groupOf;

// One case of the reference file. f[j] is the reference structure factor of refl[j], and
// elements[i] names species[i]; SfAtom::species is the one-based index into both.
struct RefCase {
    std::string symbol;
    std::array<double, 6> cell{};
    std::vector<std::string> elements;
    std::vector<SfSpecies> species;
    std::vector<SfAtom> atoms;
    std::vector<SfReflection> refl;
    std::vector<std::complex<double>> f;
};

// The curve of a "species" line after its key: element, a1..a4, b1..b4, c.
SfSpecies readCurve(std::istringstream& ss, std::string& element) {
    SfSpecies sp;
    ss >> element;
    for (double& v : sp.a) ss >> v;
    for (double& v : sp.b) ss >> v;
    ss >> sp.c;
    return sp;
}

// Keyword-driven: "case" opens an entry and later lines fill the newest one. Within a case the
// species lines must precede the atom lines, because an atom looks its element up among those read
// so far.
std::vector<RefCase> readReference() {
    std::ifstream in(std::string(ZIX_SOURCE_DIR) + "/tests/phasing/data/recsf_ref.txt");
    std::vector<RefCase> out;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ss(line);
        std::string key;
        ss >> key;
        if (key == "case") {
            out.emplace_back();
            // The symbol contains blanks, so it is cut from the line instead of being read as a
            // word. In "case p 21/c|" the bar is at position 11, and 11 - 5 = 6 characters from
            // position 5 give "p 21/c".
            out.back().symbol = line.substr(5, line.find('|') - 5);
        } else if (key == "cell") {
            for (double& v : out.back().cell) ss >> v;
        } else if (key == "species") {
            std::string e;
            SfSpecies s = readCurve(ss, e);
            // These two values are not on the species line; each species gets the same ones.
            s.ncell = 4;
            s.atnum = 6;
            out.back().elements.push_back(e);
            out.back().species.push_back(s);
        } else if (key == "atom") {
            SfAtom a;
            std::string e;
            ss >> e >> a.site.x >> a.site.y >> a.site.z >> a.b;
            const auto& el = out.back().elements;
            // One-based, since species 0 marks a removed atom in the kernel's result.
            a.species = static_cast<int>(std::find(el.begin(), el.end(), e) - el.begin()) + 1;
            out.back().atoms.push_back(a);
        } else if (key == "refl") {
            SfReflection r;
            double re = 0, im = 0;
            ss >> r.h >> r.k >> r.l >> r.s2 >> re >> im;
            // The observed amplitude is the modulus of the reference value itself, which is why
            // the test can expect a scale of 1 and an R near 0.
            r.fo = std::abs(std::complex<double>(re, im));
            r.e = 1.0;
            out.back().refl.push_back(r);
            out.back().f.emplace_back(re, im);
        }
    }
    return out;
}

// Compares the kernel's Fc and phase, joined to a complex number, with the reference value. The
// allowed difference is worked out per reflection from the rounding of the angles, so it grows
// with the scattering power instead of being one fixed tolerance.
TEST(RecyclingStructureFactors, AgreeWithCctbxInSixGroups) {
    const auto cases = readReference();
    ASSERT_EQ(cases.size(), 6u);
    for (const RefCase& rc : cases) {
        RecsfInput in;
        in.group = groupOf(rc.symbol);
        in.cell = rc.cell;
        in.species = rc.species;
        in.atoms = rc.atoms;
        in.refl = rc.refl;
        const RecsfResult res = recsfKernel(in);
        ASSERT_EQ(res.fc.size(), rc.refl.size());
        // The number of terms one atom adds to the sum: the operators, doubled when the group has
        // an inversion centre, times the lattice points.
        const double images = in.group.nsym * (in.group.centric ? 2.0 : 1.0) * in.group.points();
        // Half a degree in radians: atan(1) is pi/4, and divided by 90 this gives pi/360 =
        // 0.00873, the largest error of an angle rounded to whole degrees.
        const double halfDegree = std::atan(1.0) / 90.0;
        double worst = 0.0;
        for (size_t j = 0; j < rc.refl.size(); ++j) {
            const SfReflection& r = rc.refl[j];
            // each term's angle is rounded to a whole degree, and so is the phase
            double terms = 0.0;
            for (const SfAtom& a : rc.atoms)
                terms += std::exp(-a.b * r.s2) * scatteringFactor(rc.species[static_cast<size_t>(a.species - 1)], r.s2) * images;
            // Turning a vector by a small angle moves its end by at most its length times that
            // angle. The terms may each be off by half a degree, and the phase of the sum by
            // another half. With terms = 100 and Fc = 40 the limit is 1.01 * 0.00873 * 140 +
            // 0.001, about 1.235.
            const double limit = 1.01 * halfDegree * (terms + res.fc[j]) + 1e-3;
            const double ph = res.phase[j] * 4.0 * std::atan(1.0) / 180.0;
            const std::complex<double> mine = std::polar(res.fc[j], ph);
            const double diff = std::abs(mine - rc.f[j]);
            // Keeps the largest share of the limit that was used. It must end above 0, as rounded
            // angles leave some difference; a zero would hint that nothing was compared.
            worst = std::max(worst, diff / limit);
            EXPECT_LE(diff, limit) << rc.symbol << " " << r.h << " " << r.k << " " << r.l << " " << mine << " "
                                   << rc.f[j];
        }
        EXPECT_GT(worst, 0.0) << rc.symbol;
        // the observed amplitudes are the calculated ones: R is the rounding alone
        EXPECT_LT(res.r, 0.01) << rc.symbol;
        EXPECT_NEAR(res.k, 1.0, 0.01) << rc.symbol;
    }
}

using Problem = zix::testing::CarbonStructure;

// The third argument is the same for all tests here, so equal arguments pass equal input to
// carbonStructure. The tests alter the in member of the result and compare with its truth member.
Problem randomProblem(int natoms, int hmax, double fixedB = -1.0) {
    return zix::testing::carbonStructure(natoms, hmax, 4711, fixedB);
}

// Results are compared with EXPECT_EQ, not with a tolerance. Floating-point addition depends on
// its order, so the kernel must combine its partial sums in an order that does not change with the
// thread count.
TEST(RecyclingStructureFactors, SameResultsForAnyThreadCount) {
    Problem p = randomProblem(40, 12);
    RecsfInput& in = p.in;
    ASSERT_GT(in.refl.size(), 1500u);
    for (size_t t = 0; t < in.atoms.size(); ++t) {
        // Shifts x by -0.004, 0 and +0.004 in turn. The 1.0 has to be a double: with an integer 1
        // the unsigned t % 3 = 0 would wrap round to a huge value.
        in.atoms[t].site.x += 0.004 * ((t % 3) - 1.0);
        in.atoms[t].b += 0.5;
    }
    in.mode = xyzAndB;
    in.ncyc = 7;
    in.cycle = 8;
    in.recyclingState = 3;
    in.overallB = 2.5;
    in.atomCount = 40;
    // With 40 atoms and a minimum of 30, up to ten may be removed, so the choice of atoms to
    // remove can also be compared between thread counts.
    in.minimumAtoms = 30;
    in.threads = 1;
    const RecsfResult one = recsfKernel(in);
    for (int threads : {2, 3, 8}) {
        in.threads = threads;
        const RecsfResult many = recsfKernel(in);
        EXPECT_EQ(many.r, one.r) << threads;
        EXPECT_EQ(many.scale, one.scale) << threads;
        EXPECT_EQ(many.fc, one.fc) << threads;
        EXPECT_EQ(many.phase, one.phase) << threads;
        EXPECT_EQ(many.simWeight, one.simWeight) << threads;
        ASSERT_EQ(many.atoms.size(), one.atoms.size());
        for (size_t t = 0; t < one.atoms.size(); ++t) {
            EXPECT_EQ(many.atoms[t].site.x, one.atoms[t].site.x) << threads << " " << t;
            EXPECT_EQ(many.atoms[t].b, one.atoms[t].b) << threads << " " << t;
        }
    }
}


// Root mean square shift per atom in fractional units, not in Angstrom. Both lists must be in the
// same order and not empty, and an atom that crosses a cell edge is not brought back.
double coordinateError(const std::vector<SfAtom>& a, const std::vector<SfAtom>& b) {
    double s = 0.0;
    for (size_t t = 0; t < a.size(); ++t)
        s += std::pow(a[t].site.x - b[t].site.x, 2) + std::pow(a[t].site.y - b[t].site.y, 2) + std::pow(a[t].site.z - b[t].site.z, 2);
    return std::sqrt(s / static_cast<double>(a.size()));
}

// Second-phase settings: seven cycles of coordinates and B, no atom to spare.
void secondPhase(RecsfInput& in) {
    in.mode = xyzAndB;
    in.ncyc = 7;
    in.cycle = 10;
    in.recyclingState = 3;
    in.overallB = 2.5;
    // The count is taken at the time of the call. A test that adds atoms afterwards must set
    // atomCount and minimumAtoms again, as the one with the ghosts does.
    in.atomCount = static_cast<int>(in.atoms.size());
    in.minimumAtoms = in.atomCount;
}

// Disturbs a known structure, takes the R of the disturbed atoms from a single cycle without
// shifts, then refines. R and the coordinate error must fall below 60% of their starting values;
// for B a plain decrease is enough.
TEST(RecyclingStructureFactors, DiagonalLeastSquaresMovesTowardsTheTrueStructure) {
    Problem p = randomProblem(12, 8);
    RecsfInput& in = p.in;
    std::int32_t seed = 99;
    for (SfAtom& a : in.atoms) {
        double r = 0;
        for (double* v : {&a.site.x, &a.site.y, &a.site.z}) {
            // The seed is both input and output, so each call continues the sequence. A value r =
            // 0.9 moves the coordinate by 0.03 * 0.4 = 0.012.
            randu(seed, seed, r);
            *v += 0.03 * (r - 0.5);
        }
        a.b += 1.0;
    }
    // A copy, taken after the disturbance and before secondPhase, so that r0 belongs to the same
    // atoms the refinement starts from.
    RecsfInput start = in;
    start.mode = sfOnly;
    start.ncyc = 1;
    const double r0 = recsfKernel(start).r;
    secondPhase(in);
    const RecsfResult res = recsfKernel(in);
    EXPECT_LT(res.r, 0.6 * r0);
    // The kernel returns the shifted atoms in its result; in.atoms still holds the disturbed start
    // and serves as the yardstick.
    EXPECT_LT(coordinateError(res.atoms, p.truth), 0.6 * coordinateError(in.atoms, p.truth));
    double bErr0 = 0, bErr = 0;
    for (size_t t = 0; t < p.truth.size(); ++t) {
        bErr0 += std::abs(in.atoms[t].b - p.truth[t].b);
        bErr += std::abs(res.atoms[t].b - p.truth[t].b);
    }
    EXPECT_LT(bErr, bErr0);
    EXPECT_EQ(res.step, 'B');
    // The last cycle computes structure factors without shifting, so the R returned belongs to the
    // atoms returned.
    EXPECT_EQ(res.cycles.back().mode, sfOnly);
}

// On convergence the kernel jumps to the last cycle instead of stopping, because that cycle is the
// one that computes without shifts. Hence index 7 follows 2 in the expected list.
TEST(RecyclingStructureFactors, FirstCycleNeverConvergesAndOneCycleOnlyComputes) {
    Problem p = randomProblem(6, 5);
    RecsfInput in = p.in;
    secondPhase(in);
    // from the true structure the shifts are tiny: cycle 1 carries +10, cycle
    // 2 converges, the cycles up to the last are skipped
    std::vector<int> ran;
    for (const RecsfCycle& c : recsfKernel(in).cycles) ran.push_back(c.index);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 7}));
    in.modelWindow = true;  // never converges early
    EXPECT_EQ(recsfKernel(in).cycles.size(), 7u);
    in.modelWindow = false;
    // The first cycle is now also the last one, so nothing may be shifted and the coordinate must
    // come back exactly equal.
    in.ncyc = 1;
    const RecsfResult one = recsfKernel(in);
    ASSERT_EQ(one.cycles.size(), 1u);
    EXPECT_FALSE(one.cycles[0].shifted);
    EXPECT_EQ(one.atoms[0].site.x, in.atoms[0].site.x);
}

// Checks each restriction in both directions: a held coordinate must return bit for bit and a free
// one must have changed.
TEST(RecyclingStructureFactors, RestrictedCoordinatesStayPut) {
    Problem p = randomProblem(6, 6);
    RecsfInput in = p.in;
    // Without this displacement a free coordinate might hardly move from its true place, and the
    // test could not tell it from a held one.
    for (SfAtom& a : in.atoms) a.site.x += 0.01, a.site.y -= 0.01, a.site.z += 0.01;
    secondPhase(in);
    // codes has one entry per atom from atom 0 on, so atom 1 lies beyond the list and stays free.
    // The tie of x to y holds all three coordinates of atom 0, z included, while a code of 0 holds
    // just its own axis. The polar setting holds y of atom 0 alone; the projection holds z of both
    // atoms.
    struct Case {
        const char* what;
        std::vector<std::array<int, 3>> codes;
        int polar, projection;
        std::array<bool, 3> fixed0;  // x, y, z of atom 0 kept
        std::array<bool, 3> fixed1;  // of atom 1
    } cases[] = {
        {"free", {}, 0, 0, {false, false, false}, {false, false, false}},
        {"x tied to y", {{1, 1, 3}}, 0, 0, {true, true, true}, {false, false, false}},
        {"z fixed", {{1, 2, 0}}, 0, 0, {false, false, true}, {false, false, false}},
        {"polar y", {}, 10, 0, {false, true, false}, {false, false, false}},
        {"projection along z", {}, 0, 3, {false, false, true}, {false, false, true}},
    };
    for (const Case& c : cases) {
        // All three settings are written for each case, so no restriction carries over from the
        // case before.
        in.siteCodes = c.codes;
        in.polar = c.polar;
        in.projection = c.projection;
        const RecsfResult res = recsfKernel(in);
        for (int t = 0; t < 2; ++t) {
            const auto& fixed = t == 0 ? c.fixed0 : c.fixed1;
            const double before[3] = {in.atoms[static_cast<size_t>(t)].site.x, in.atoms[static_cast<size_t>(t)].site.y,
                                      in.atoms[static_cast<size_t>(t)].site.z};
            const double after[3] = {res.atoms[static_cast<size_t>(t)].site.x, res.atoms[static_cast<size_t>(t)].site.y,
                                     res.atoms[static_cast<size_t>(t)].site.z};
            for (int j = 0; j < 3; ++j)
                EXPECT_EQ(after[j] == before[j], fixed[static_cast<size_t>(j)]) << c.what << " atom " << t << " axis " << j;
        }
    }
}

// Feeds the kernel zero denominators of three kinds: one observed amplitude, all calculated ones,
// all observed ones. Each part starts again from p.in.
TEST(RecyclingStructureFactors, DivisionsAreGuarded) {
    Problem p = randomProblem(4, 4);
    // no observed amplitude for one reflection (kept for its E on the test path)
    RecsfInput in = p.in;
    in.cycle = 3;
    in.refl[5].fo = 0.0;
    RecsfResult res = recsfKernel(in);
    // The coefficient contains E / (k Fo), which has no value for Fo = 0; the amplitude then falls
    // back to E.
    EXPECT_EQ(res.amplitude[5], in.refl[5].e);
    EXPECT_TRUE(res.unitWeights);
    // atoms of no weight: |Fc| = 0 everywhere, phases 360, k = 0, no shift
    in = p.in;
    secondPhase(in);
    for (SfAtom& a : in.atoms) a.occ = 0.0;
    res = recsfKernel(in);
    for (size_t j = 0; j < in.refl.size(); ++j) {
        EXPECT_EQ(res.phase[j], 360);
        EXPECT_TRUE(std::isfinite(res.amplitude[j]));
        EXPECT_TRUE(std::isfinite(res.simArg[j]));
    }
    EXPECT_EQ(res.k, 0.0);
    // With no calculated amplitude R is 1, whereas further down, with no observed one, it is 0.
    EXPECT_EQ(res.r, 1.0);
    EXPECT_TRUE(std::isfinite(res.scale));
    EXPECT_TRUE(std::isfinite(res.overallB));
    EXPECT_EQ(res.atoms[0].site.x, in.atoms[0].site.x);
    // no observed amplitudes at all
    in = p.in;
    for (SfReflection& r : in.refl) r.fo = 0.0;
    res = recsfKernel(in);
    EXPECT_EQ(res.r, 0.0);
    EXPECT_EQ(res.k, 0.0);
}

// Eight true atoms with B = 1 and two ghosts that scatter at places without an atom. Refinement
// has to raise the B of the ghosts past the limit, but the quota lets one of them go.
TEST(RecyclingStructureFactors, GhostsAboveTheBLimitAreRemovedWhileTheQuotaLasts) {
    Problem p = randomProblem(8, 7, 1.0);
    RecsfInput in = p.in;
    secondPhase(in);
    in.overallB = 1.0;  // B limit 3
    for (double x : {0.61, 0.27}) {
        // The starting B of 2.9 is just below the limit of 3, so a ghost is not over it from the
        // outset. The two get the indices 8 and 9, behind the true atoms.
        SfAtom ghost{{x, 0.43, 0.18}, 1.0, 2.9, 1};
        in.atoms.push_back(ghost);
    }
    // Replaces the counts that secondPhase took before the ghosts were added.
    in.atomCount = 10;
    in.minimumAtoms = 9;  // one atom may go
    const RecsfResult res = recsfKernel(in);
    int removed = 0, ghostsLeft = 0;
    for (size_t t = 0; t < res.atoms.size(); ++t) {
        // A removed atom keeps its place in the list and gets species 0, so the indices of the
        // others still hold. Its last B can still be read.
        if (res.atoms[t].species == 0) {
            ++removed;
            EXPECT_GE(t, 8u) << "a true atom was removed";
            EXPECT_GT(res.atoms[t].b, 3.0);
        } else if (t >= 8) {
            ++ghostsLeft;
        }
    }
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(ghostsLeft, 1);
    EXPECT_EQ(res.atomCount, 9);
    int reported = 0;
    // No atom may go before the second cycle, and the ghosts reported over all cycles must add up
    // to the single removal.
    for (const RecsfCycle& c : res.cycles) {
        if (c.removed > 0) {
            EXPECT_GE(c.index, 2);
        }
        reported += c.ghosts;
    }
    EXPECT_EQ(reported, 1);
    // the overall B is the mean of the kept atoms (all of one species)
    double sum = 0;
    for (const SfAtom& a : res.atoms)
        if (a.species != 0) sum += a.b;
    // Ten atoms less the removed one leave nine; the ghost that stayed counts in the mean.
    EXPECT_NEAR(res.overallB, sum / 9.0, 1e-9);
}

TEST(RecyclingStructureFactors, BreakIsPolledFromTheThirdCycleOn) {
    Problem p = randomProblem(4, 4);
    RecsfInput in = p.in;
    int polls = 0;
    // Asks for a stop at each call and counts the calls, so the test can tell a poll that did not
    // happen from one whose answer was ignored. The lambda holds a reference to polls.
    in.breakRequested = [&polls] {
        ++polls;
        return true;
    };
    for (int cycle : {1, 2}) {
        in.cycle = cycle;
        EXPECT_EQ(recsfKernel(in).stop, 0) << cycle;
    }
    EXPECT_EQ(polls, 0);
    in.cycle = 3;
    EXPECT_EQ(recsfKernel(in).stop, 1);
    // The first true answer ends the run, so there is exactly one poll.
    EXPECT_EQ(polls, 1);
}

// Calls hbride directly. In a cubic cell of 10 A a fractional difference of 0.115 is 1.15 A, where
// the hydrogen takes the carbon's B; at 1.25 A it gets the mean B instead.
TEST(RecyclingStructureFactors, HydrogenRidesOnItsNeighbour) {
    const std::array<double, 6> cell{10, 10, 10, 90, 90, 90};
    std::vector<SfSpecies> species(2);
    species[0].atnum = 1;
    species[1].atnum = 6;
    // The mean is weighted by atomic number: (6 * 3 + 1 * 5) / 7 = 3.286. In P -1 the carbon at
    // 0.3 has an image at 0.7, and 0.815 - 0.7 = 0.115 is again 1.15 A.
    struct Case {
        const char* group;
        double hx, hy, hz;
        double expected;
    } cases[] = {
        {"p 1", 0.415, 0.3, 0.3, 3.0},             // 1.15 A from the carbon
        {"p 1", 0.425, 0.3, 0.3, (6 * 3.0 + 5.0) / 7},  // 1.25 A: the mean B
        {"p -1", 0.815, 0.7, 0.7, 3.0},            // 1.15 A from the carbon's inverted image
        {"p 1", 0.185, 0.3, 0.3, 3.0},             // the other side
    };
    for (const Case& c : cases) {
        std::vector<SfAtom> atoms(2);
        atoms[0] = {{0.3, 0.3, 0.3}, 1.0, 3.0, 2};
        atoms[1] = {{c.hx, c.hy, c.hz}, 1.0, 5.0, 1};
        hbride(atoms, species, groupOf(c.group), cell);
        EXPECT_NEAR(atoms[1].b, c.expected, 1e-12) << c.group << " " << c.hx;
        // The carbon's own B must stay untouched.
        EXPECT_EQ(atoms[0].b, 3.0);
    }
}

// The next map's coefficients after the first cycle and the Sim weights,
// worked by hand: one atom of constant scattering 6 at the origin of P 1
// with B = 2, so |Fc| = 6 exp(-2 s^2) = 4.912385, 4.021920, 3.292870 and
// k = sum |Fc| / sum Fo = 1.222717; the amplitude is 2E - |Fc| E / (k Fo);
// with the Wilson B 1.5, G = sqrt(exp(-3 s^2) 36) and X = 2 E |Fc| / (0.33
// G); the Sim weight I1/I0(X) where the reference weight is not above 0.
TEST(RecyclingStructureFactors, MapCoefficientsAndSimWeightsByHand) {
    RecsfInput in;
    in.group = groupOf("p 1");
    in.cell = {10, 10, 10, 90, 90, 90};
    in.species.resize(1);
    in.species[0].c = 6.0;
    in.species[0].ncell = 1;
    in.species[0].atnum = 6;
    in.atoms = {{{0.0, 0.0, 0.0}, 1.0, 2.0, 1}};
    // The fields are h, k, l, s^2, Fo, E and the reference weight. The s^2 values do not follow
    // from the cell, where 1 0 0 would have 0.0025: the kernel uses the value stored with the
    // reflection.
    in.refl = {{1, 0, 0, 0.1, 5.0, 0.6, 0.0}, {0, 1, 0, 0.2, 3.0, 0.4, 0.0}, {1, 1, 0, 0.3, 2.0, 0.3, 0.5}};
    in.wilsonB = 1.5;
    in.cycle = 2;  // c = 1: the 2E - Ec coefficients
    in.recyclingState = 1;
    const RecsfResult r = recsfKernel(in);
    EXPECT_TRUE(r.unitWeights);
    // The sum of |Fc| is 12.227175 and the sum of Fo is 5 + 3 + 2 = 10.
    EXPECT_NEAR(r.k, 1.222717, 1e-6);
    const double fc[] = {4.912385, 4.021920, 3.292870};
    // First value: 2 * 0.6 - 4.912385 * 0.6 / (1.222717 * 5) = 1.2 - 0.482112 = 0.717889.
    const double amplitude[] = {0.717889, 0.361423, 0.196039};
    // First value: G = 6 exp(-0.15) = 5.164248, so X = 1.2 * 4.912385 / (0.33 * 5.164248) = 3.459.
    const double x[] = {3.459016, 2.193545, 1.564924};
    // The third weight is 0 because that reflection has a reference weight of 0.5, although its X
    // is computed all the same.
    const double sim[] = {0.837715, 0.729352, 0.0};
    ASSERT_EQ(r.amplitude.size(), 3u);
    for (size_t j = 0; j < 3; ++j) {
        SCOPED_TRACE(j);
        EXPECT_NEAR(r.fc[j], fc[j], 1e-6);
        EXPECT_NEAR(r.amplitude[j], amplitude[j], 1e-6);
        EXPECT_NEAR(r.simArg[j], x[j], 1e-6);
        EXPECT_NEAR(r.simWeight[j], sim[j], 1e-6);
    }
    // before the first cycle (c = 0) the amplitude is k Fo
    in.cycle = 1;
    const RecsfResult first = recsfKernel(in);
    EXPECT_FALSE(first.unitWeights);
    EXPECT_NEAR(first.amplitude[0], 1.222717 * 5.0, 1e-5);
}

// eps counts the operators that leave the indices unchanged, without the lattice centring; mult
// counts the distinct equivalents, Friedel mates included, so P 1 and P -1 both give 2. In P 21 21
// 21 the reflection 1 2 0 has eps 1 but mult 4: the twofold axis along z turns it into its own
// Friedel mate, not into itself.
TEST(RecyclingStructureFactors, EpsilonAndMultiplicity) {
    struct Case {
        const char* group;
        int h, k, l;
        double eps;
        int mult;
    } cases[] = {
        {"p -1", 1, 2, 3, 1, 2},       {"p 1", 1, 2, 3, 1, 2},        {"p 21/c", 1, 2, 3, 1, 4},
        {"p 21/c", 0, 4, 0, 2, 2},     {"p 21/c", 2, 0, 3, 2, 2},     {"p 21 21 21", 1, 2, 3, 1, 8},
        {"p 21 21 21", 2, 0, 0, 2, 2}, {"p 21 21 21", 1, 2, 0, 1, 4}, {"i 41/a", 0, 0, 4, 4, 2},
    };
    for (const Case& c : cases) {
        double eps = 0;
        int mult = 0;
        epsmul(groupOf(c.group), c.h, c.k, c.l, eps, mult);
        EXPECT_EQ(eps, c.eps) << c.group << " " << c.h << c.k << c.l;
        EXPECT_EQ(mult, c.mult) << c.group << " " << c.h << c.k << c.l;
    }
}

// Compares the text with rows formatted here, so widths and blanks count as much as the numbers.
TEST(RecyclingStructureFactors, ListingLines) {
    Problem p = randomProblem(4, 4);
    RecsfInput in = p.in;
    // Moves one atom off its place so that there are shifts to list.
    in.atoms[0].site.x += 0.01;
    secondPhase(in);
    in.trace = true;
    const RecsfResult res = recsfKernel(in);
    RecsfListing li;
    li.cycle = 7;
    li.verbose = true;
    li.symbol = {"C "};
    // print level 2 or less: the verbose row of the last cycle alone
    std::vector<std::string> lines = recsfLines(res, li);
    ASSERT_EQ(lines.size(), 1u);
    char row[80];
    std::snprintf(row, sizeof row, "%25sB%10d%8s%7.2f%% <>", "", 7, "", 100.0 * res.r);
    EXPECT_EQ(lines[0], row);
    // above 2: a line per cycle and the shifts
    li.printLevel = 3;
    li.atoms = 4;
    li.peaks = 6;
    li.minimumAtoms = 3;
    lines = recsfLines(res, li);
    // The lines of shifts come on top of one line per cycle, hence more lines than cycles.
    ASSERT_GT(lines.size(), res.cycles.size());
    std::snprintf(row, sizeof row, " cycle #%3d r-fac.=%7.2f%%, %3d/%3d/%3d atoms, ", 7, 100.0 * res.cycles[0].r, 4, 6, 3);
    // The formatted row is 8 + 3 + 8 + 7 + 3 + 11 + 8 = 48 characters long; what follows on the
    // line is left open. The cycle number in it is li.cycle, not the index of the inner cycle.
    EXPECT_EQ(lines[0].substr(0, 48), row);
    EXPECT_EQ(lines[1].substr(0, 7), "  C   1") << lines[1];
}

// The published model of the measured thpp set (P 21/n) on its merged data:
// R as cctbx finds it for the same model, curves and merge.
TEST(RecyclingStructureFactors, PublishedModelOnItsMeasuredData) {
    namespace fs = std::filesystem;
    ZIX_SKIP_WITHOUT_MEASURED_DATA();
    const fs::path data = testing::measuredDataDir() / "thpp_p21n";
    RecsfInput in;
    in.group = groupOf("p 21/n");
    std::vector<std::string> elements;
    double refR = 0, refK = 0;
    size_t refCount = 0;
    {
        // Supplies the scattering curves as well as the expected R, scale and number of
        // reflections.
        std::ifstream ref(std::string(ZIX_SOURCE_DIR) + "/tests/phasing/data/recsf_realref.txt");
        std::string line;
        while (std::getline(ref, line)) {
            std::istringstream ss(line);
            std::string key;
            ss >> key;
            if (key == "species") {
                std::string e;
                in.species.push_back(readCurve(ss, e));
                elements.push_back(e);
            } else if (key == "reflections") {
                ss >> refCount;
            } else if (key == "k") {
                ss >> refK;
            } else if (key == "r") {
                ss >> refR;
            }
        }
    }
    // Stops here if the reference file could not be read, before atoms are matched to its
    // elements.
    ASSERT_EQ(elements.size(), 3u);
    // the model: occupancies from the free variables, B from the mean U
    std::vector<double> fvar;
    std::vector<std::string> sfac;
    {
        std::ifstream ins(data / "thpp.ins");
        std::string line, next;
        while (std::getline(ins, line)) {
            // A SHELX line ending in "=" goes on in the next one; the loop also joins several
            // continuations. The npos test must come before the index, or a line of blanks would
            // be read out of bounds.
            while (!line.empty() && line.find_last_not_of(' ') != std::string::npos &&
                   line[line.find_last_not_of(' ')] == '=' && std::getline(ins, next))
                line = line.substr(0, line.find_last_not_of(' ')) + " " + next;
            std::istringstream ss(line);
            std::vector<std::string> w;
            for (std::string t; ss >> t;) w.push_back(t);
            if (w.empty()) continue;
            if (w[0] == "CELL") {
                // w[1] is the wavelength, so the cell constants start at w[2].
                for (int j = 0; j < 6; ++j) in.cell[static_cast<size_t>(j)] = std::stod(w[static_cast<size_t>(j + 2)]);
            } else if (w[0] == "SFAC") {
                sfac.assign(w.begin() + 1, w.end());
            } else if (w[0] == "FVAR") {
                // Appends, because the free variables may be spread over several FVAR lines.
                for (size_t j = 1; j < w.size(); ++j) fvar.push_back(std::stod(w[j]));
            } else if (w.size() >= 7 && std::isdigit(static_cast<unsigned char>(w[1][0])) && w[0] != "UNIT" &&
                       w[0] != "ZERR" && w[0] != "LATT" && w[0] != "L.S." && w[0] != "PLAN" && w[0] != "FMAP" &&
                       w[0] != "WGHT" && w[0] != "HKLF") {
                // An atom line is recognised by its form: seven words or more, the second starting
                // with a digit. Instructions of the same form are excluded by name, so a model
                // with further ones needs them added to the condition.
                SfAtom a;
                a.site.x = std::stod(w[2]);
                a.site.y = std::stod(w[3]);
                a.site.z = std::stod(w[4]);
                const double occ = std::stod(w[5]);
                // SHELX adds ten times the number of a free variable to the occupancy. 11.0 gives
                // q = 1 and a fixed occupancy of 1; 21.0 gives q = 2, frac = 1 and so the value
                // fvar[1]; -21.0 gives 1 - fvar[1].
                const int q = static_cast<int>(std::abs(occ) / 10);
                const double frac = std::abs(occ) - 10 * q;
                a.occ = q >= 2 ? frac * (occ > 0 ? fvar[static_cast<size_t>(q - 1)] : 1 - fvar[static_cast<size_t>(q - 1)])
                               : frac;
                // Nine words or more mean anisotropic displacements, whose first three values are
                // averaged; otherwise w[6] is the isotropic U.
                const double u = w.size() >= 9 ? (std::stod(w[6]) + std::stod(w[7]) + std::stod(w[8])) / 3 : std::stod(w[6]);
                // B = 8 pi^2 U, so U = 0.05 becomes 3.95.
                a.b = 8 * std::pow(4 * std::atan(1.0), 2) * u;
                // The number on the atom line counts in SFAC order, the species in the order of
                // the reference file. Going through the element name keeps the two apart.
                const std::string e = sfac[static_cast<size_t>(std::stoi(w[1]) - 1)];
                a.species = static_cast<int>(std::find(elements.begin(), elements.end(), e) - elements.begin()) + 1;
                in.atoms.push_back(a);
            }
        }
    }
    ASSERT_EQ(in.atoms.size(), 18u);
    // the reflections merged under 2/m, to 0.9 A
    std::map<std::array<int, 3>, std::pair<double, int>> sums;
    {
        std::ifstream hkl(data / "thpp.hkl");
        std::string line;
        while (std::getline(hkl, line)) {
            // Three index fields of 4 columns and two fields of 8 make 28; shorter lines hold no
            // full reflection.
            if (line.size() < 28) continue;
            // Cut by column, since indices such as -10-12 may stand without a blank between them.
            const int h = std::stoi(line.substr(0, 4)), k = std::stoi(line.substr(4, 4)), l = std::stoi(line.substr(8, 4));
            // SHELX ends the reflection list with 0 0 0; whatever follows is not data.
            if (h == 0 && k == 0 && l == 0) break;
            // The largest of the four equivalents stands for all of them: -1 2 3 has the images 1
            // 2 -3, 1 -2 -3 and -1 -2 3, and is filed under 1 2 -3.
            const std::array<int, 3> key = std::max({std::array<int, 3>{h, k, l}, std::array<int, 3>{-h, k, -l},
                                                     std::array<int, 3>{-h, -k, -l}, std::array<int, 3>{h, -k, l}});
            // A new key starts with sum 0 and count 0. The mean formed later is unweighted; the
            // standard deviations are not read.
            auto& s = sums[key];
            s.first += std::stod(line.substr(12, 8));
            s.second += 1;
        }
    }
    const double rad = std::atan(1.0) / 45.0, sb = std::sin(in.cell[4] * rad), cb = std::cos(in.cell[4] * rad);
    for (const auto& [key, s] : sums) {
        const double i = s.first / s.second;
        const double h = key[0], k = key[1], l = key[2];
        // 1/d^2 for a monoclinic cell with b as the unique axis.
        const double invd2 = h * h / std::pow(in.cell[0] * sb, 2) + k * k / std::pow(in.cell[1], 2) +
                             l * l / std::pow(in.cell[2] * sb, 2) - 2 * h * l * cb / (in.cell[0] * in.cell[2] * sb * sb);
        // A mean intensity of 0 or less is dropped before the square root. The other bound is d =
        // 0.9 A, where 1/d^2 = 1/0.81 = 1.235.
        if (i <= 0 || invd2 > 1 / 0.81) continue;
        SfReflection r;
        r.h = key[0];
        r.k = key[1];
        r.l = key[2];
        // s^2 is (sin(theta)/lambda)^2 = 1/(4 d^2), at most 0.309 here.
        r.s2 = invd2 / 4;
        r.fo = std::sqrt(i);
        r.e = 1.0;
        in.refl.push_back(r);
    }
    // Merging, the sign test and the resolution limit must select as many reflections as the
    // reference did, or R and k would not be comparable.
    ASSERT_EQ(in.refl.size(), refCount);
    const RecsfResult res = recsfKernel(in);
    EXPECT_NEAR(res.k, refK, 2e-3 * refK);
    EXPECT_NEAR(res.r, refR, 1e-3);  // the angles rounded to whole degrees
}

}  // namespace
}  // namespace zix::phasing
