// Edge cases of the normalization: shells, unobserved reflections,
// directives, pseudotranslation adoption and the small text helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <tuple>

#include "nrmfixture.h"
#include "relations/psdsec.h"
#include "relations/statfun.h"
#include "tests/common/jobqueue.h"

using zix::control::cmdNormal;
using zix::control::runctl;
using zix::crystal::spglat;
using zix::crystal::spgnrm;
using zix::crystal::sthl;
using zix::lists::fouprm;
using zix::lists::getl19;
using zix::lists::getl1;
using zix::lists::opnl7;
using zix::lists::rflrun;
using zix::lists::spaceGroup;
using zix::platform::Word;
using zix::relations::classConditionText;
using zix::relations::epsmul;
using zix::relations::FGroups;
using zix::relations::fgrpacc;
using zix::relations::foSigmaText;
using zix::relations::kSpTable;
using zix::relations::nrmcom;
using zix::relations::nrmdir;
using zix::relations::regularizedGammaP;
using zix::relations::scatteringPowerAt;
using zix::relations::unobservedShell;
using zix::relations::UnobsShell;
using zix::relations::wilsonShellCount;

namespace zix::test {
namespace {

TEST(NormalShells, CountFollowsTheReflectionCount) {
    const int cases[][2] = {{1, 5}, {100, 5}, {1000, 13}, {10000, 21}, {10000000, 30}};
    for (const auto& c : cases) EXPECT_EQ(wilsonShellCount(c[0]), c[1]) << c[0];
}

// Conditional mean and spread of z = E^2 below zmax by direct integration
// of Wilson's densities (midpoint rule on sqrt(z) for the centric one).
void tailMoments(bool centric, double zmax, double& mean, double& sd) {
    const int n = 200000;
    double s0 = 0, s1 = 0, s2 = 0;
    for (int i = 0; i < n; ++i) {
        const double t = (i + 0.5) / n * std::sqrt(zmax);  // z = t^2, dz = 2t dt
        const double z = t * t;
        const double p = centric ? std::exp(-z / 2) / std::sqrt(2 * M_PI * z) : std::exp(-z);
        const double w = p * 2 * t;
        s0 += w;
        s1 += w * z;
        s2 += w * z * z;
    }
    mean = s1 / s0;
    sd = std::sqrt(s2 / s0 - mean * mean);
}

TEST(NormalUnobserved, ShellEstimatesFollowWilsonsDistributions) {
    // Acentric, 90 observed and 10 unobserved: zmax = ln(100/90).
    UnobsShell a = unobservedShell(0, 90, 10);
    const double x = std::log(100.0 / 90.0);
    EXPECT_NEAR(a.zmax, 0.10536, 1e-5);
    EXPECT_NEAR(a.zmed, (1 - std::exp(-x) * (1 + x)) / (1 - std::exp(-x)), 1e-12);
    // At most 5 % unobserved: no estimate.
    UnobsShell q = unobservedShell(0, 100, 4);
    EXPECT_EQ(q.zmax, 0.0);
    EXPECT_EQ(q.zmed, 0.0);
    EXPECT_EQ(q.sigma, 0.0);
    EXPECT_EQ(q.wfac, 1.0);
    // Both distributions: the estimate is the mean of the weakest share r
    // and its spread.
    const double shares[][2] = {{90, 10}, {80, 20}, {50, 50}, {95, 5.5}};
    for (int centric = 0; centric <= 1; ++centric)
        for (const auto& s : shares) {
            const UnobsShell u = unobservedShell(centric, s[0], s[1]);
            double mean = 0, sd = 0;
            tailMoments(centric != 0, u.zmax, mean, sd);
            EXPECT_NEAR(u.zmed, mean, 1e-6 * std::max(1.0, mean)) << centric << " " << s[1];
            EXPECT_NEAR(u.sigma, sd, 1e-5) << centric << " " << s[1];
            // The shell's intensity grows by the unobserved share: the
            // observed reflections carry the rest of the unit mean, so their
            // mean is (1 - r mean) / (1 - r).
            const double r = s[1] / (s[0] + s[1]);
            const double upper = (1.0 - r * mean) / (1.0 - r);
            EXPECT_NEAR(u.wfac, 1.0 + s[1] * mean / (s[0] * upper), 1e-5) << centric << " " << s[1];
        }
}

TEST(NormalUnobserved, CentricCutUsesHalfTheCutAsGammaArgument) {
    // z/2 of a centric reflection is gamma(1/2) distributed: the fraction
    // below zmax is P(1/2, zmax/2), not P(1/2, zmax). With zmax itself the
    // expected intensity of the unobserved reflections comes out about
    // twice too large for a small share.
    const UnobsShell u = unobservedShell(1, 80, 20);
    double p = 0;
    int ier = 0;
    regularizedGammaP(0.5, u.zmax / 2, p, ier);
    EXPECT_NEAR(p, 0.2, 1e-12);
    double w1 = 0, w2 = 0;
    regularizedGammaP(0.5, u.zmax, w1, ier);
    regularizedGammaP(1.5, u.zmax, w2, ier);
    const double wrong = w2 / w1;
    double mean = 0, sd = 0;
    tailMoments(true, u.zmax, mean, sd);
    EXPECT_NEAR(u.zmed, mean, 1e-6);
    EXPECT_GT(wrong / u.zmed, 1.8);
}

TEST(NormalTables, EpsilonMultiplicityAndScatteringPower) {
    struct Case {
        const char* symbol;
        int h, k, l, eps, m;
    } cases[] = {
        {"p 21/c", 0, 4, 0, 2, 1}, {"p 21/c", 2, 0, 3, 2, 1}, {"p 21/c", 1, 2, 3, 1, 2},
        {"p 21 21 21", 0, 0, 4, 2, 1}, {"p 21 21 21", 1, 2, 0, 1, 2}, {"p 21 21 21", 1, 2, 3, 1, 4},
        {"p -1", 1, 2, 3, 1, 1},
    };
    for (const Case& c : cases) {
        std::string sym = c.symbol;
        sym.resize(16, ' ');
        spgnrm(sym.data());
        const int shift[3] = {0, 0, 0};
        int st = 0;
        spglat(sym.data(), 0, shift, st);
        ASSERT_EQ(st, 0);
        int eps = 0, mult = 0;
        epsmul(c.h, c.k, c.l, eps, mult);
        EXPECT_EQ(eps, c.eps) << c.symbol << " " << c.h << c.k << c.l;
        EXPECT_EQ(spaceGroup().nsym / mult, c.m) << c.symbol << " " << c.h << c.k << c.l;
    }
    // The parabola through three table points is exact for a quadratic; at
    // sin(theta)/lambda = 0.005 it uses the first three points.
    std::array<double, kSpTable + 2> t{};
    auto q = [](double s) { return 50.0 - 300.0 * s + 900.0 * s * s; };
    for (int i = 1; i <= kSpTable; ++i) t[static_cast<size_t>(i)] = q((i - 1) * 0.01);
    t[4] = 1e9;  // never read at 0.005
    for (double s : {0.005, 0.0, 0.013}) EXPECT_NEAR(scatteringPowerAt(t, s * s), q(s), 1e-9) << s;
}

TEST(NormalText, ClassTextsAndFoSigma) {
    struct Case {
        int n;
        std::array<std::array<int, 4>, 3> c;
        const char* text;
    } cases[] = {
        {1, {{{1, 0, 0, 2}, {1, 1, 1, 1}, {1, 1, 1, 1}}}, "h = 2n"},
        {1, {{{1, 1, 0, 2}, {1, 1, 1, 1}, {1, 1, 1, 1}}}, "h+k = 2n"},
        {1, {{{1, 1, 2, 3}, {1, 1, 1, 1}, {1, 1, 1, 1}}}, "h+k+2l = 3n"},
        {1, {{{0, 4, 3, 12}, {1, 1, 1, 1}, {1, 1, 1, 1}}}, "4k+3l =12n"},
        {2, {{{1, 0, 0, 2}, {0, 1, 0, 2}, {1, 1, 1, 1}}}, "h = 2n &  k = 2n"},
    };
    for (const Case& c : cases) {
        const std::string t = classConditionText(c.n, c.c);
        EXPECT_EQ(t.size(), 36u);
        EXPECT_EQ(t, std::string(36 - std::string(c.text).size(), ' ') + c.text);
    }
    EXPECT_EQ(foSigmaText(6.0f, 1.0f, 1, 7), "   6.00");
    EXPECT_EQ(foSigmaText(6.01f, 1.0f, 1, 7), "     >6");
    EXPECT_EQ(foSigmaText(0.0f, -1.0f, 1, 7), "  gen. ");
    EXPECT_EQ(foSigmaText(5.0f, 0.0f, 1, 7), "   0.00");
    EXPECT_EQ(foSigmaText(5.0f, 1.0f, 0, 7), "       ");
    EXPECT_EQ(foSigmaText(7.0f, 1.0f, 1, 6), "    >6");
}

TEST(NormalGroups, ThirteenthValueOfFIsRefused) {
    FGroups g;
    for (int i = 0; i < 12; ++i) EXPECT_TRUE(fgrpacc(g, 0.25 * i, 1, 1));
    EXPECT_TRUE(fgrpacc(g, 0.2505, 2, 3));  // within 0.001 of 0.25
    EXPECT_EQ(g.sm[1], 3.0);
    EXPECT_FALSE(fgrpacc(g, 7.0, 1, 1));
    EXPECT_TRUE(g.overflow);
    EXPECT_EQ(g.n, 12);
}

class NormalDirectives : public NormalRun {};

TEST_F(NormalDirectives, LinesAndTheirEffects) {
    const DataSet d = readData("pbar1");
    writeLists(d, 250);
    struct Case {
        std::vector<std::string> lines;
        int status;
        std::function<void()> check;
        const char* text;
    } cases[] = {
        {{}, 0, [] { EXPECT_EQ(nrmcom.list, 10); EXPECT_EQ(nrmcom.nref, 250); EXPECT_EQ(nrmcom.preq, -1); }, ""},
        {{"perc 20", "prin 1"}, 0, [] { EXPECT_EQ(nrmcom.perc, 0.0); EXPECT_EQ(nrmcom.prin, 1); }, ""},
        {{"prin 1", "perc 20"}, 0, [] { EXPECT_EQ(nrmcom.perc, 20.0); }, ""},
        {{"perc 20", "nref 100"}, 0, [] { EXPECT_EQ(nrmcom.perc, 20.0); EXPECT_EQ(nrmcom.nref, 100); }, ""},
        {{"list"}, 0, [] { EXPECT_EQ(nrmcom.list, 1000000); }, ""},
        {{"LIST 5", "nzro 40"}, 0, [] { EXPECT_EQ(nrmcom.list, 5); EXPECT_EQ(nrmcom.nzro, 40); }, ""},
        {{"bfac 3.5"}, 0, [] { EXPECT_EQ(nrmcom.bover, 3.5); }, ""},
        {{"pseu"}, 0, [] { EXPECT_EQ(nrmcom.preq, 0); }, ""},
        {{"pseu 6"}, 0, [] { EXPECT_EQ(nrmcom.preq, 6); }, ""},
        {{"pseu 1"}, 0, [] { EXPECT_EQ(nrmcom.preq, -1); }, ""},
        {{"pseu 73"}, 0, [] { EXPECT_EQ(nrmcom.preq, -1); }, ""},
        {{"pseu 1 1 0 2"}, 0, [] { EXPECT_EQ(nrmcom.preq, 74); EXPECT_EQ(nrmcom.ncond, 1); }, ""},
        {{"pseu 1 0 0 2 0 1 0 2"}, 0, [] { EXPECT_EQ(nrmcom.ncond, 2); }, ""},
        {{"pseu 0 0 0 0"}, -1, nullptr, "Error in directive : pseu 0 0 0 0"},
        // More numbers than three conditions hold, and a condition without
        // a modulus before one with a modulus, are refused.
        {{"pseu 1 0 0 2 0 1 0 2 0 0 1 2 1"}, -1, nullptr, "Error in directive : pseu 1 0 0 2 0 1 0 2 0 0 1 2 1"},
        {{"pseu 1 0 0 0 1 1 0 2"}, -1, nullptr, "Error in directive : pseu 1 0 0 0 1 1 0 2"},
        {{"nref 1 2"}, -1, nullptr, "Error in directive : nref 1 2"},
        {{"nref -1"}, -1, nullptr, "Error in directive : nref -1"},
        {{"nzro -5"}, -1, nullptr, "Error in directive : nzro -5"},
        {{"list -50"}, -1, nullptr, "Error in directive : list -50"},
        {{"bfac x"}, -1, nullptr, "Error in directive : bfac x"},
        {{"wxyz 3"}, -1, nullptr, "Wrong directive:wxyz 3"},
    };
    for (const Case& c : cases) {
        zix::testing::setjob({{cmdNormal, c.lines}}, 1);
        nrmcom.pass2 = 0;
        double s = 0;
        int st = 0, seed = 0, wil = 0;
        nrmdir(wil, s, st, seed);
        EXPECT_EQ(st, c.status) << c.lines.front();
        if (c.check) c.check();
        if (*c.text) { EXPECT_TRUE(listed(c.text)) << c.text; }
        if (c.lines.size() == 1 && c.lines[0] == "bfac 3.5") { EXPECT_EQ(wil, 0); }
        if (c.lines.empty()) {
            EXPECT_EQ(wil, -1);
            EXPECT_EQ(seed, 67543);
        }
    }
}

class NormalRuns : public NormalRun {};

// The multiplicity-weighted mean of E^2 over list 7.
double meanE2(const std::vector<L7Rec>& l7) {
    double sm = 0, se = 0;
    for (const L7Rec& r : l7) {
        int eps = 0, mult = 0;
        epsmul(r.h, r.k, r.l, eps, mult);
        const int m = spaceGroup().nsym / mult;
        sm += m;
        se += m * static_cast<double>(r.e) * r.e;
    }
    return se / sm;
}

TEST_F(NormalRuns, GivenBWithUnobservedReflections) {
    // The shells of the unobserved reflections are formed although no plot
    // is fitted; their E^2 is the estimate of their shell.
    const DataSet d = readData("p21c");
    writeLists(d);
    ASSERT_EQ(run({"bfac 3.5"}), 0) << listing();
    const auto l7 = readL7();
    EXPECT_FLOAT_EQ(rflrun.bover, 3.5f);
    EXPECT_NEAR(meanE2(l7), 1.0, 2e-4);
    int nunobs = 0;
    for (const L7Rec& r : l7) {
        if (r.sig >= 0) continue;
        ++nunobs;
        EXPECT_EQ(r.f, 0.0f);
        EXPECT_LT(r.e, 0.5f) << r.h << " " << r.k << " " << r.l;
    }
    EXPECT_GT(nunobs, 100);
    EXPECT_NE(listing().find("legenda:"), std::string::npos);
    EXPECT_EQ(listing().find("least squares plot"), std::string::npos);
}

TEST_F(NormalRuns, ShellOfUnobservedReflectionsOnly) {
    DataSet d = readData("p21c");
    // Every reflection beyond 0.9 of the largest s^2 made unobserved: the
    // last shell has nothing observed.
    writeLists(d);
    getl1();
    double s2max = 0;
    std::vector<double> s2(d.refl.size());
    for (size_t i = 0; i < d.refl.size(); ++i) {
        const double s = sthl(fouprm.s2c.data(), d.refl[i].h, d.refl[i].k, d.refl[i].l);
        s2[i] = s * s;
        s2max = std::max(s2max, s2[i]);
    }
    for (size_t i = 0; i < d.refl.size(); ++i)
        if (s2[i] > 0.9 * s2max) d.refl[i].f = 0, d.refl[i].sig = -1;
    writeLists(d);
    EXPECT_EQ(run({"prin 1"}), -1);
    const std::string l = listing();
    EXPECT_TRUE(listed("Wilson-plot procedure in error. Check reflections"));
    EXPECT_EQ(l.find("legenda:"), std::string::npos);
}

TEST_F(NormalRuns, PseudotranslationAdoptedAndRefusedAfterwards) {
    const DataSet d = readData("pseudoc");
    struct Case {
        std::string line;
        const char* slot73;  // the slot-73 line of the renormalization table, if any
    } cases[] = {{"pseu", nullptr}, {"pseu 6", " 73) 1h+1k+0l= 2"}, {"pseu 1 1 0 2", " 73) 1h+1k+0l= 2"}};
    for (const Case& c : cases) {
        writeLists(d);
        ASSERT_EQ(run({c.line}), 0) << c.line;
        int nref = 0, nzro = 0, count = 0, p25 = 0, p26 = 0;
        const auto l7 = readL7(&nref, &nzro);
        opnl7(count, nref, nzro, p25, p26);
        EXPECT_EQ(p25, 1) << c.line;
        std::array<int, 12> cond{};
        Word a, b;
        ASSERT_TRUE(getl19(cond, a, b));
        const std::array<int, 12> want = {1, 1, 0, 2, 1, 1, 1, 1, 1, 1, 1, 1};
        EXPECT_EQ(cond, want) << c.line;
        EXPECT_NEAR(a.r() + b.r(), 1.0 / (rflrun.snorm * rflrun.snorm), 1e-3);
        EXPECT_NEAR(meanE2(l7), 1.0, 2e-4) << c.line;
        // The pseudo-normalized E is the sort key, the ordinary one rides
        // along in the packed pair.
        int strong = 0;
        for (size_t i = 0; i < l7.size(); ++i) {
            if (i > 0) { EXPECT_LE(l7[i].e, l7[i - 1].e); }
            EXPECT_NEAR(l7[i].u, std::floor(1000.0 * l7[i].e) / 1000.0, 1.1e-3);
            if (l7[i].sig >= 0 && l7[i].e > 1.2f) ++strong;
        }
        EXPECT_EQ(nref, std::min({1500, count - nzro, strong}));
        // Renormalized as E'^2 = c E^2 / (1 - p + p f), p = w1 / (w1 + w2):
        // f = 2 for h+k even in P 21, 0 otherwise, so the ratio E'^2 / E^2
        // of the class to that of the others is (1 - p) / (1 + p).
        const double p = a.r() / (a.r() + b.r());
        // (Sums over the reflections whose ordinary E, packed to three
        // decimals, is not small.)
        double e2[2] = {0, 0}, v2[2] = {0, 0};
        for (const L7Rec& x : l7) {
            if (x.v < 0.3f) continue;
            const int cls = (x.h + x.k) % 2 == 0 ? 0 : 1;
            e2[cls] += static_cast<double>(x.e) * x.e;
            v2[cls] += static_cast<double>(x.v) * x.v;
        }
        ASSERT_GT(v2[1], 10.0);
        EXPECT_NEAR((e2[0] / v2[0]) / (e2[1] / v2[1]), (1.0 - p) / (1.0 + p), 0.005) << c.line << " p " << p;
        const std::string l = listing();
        EXPECT_NE(l.find("h+k = 2n class has been selected"), std::string::npos) << c.line;
        EXPECT_NE(l.find("Pseudo-translation statistic after renormalization"), std::string::npos);
        if (c.slot73) { EXPECT_NE(l.find(c.slot73), std::string::npos) << c.line; }
        // A list 7 written with a pseudotranslation refuses a second run.
        EXPECT_EQ(run(), -1);
        EXPECT_NE(listing().find("PARTIAL or PSEUDO have been used"), std::string::npos);
    }
}

TEST_F(NormalRuns, PseudotranslationClassesOfOneSetListedOnce) {
    // I -4 3 d with the reflections of h, k, l all even strong: under the
    // I centring "h = 2n & k = 2n", "h = 2n & k = 2n & l = 2n" and
    // "h+k = 2n & h+l = 2n" select the same reflections.
    DataSet d;
    d.name = "i43d";
    d.symbol = "i -4 3 d";
    for (int i = 0; i < 3; ++i) d.cell[i] = 15.0, d.cell[i + 3] = 90.0;
    d.content = {{"C", 192}, {"O", 48}};
    unsigned seed = 12345;
    auto uniform = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return ((seed >> 8) + 0.5) / 16777216.0;
    };
    for (int h = 1; h <= 20; ++h)
        for (int k = 1; k < h; ++k)
            for (int l = 1; l < k; ++l) {
                const double s2 = (h * h + k * k + l * l) / (4.0 * 15.0 * 15.0);
                if ((h + k + l) % 2 != 0 || s2 > 0.35) continue;
                const bool even = h % 2 == 0 && k % 2 == 0 && l % 2 == 0;
                const double i = (even ? 2.5 : 0.5) * -std::log(uniform()) * std::exp(-6.0 * s2) * 1000.0;
                d.refl.push_back({h, k, l, std::sqrt(i), 0.05 * std::sqrt(i) + 0.2, 0.0});
            }
    writeLists(d);
    ASSERT_EQ(run(), 0);
    const std::string l = listing();
    const size_t top = l.find("class(es) of reflections probably affected");
    ASSERT_NE(top, std::string::npos) << l;
    std::istringstream table(l.substr(top));
    std::map<std::string, int> listedClasses;
    std::string line;
    for (int skip = 0; skip < 5; ++skip) std::getline(table, line);
    while (std::getline(table, line) && line.size() > 37) {
        const std::string text = line.substr(1, 36);
        listedClasses[text.substr(text.find_first_not_of(' '))] += 1;
    }
    int same = 0;
    for (const char* t : {"h = 2n &  k = 2n", "h = 2n &  k = 2n &  l = 2n", "h+k = 2n &  h+l = 2n"})
        same += listedClasses.count(t) ? listedClasses.at(t) : 0;
    EXPECT_EQ(same, 1) << l.substr(top, 1500);
}

TEST_F(NormalRuns, CumulativeDistributionCountsTheEValues) {
    // P-1: every reflection has the same multiplicity, so N(z) is the
    // fraction of E squared below z, counted here from list 7.
    const DataSet d = readData("pbar1");
    writeLists(d, 200);
    ASSERT_EQ(run(), 0);
    const auto l7 = readL7();
    ASSERT_GT(l7.size(), 500u);
    const std::string l = listing();
    std::istringstream in(l.substr(l.find("n(z) cumulative probability distribution")));
    std::string line;
    int rows = 0;
    while (std::getline(in, line) && rows < 25) {
        std::istringstream row(line);
        double z = 0, obs = 0;
        if (line.size() < 28 || !(row >> z >> obs)) continue;
        int below = 0;
        for (const L7Rec& r : l7) below += static_cast<double>(r.e) * r.e < z;
        ++rows;
        EXPECT_NEAR(obs, static_cast<double>(below) / l7.size(), 6e-4 + 2.0 / l7.size()) << line;
        EXPECT_NEAR(z, rows <= 10 ? 0.1 * rows : 0.2 * rows - 1.0, 1e-9);
    }
    EXPECT_EQ(rows, 25);
}

TEST_F(NormalRuns, EqualEValuesKeepTheOrderOfTheirSortedRuns) {
    // Every fourth reflection measured 0 has E = 0. The runs of 78 records
    // are merged largest E first, the earlier run first among equal E: the
    // zeros at the end of list 7 come run by run.
    DataSet d = readData("pbar1");
    std::map<std::tuple<int, int, int>, int> runOf;
    for (size_t i = 0; i < d.refl.size(); ++i) {
        if (i % 4 == 1) d.refl[i].f = 0.0;
        runOf[{d.refl[i].h, d.refl[i].k, d.refl[i].l}] = static_cast<int>(i / 78);
    }
    writeLists(d, 200);
    ASSERT_EQ(run(), 0);
    const auto l7 = readL7();
    int zeros = 0, last = -1;
    for (const L7Rec& r : l7) {
        if (r.e != 0.0f) continue;
        ++zeros;
        const int run = runOf.at({r.h, r.k, r.l});
        EXPECT_GE(run, last) << r.h << " " << r.k << " " << r.l;
        last = run;
    }
    EXPECT_EQ(zeros, static_cast<int>((d.refl.size() + 2) / 4));
}

// P1 reflections to 1.1 A whose intensity is raised by 1 + d(s^2) for h
// even and lowered by 1 - d(s^2) for h odd, d = d0 (1 - c s^2 / s2max):
// the class h = 2n carries a fraction near d of the scattering power,
// falling with resolution when c > 0.
DataSet evenH(double d0, double c) {
    DataSet d;
    d.name = "evenh";
    d.symbol = "p 1";
    const double cell[6] = {10, 11, 12, 90, 90, 90};
    std::copy(cell, cell + 6, d.cell);
    d.content = {{"C", 40}};
    const double s2max = 1.0 / (4 * 1.1 * 1.1);
    for (int h = 0; h <= 10; ++h)
        for (int k = -11; k <= 11; ++k)
            for (int l = -12; l <= 12; ++l) {
                if (h == 0 && (k < 0 || (k == 0 && l <= 0))) continue;
                const double s2 = (h * h / 100.0 + k * k / 121.0 + l * l / 144.0) / 4.0;
                if (s2 > s2max) continue;
                const double dd = d0 * (1.0 - c * s2 / s2max);
                const double i = (h % 2 == 0 ? 1.0 + dd : 1.0 - dd) * 1000.0 * std::exp(-8.0 * s2);
                d.refl.push_back({h, k, l, std::sqrt(i), 0.5, 0.0});
            }
    return d;
}

TEST_F(NormalRuns, PseudotranslationReportThresholds) {
    // A class is reported from 13 % of the scattering power on; a fraction
    // that falls with resolution by more than a quarter of its mean (the
    // test value) is a remarkable deviation.
    struct Case {
        double d0, c;
        int pct;         // m.f.s.p. of h = 2n when it is listed
        bool deviation;  // "remarkable deviations" printed
    } cases[] = {{0.133, 0.0, 13, false}, {0.123, 0.0, 0, false}, {0.4, 0.17, 35, false}, {0.4, 0.21, 34, true}};
    for (const Case& c : cases) {
        writeLists(evenH(c.d0, c.c));
        ASSERT_EQ(run(), 0);
        const std::string all = listing();
        const std::string l = all.substr(all.rfind("***   pseudotranslation section   ***"));
        const std::string what = "d0 " + std::to_string(c.d0) + " c " + std::to_string(c.c);
        const size_t at = l.find("                              h = 2n   ");
        int pct = 0;
        if (at != std::string::npos) {
            std::istringstream row(l.substr(at + 37, 60));
            double n = 0, e2 = 0, fom = 0;
            row >> n >> e2 >> fom >> pct;
        }
        EXPECT_EQ(pct, c.pct) << what << "\n" << l.substr(0, 1500);
        const size_t test = l.find("test  =");
        EXPECT_EQ(test != std::string::npos, c.deviation) << what << " " << (test == std::string::npos ? "" : l.substr(test, 20));
    }
}

TEST_F(NormalRuns, ListingOfLargestAndSmallestE) {
    const DataSet d = readData("pbar1");
    writeLists(d, 200);
    ASSERT_EQ(run({"list 5"}), 0);
    const std::string l = listing();
    EXPECT_NE(l.find("    200  largest E-values to phase. (    5 printed )"), std::string::npos) << l;
    int nref = 0, nzro = 0;
    readL7(&nref, &nzro);
    char want[120];
    std::snprintf(want, sizeof want, "%6d  smallest E-values for psi0 and negative quartets (   5 printed )", nzro);
    EXPECT_NE(l.find(want), std::string::npos) << want;
    // Five records on three lines (two per line), the dots line, then the
    // last five records with their positions in list 7.
    const auto p = l.find("largest E-values to phase");
    std::istringstream in(l.substr(p));
    std::string line;
    std::vector<std::string> rows;
    while (std::getline(in, line) && rows.size() < 6)
        if (line.find("  code") == std::string::npos && line.find_first_not_of(' ') != std::string::npos &&
            line.find("largest") == std::string::npos)
            rows.push_back(line);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_NE(rows[0].find("     1 "), std::string::npos);
    EXPECT_NE(rows[2].find("     5 "), std::string::npos);
    EXPECT_EQ(rows[3].find_first_not_of(" ."), std::string::npos) << rows[3];
    // The smallest E: codes n-4 .. n, each with the h, k, l and E of that
    // position of list 7.
    const auto l7 = readL7();
    const int n = static_cast<int>(l7.size());
    std::istringstream low(l.substr(l.find("smallest E-values for psi0")));
    std::vector<int> codes;
    while (std::getline(low, line) && codes.size() < 5) {
        if (line.find("code") != std::string::npos || line.find("smallest") != std::string::npos) continue;
        for (size_t at = 1; at + 28 <= line.size(); at += 31) {
            std::istringstream e(line.substr(at, 28));
            int code = 0, h = 0, k = 0, ll = 0;
            double ev = 0.0;
            if (!(e >> code >> h >> k >> ll >> ev)) continue;
            codes.push_back(code);
            ASSERT_GE(code, 1);
            ASSERT_LE(code, n);
            const L7Rec& r = l7[static_cast<size_t>(code - 1)];
            EXPECT_EQ(std::make_tuple(h, k, ll), std::make_tuple(r.h, r.k, r.l)) << line;
            EXPECT_NEAR(ev, r.e, 6e-4) << line;
        }
    }
    EXPECT_EQ(codes, (std::vector<int>{n - 4, n - 3, n - 2, n - 1, n}));
    // A centrosymmetric structure: the nearest theory of the averages is
    // the centric one in most rows.
    std::istringstream av(l.substr(l.find("a. c. h.")));
    int centric = 0, rowsSeen = 0;
    while (std::getline(av, line) && rowsSeen < 10) {
        if (line.size() < 70 || line.find('.') == std::string::npos) continue;
        ++rowsSeen;
        if (line.size() > 68 && line[68] == '*') ++centric;  // acentric, centric, hypercentric marks at 65, 68, 71
    }
    EXPECT_GE(centric, 6) << l.substr(l.find("a. c. h."), 1200);
}

TEST_F(NormalRuns, PartialStructureInTwoPasses) {
    const DataSet d = readData("pbar1");
    writeLists(d);
    fs::copy_file(std::string(ZIX_SOURCE_DIR) + "/tests/relations/normal/data/pbar1.frag", dir_ / "p.frag");
    // A relative name is taken from the instruction file's folder.
    runctl.wdir = dir_.string() + "/";
    ASSERT_EQ(run({"part p.frag"}), 0) << listing();
    const std::string l = listing();
    EXPECT_NE(l.find("***  partial structure section  ***"), std::string::npos);
    // 12 of the 38 atoms of the asymmetric unit are known.
    EXPECT_NE(l.find("Number of not localized atoms in asymmetric unit   =    26.00"), std::string::npos) << l;
    const auto p = l.find("Resid =");
    ASSERT_NE(p, std::string::npos);
    const double resid = std::stod(l.substr(p + 7, 7));
    EXPECT_GT(resid, 20.0);
    EXPECT_LT(resid, 70.0);
    EXPECT_NE(l.find("reflections with largest E values , associated pseudo-normalized E's"), std::string::npos);
    int nref = 0, nzro = 0;
    const auto l7 = readL7(&nref, &nzro);
    ASSERT_EQ(l7.size(), d.refl.size());
    EXPECT_EQ(rflrun.partial, 1.0f);
    // The partial phases are those of the fragment alone (cctbx), and E'p
    // follows the fragment's amplitude.
    std::map<std::tuple<int, int, int>, std::pair<double, double>> frag;
    {
        std::ifstream in(std::string(ZIX_SOURCE_DIR) + "/tests/relations/normal/data/pbar1.fragphase");
        int h, k, l;
        double a, ph;
        while (in >> h >> k >> l >> a >> ph) frag[{h, k, l}] = {a, ph};
    }
    int compared = 0, same = 0;
    double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    for (size_t i = 0; i < l7.size(); ++i) {
        if (i > 0) { EXPECT_LE(l7[i].e, l7[i - 1].e); }
        const int phip = l7[i].w5 / 32768;
        EXPECT_TRUE(phip == 180 || phip == 360) << phip;
        const auto it = frag.find({l7[i].h, l7[i].k, l7[i].l});
        ASSERT_NE(it, frag.end());
        const double a = it->second.first;
        sx += a;
        sy += l7[i].v;
        sxx += a * a;
        syy += l7[i].v * l7[i].v;
        sxy += a * l7[i].v;
        if (a < 1.0) continue;
        ++compared;
        same += (phip % 360) == static_cast<int>(std::lround(it->second.second)) % 360 ? 1 : 0;
    }
    EXPECT_GT(compared, 1000);
    EXPECT_EQ(same, compared);
    // Larger fragment amplitudes give larger E'p.
    const double n = static_cast<double>(l7.size());
    const double corr = (n * sxy - sx * sy) / std::sqrt((n * sxx - sx * sx) * (n * syy - sy * sy));
    EXPECT_GT(corr, 0.5);
    EXPECT_EQ(run(), -1);
    EXPECT_NE(listing().find("PARTIAL or PSEUDO have been used"), std::string::npos);
}

TEST_F(NormalRuns, PartialStructureRefusals) {
    struct Case {
        const char* set;
        std::vector<std::string> extra;
        const char* frag;  // fragment file text
        const char* text;
    } cases[] = {
        {"p21c", {}, "c 0.1 0.2 0.3 1.0\n", "Partial directive not allowed if"},
        {"p212121", {"bfac 3.0"}, "c 0.1 0.2 0.3 1.0\n", "BFAC & PARTIAL directives are not compatible."},
        {"p212121", {}, "zr 0.1 0.2 0.3 1.0\n", "zr type not present in the declared content"},
        {"pbar1", {}, "o 0.1 0.2 0.3 1.0\no 0.2 0.2 0.3 1.0\no 0.3 0.2 0.3 1.0\no 0.4 0.2 0.3 1.0\n"
                     "o 0.5 0.2 0.3 1.0\no 0.6 0.2 0.3 1.0\no 0.7 0.2 0.3 1.0\n",
         "exceedes the cell content."},
    };
    for (const Case& c : cases) {
        writeLists(readData(c.set));
        {
            std::ofstream f(dir_ / "f.frag");
            f << c.frag;
        }
        std::vector<std::string> lines = {"part " + (dir_ / "f.frag").string()};
        lines.insert(lines.end(), c.extra.begin(), c.extra.end());
        EXPECT_EQ(run(lines), -1) << c.text;
        EXPECT_TRUE(listed(c.text)) << c.text;
    }
}

}  // namespace
}  // namespace zix::test
