// The invariants section run by the program on generated structures with
// reference phases: what it stores against the model's phases, theory and a
// brute-force count.
#include <algorithm>
#include <cmath>
#include <set>

#include "control/numeric.h"
#include "tests/jobs/invariants/invjob.h"

using zix::lists::PsiZeroItem;
using zix::lists::closeStructureFile;

namespace zix::test {
namespace {

using lists::PsiZeroItem;

double angdiff(double a, double b) {
    double d = std::fmod(a - b, 360.0);
    if (d < 0) d += 360.0;
    return std::min(d, 360.0 - d);
}

struct Triplet {
    int p[3], sign[3], op[3];
    int k;       // reference phase stored with it (degrees)
    double g;    // coefficient of the generator (N of word 3)
};

Triplet unpackTriplet(const int* w) {
    const lists::TripletItem r = lists::TripletItem::unpack(w);
    Triplet t{};
    const int signed3[3] = {r.i, r.sj, r.m3};
    const int ops[3] = {1, r.op2, r.op3};
    for (int q = 0; q < 3; ++q) {
        t.p[q] = std::abs(signed3[q]);
        t.sign[q] = signed3[q] < 0 ? -1 : 1;
        t.op[q] = ops[q];
    }
    t.k = r.reference;
    t.g = r.n / 100.0;
    return t;
}

class Generated : public InvJob, public ::testing::WithParamInterface<const char*> {};

// Every stored triplet closes under the operators of list 2, and the
// reference phase stored with it is the sum of the model's phases of its
// three vectors; every list stays within its cap.
TEST_P(Generated, TripletsCloseAndCarryTheModelsPhaseListsWithinCaps) {
    const Case c = readCase(GetParam());
    ASSERT_FALSE(c.name.empty());
    ASSERT_EQ(runCase(c, {}), 0) << listing_.substr(listing_.size() > 3000 ? listing_.size() - 3000 : 0);
    const auto phases = readPhases(std::string(ZIX_SOURCE_DIR) + "/tests/jobs/invariants/data/" + c.name + ".phases");
    openBin();
    const auto l7 = list7();
    int n = 0, h[4];
    const auto w8 = items(8, n, h);
    ASSERT_GT(n, 100);
    EXPECT_LE(n, 20000);
    int bad = 0, badPhase = 0;
    for (int i = 0; i < n; ++i) {
        const Triplet t = unpackTriplet(&w8[static_cast<size_t>(3 * i)]);
        std::array<int, 3> v[3];
        double phi = 0.0;
        for (int r = 0; r < 3; ++r) {
            v[r] = form(l7[static_cast<size_t>(t.p[r] - 1)], t.op[r], t.sign[r]);
            const auto it = phases.find({v[r][0], v[r][1], v[r][2]});
            ASSERT_TRUE(it != phases.end());
            phi += it->second;
        }
        for (int x = 0; x < 3; ++x)
            if (v[0][x] + v[1][x] + v[2][x] != 0) ++bad;
        // List 7 keeps whole degrees of each phase.
        if (angdiff(phi, t.k) > 4.0) ++badPhase;
    }
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(badPhase, 0) << "of " << n;

    const bool centric = c.centric != 0;
    struct Cap {
        int type, cap;
    } caps[] = {{9, 8000}, {10, 500}, {11, 500}, {20, 4000}, {21, 500}};
    for (const Cap& k : caps) {
        if (!have(k.type)) continue;
        items(k.type, n, h);
        EXPECT_LE(n, k.cap) << "list " << k.type;
        EXPECT_EQ(n, h[0]) << "list " << k.type;
    }
    EXPECT_TRUE(have(9));
    EXPECT_TRUE(have(20));
    EXPECT_TRUE(have(10));
    EXPECT_EQ(have(11), !centric);
    EXPECT_EQ(have(21), !centric);

    const auto w9 = items(9, n, h);
    // Psi-zero triplets: grouped by weak reflection, the group flag on the
    // first of each group, at most 80 to a group.
    int groups = 0, previous = 0, inGroup = 0, largest = 0;
    for (int i = 0; i < n; ++i) {
        const PsiZeroItem p = PsiZeroItem::unpack(&w9[static_cast<size_t>(2 * i)]);
        EXPECT_EQ(p.first, p.weak != previous) << i;
        if (p.first) {
            ++groups;
            inGroup = 0;
        }
        largest = std::max(largest, ++inGroup);
        previous = p.weak;
    }
    EXPECT_GT(groups, 10);
    EXPECT_LE(largest, 80);
}

INSTANTIATE_TEST_SUITE_P(Cases, Generated, ::testing::Values("acen", "cen", "pseudo"));

class Theory : public InvJob {};

// The P3 estimate of an acentric structure: the mean cosine of the triplet
// phase in each range of G is I1(G)/I0(G); strong triplets are near 0.
TEST_F(Theory, MeanCosineFollowsTheBesselRatioAcentric) {
    const Case c = readCase("acen");
    ASSERT_EQ(runCase(c, {"coch", "nqua"}), 0);
    const auto phases = readPhases(std::string(ZIX_SOURCE_DIR) + "/tests/jobs/invariants/data/acen.phases");
    openBin();
    // P3: no negative or enantiomorph-sensitive triplets; "nqua": psi-zero
    // triplets only.
    for (int t : {10, 11, 20, 21}) EXPECT_FALSE(have(t)) << t;
    EXPECT_TRUE(have(9));
    EXPECT_NE(listing_.find("     negative estimated quartets       -          -"), std::string::npos);
    const auto l7 = list7();
    int n = 0, h[4];
    const auto w8 = items(8, n, h);
    const double edges[] = {0.4, 0.8, 1.2, 1.6, 2.2, 3.0, 100.0};
    double sumc[6] = {}, sumr[6] = {};
    int cnt[6] = {};
    for (int i = 0; i < n; ++i) {
        const Triplet t = unpackTriplet(&w8[static_cast<size_t>(3 * i)]);
        double phi = 0.0;
        for (int r = 0; r < 3; ++r) {
            const auto v = form(l7[static_cast<size_t>(t.p[r] - 1)], t.op[r], t.sign[r]);
            phi += phases.at({v[0], v[1], v[2]});
        }
        for (int b = 0; b < 6; ++b)
            if (t.g >= edges[b] && t.g < edges[b + 1]) {
                sumc[b] += std::cos(phi * M_PI / 180.0);
                sumr[b] += std::cyl_bessel_i(1.0, t.g) / std::cyl_bessel_i(0.0, t.g);
                ++cnt[b];
            }
    }
    for (int b = 0; b < 6; ++b) {
        if (cnt[b] < 20) continue;
        const double mc = sumc[b] / cnt[b], mr = sumr[b] / cnt[b];
        std::cout << "[ acen ] G " << edges[b] << ".." << edges[b + 1] << ": " << cnt[b] << " triplets, <cos> " << mc
                  << ", <I1/I0> " << mr << "\n";
        EXPECT_NEAR(mc, mr, 0.1) << "G from " << edges[b];
    }
    EXPECT_NE(listing_.find("P-3 formula has been used"), std::string::npos);
}

// The negative quartets of the centrosymmetric structure are mostly right,
// as the statistics table of the improved quartets reports.
TEST_F(Theory, NegativeQuartetsMostlyNegative) {
    for (const char* name : {"cen", "acen"}) {
        const Case c = readCase(name);
        ASSERT_EQ(runCase(c, {}), 0);
        const auto p = listing_.find("Negative quartets statistic");
        ASSERT_NE(p, std::string::npos);
        // The first row of the known-structure table before it: limit 0.0,
        // then positive and negative relations.
        const auto q = listing_.rfind("\n  0.0 ", p);
        ASSERT_NE(q, std::string::npos);
        std::istringstream is(listing_.substr(q, p - q));
        double lim, npos, a, b, nneg, c1, c2;
        is >> lim >> npos >> a >> b >> nneg >> c1 >> c2;
        const double pct = name[0] == 'c' ? c2 : c1;  // centric: nr, nc, %; acentric: nr, %, <|phi|>
        std::cout << "[ " << name << " ] negative quartets: " << nneg << ", " << pct << " % correct\n";
        EXPECT_GT(nneg, 100);
        EXPECT_GT(pct, 55.0) << name;
    }
}

// "big 100": the table keeps the 100 largest of the triplets found.
TEST_F(Theory, BigKeepsTheLargestTriplets) {
    const Case c = readCase("cen");
    ASSERT_EQ(runCase(c, {"big 100", "prin 1", "coch"}), 0);
    const auto p = listing_.find(" triplet(s) calculated and");
    ASSERT_NE(p, std::string::npos);
    std::istringstream is(listing_.substr(listing_.rfind('\n', p) + 1));
    int calculated = 0, stored = 0;
    std::string word;
    is >> calculated >> word >> word >> word >> stored;
    EXPECT_EQ(stored, 100);
    EXPECT_GT(calculated, 100);
    openBin();
    int n = 0, h[4];
    const auto w8 = items(8, n, h);
    EXPECT_EQ(n, 100);
    std::vector<double> kept;
    for (int i = 0; i < n; ++i) kept.push_back(unpackTriplet(&w8[static_cast<size_t>(3 * i)]).g);
    // The same coefficients as the top 100 of a run without the limit.
    closeStructureFile();
    open_ = false;
    ASSERT_EQ(runCase(c, {"coch"}), 0);
    openBin();
    const auto all = items(8, n, h);
    ASSERT_GT(n, 100);
    for (int i = 0; i < 100; ++i)
        EXPECT_DOUBLE_EQ(kept[static_cast<size_t>(i)], unpackTriplet(&all[static_cast<size_t>(3 * i)]).g) << i;
}

class BruteForce : public InvJob {};

// With a few strong reflections the triplets stored are exactly the triples
// of strong reflections that close under the operators (Friedel opposites
// included), less those whose phase the symmetry fixes at +-90 degrees.
TEST_F(BruteForce, TripletCountEqualsClosingTriples) {
    const Case c = readCase("small");
    ASSERT_EQ(runCase(c, {"coch", "nrtr 40", "nqua"}), 0) << listing_;
    const auto phases = readPhases(std::string(ZIX_SOURCE_DIR) + "/tests/jobs/invariants/data/small.phases");
    openBin();
    const auto l7 = list7();
    int n = 0, h[4];
    items(8, n, h);
    const int nrtr = h[1];
    ASSERT_GE(nrtr, 10);
    // The operators of the group as the generator built it (p 21 21 21).
    const int rot[4][3] = {{1, 1, 1}, {-1, -1, 1}, {1, -1, -1}, {-1, 1, -1}};
    auto forms = [&](const L7Rec& r) {
        std::set<std::array<int, 3>> f;
        for (const auto& d : rot)
            for (int s : {1, -1}) f.insert({s * d[0] * r.h, s * d[1] * r.k, s * d[2] * r.l});
        return f;
    };
    auto phaseOf = [&](const std::array<int, 3>& v) { return phases.at({v[0], v[1], v[2]}); };
    // A reflection whose Friedel opposite is one of its equivalents (fewer
    // than eight distinct signed forms in this group) has a restricted phase.
    auto centricRefl = [&](const L7Rec& r) { return forms(r).size() < 8; };
    int count = 0;
    for (int i = 0; i < nrtr; ++i)
        for (int j = i + 1; j < nrtr; ++j)
            for (int m = j + 1; m < nrtr; ++m) {
                const std::array<int, 3> hi = {l7[static_cast<size_t>(i)].h, l7[static_cast<size_t>(i)].k,
                                               l7[static_cast<size_t>(i)].l};
                const auto fm = forms(l7[static_cast<size_t>(m)]);
                bool closes = false, useful = false;
                for (const auto& fj : forms(l7[static_cast<size_t>(j)])) {
                    const std::array<int, 3> need = {-hi[0] - fj[0], -hi[1] - fj[1], -hi[2] - fj[2]};
                    if (!fm.count(need)) continue;
                    closes = true;
                    const double phi = phaseOf(hi) + phaseOf(fj) + phaseOf(need);
                    const bool restricted = centricRefl(l7[static_cast<size_t>(i)]) &&
                                            centricRefl(l7[static_cast<size_t>(j)]) && centricRefl(l7[static_cast<size_t>(m)]);
                    if (!restricted || std::fabs(std::sin(phi * M_PI / 180.0)) < 0.5) useful = true;
                }
                if (closes && useful) ++count;
            }
    EXPECT_EQ(n, count) << "strong reflections " << nrtr;
    std::cout << "[ small ] " << nrtr << " strong reflections: " << n << " triplets, brute force " << count << "\n";
}

// The shipped example (no reference phases) through all steps of the
// section, as the default job's "continue" runs it after the data and the
// normalization.
TEST_F(BruteForce, ExampleRunsTheWholeSection) {
    Case c{"example", "p 21/c", "7.9754 10.7302 14.8455 90 101.547 90", "c 60 h 60 n 4 o 8", "", 1};
    ASSERT_EQ(runCase(c, {}, std::string(ZIX_SOURCE_DIR) + "/examples/example.hkl", ""), 0) << listing_;
    for (const char* text : {" ZIX97 : Invariants routine                                      Release  97.01",
                             "strong triplets   found among", "strengthned by", "Psi-zero triplets found among",
                             "negative quartets found among", "number of relationships",
                             "     positive estimated triplets", " enantiomorph sensitive quartets       -          -"})
        EXPECT_NE(listing_.find(text), std::string::npos) << text;
    EXPECT_EQ(listing_.find("psi-e triplets"), std::string::npos);
    openBin();
    for (int t : {8, 9, 10, 20}) EXPECT_TRUE(have(t)) << t;
    for (int t : {11, 21}) EXPECT_FALSE(have(t)) << t;
}

// Print level 2 lists the chosen reflections, every sigma2 and psi-zero
// triplet by its first reflection, the counts and the quartet arrangements.
TEST_F(BruteForce, PrintLevelTwoListsTheSteps) {
    const Case c = readCase("acen");
    ASSERT_EQ(runCase(c, {"prin 2"}), 0);
    for (const char* text : {"   list of the 267  strongest reflections", "0  list of the 164  weakest reflections",
                             " set up sigma2 relationships", " set up psi-zero relationships",
                             " reflection    0   1  12          code =    1", " number of contributors =",
                             " triplet(s) calculated and", " psi-zero triplet(s) calculated and",
                             " negative quartet(s) calculated and", " enant.sens. quartet(s) calculated and",
                             "quart. rejected  iedeb= -1", "  --- enantiomorph sensitive quartet"})
        EXPECT_NE(listing_.find(text), std::string::npos) << text;
}

// "continue" after the data runs the normalization and then this section.
TEST_F(BruteForce, ContinueRunsTheSection) {
    Case c{"example", "p 21/c", "7.9754 10.7302 14.8455 90 101.547 90", "c 60 h 60 n 4 o 8", "", 1};
    ASSERT_EQ(runCase(c, {}, std::string(ZIX_SOURCE_DIR) + "/examples/example.hkl", ""), 0);
    runJob("%structure t\n%initialize\n%job continue\n%data\ncell " + c.cell + "\nspac " + c.symbol + "\ncont " +
           c.content + "\nrefl r.hkl\n%continue\n");
    const auto banner = listing_.find(" ZIX97 : Invariants routine");
    ASSERT_NE(banner, std::string::npos) << listing_.substr(listing_.size() > 3000 ? listing_.size() - 3000 : 0);
    EXPECT_LT(listing_.find(" ZIX97 : Normalization routine"), banner);
    EXPECT_NE(listing_.find("     negative estimated quartets", banner), std::string::npos);
}

}  // namespace
}  // namespace zix::test
