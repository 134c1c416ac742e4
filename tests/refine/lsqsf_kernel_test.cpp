// The structure-factor pass on small generated structures: the derivatives
// against finite differences of k |Fc| in every derivative layout, the
// normal equations against the derivative rows, the same numbers for any
// thread count, the polynomial cosine and sine, and the agreement levels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <string>
#include <vector>

#include "refine/lsqsf.h"
#include "tests/phasing/group_of.h"
#include "tests/refine/shelx_model.h"

using zix::lists::SpaceGroup;

namespace zix::refine {
namespace {

// Species C, O, Cl with their dispersion corrections.
std::vector<LsqSpecies> species() {
    return {testing::xenSpecies("C"), testing::xenSpecies("O"), testing::xenSpecies("CL")};
}

// A few atoms, some anisotropic, one with a partial occupancy.
SfPassInput structure(const std::string& symbol, bool anomalous) {
    SfPassInput in;
    in.group = testing::groupOf(symbol);
    in.s2c = testing::s2Coefficients({7.1, 8.3, 9.2, 90, 101.5, 90});
    in.species = species();
    in.anomalous = anomalous;
    in.scale = 1.7;
    const double iso[][6] = {{0.112, 0.237, 0.341, 2.1, 0, 1.0}, {0.323, 0.111, 0.097, 3.0, 1, 0.8}};
    for (const auto& a : iso) {
        LsqAtom at;
        at.setSlots({a[0], a[1], a[2], a[3], 0, 0, 0, 0, 0, a[5]});
        at.species = static_cast<int>(a[4]);
        in.atoms.push_back(at);
    }
    LsqAtom an;
    an.setSlots({0.801, 0.352, 0.412, 0.012, 0.002, -0.003, 0.009, 0.001, 0.007, 1.0});
    an.species = 2;
    in.atoms.push_back(an);
    LsqAtom an2;
    an2.setSlots({0.433, 0.652, 0.812, 0.010, -0.001, 0.002, 0.008, 0.0015, 0.006, 0.9});
    an2.species = 1;
    in.atoms.push_back(an2);
    for (int h = -3; h <= 3; ++h)
        for (int k = 0; k <= 3; ++k)
            for (int l = -2; l <= 3; ++l)
                if (h || k || l) in.refl.push_back({h, k, l, 10.0 + h + 2 * k, 1.0});
    return in;
}

// Every slot of every atom refined, the scale and the overall B too; one
// block, or one block per atom and one for the overall parameters.
SfParams everything(const SfPassInput& in, bool perAtom) {
    SfParams p;
    int next = 0;
    for (size_t a = 0; a < in.atoms.size(); ++a) {
        std::array<SlotRef, kAtomSlots> slots{};
        const int n = in.atoms[a].anisotropic() ? 10 : 5;
        for (int s = 0; s < kAtomSlots; ++s) {
            const bool used = in.atoms[a].anisotropic() || s < 4 || s == 9;
            if (used) slots[static_cast<size_t>(s)].param = next++;
        }
        p.atoms.push_back(slots);
        if (perAtom) p.blockSize.push_back(n);
    }
    p.scale.param = next++;
    p.overallB.param = next++;
    if (perAtom) {
        p.blockSize.push_back(2);
    } else {
        p.blockSize.push_back(next);
    }
    return p;
}

// k |Fc| of every reflection, summed independently of the pass: every
// operator of the group (both halves of a centrosymmetric one) times the
// lattice points, with the library's cosine and sine and the complex
// scattering factor f0 + f' + i f''.
std::vector<double> scaledFc(const SfPassInput& in, std::vector<double>* bound = nullptr) {
    const SpaceGroup& g = in.group;
    const int half = g.nsym;
    std::vector<double> out;
    for (const LsqReflection& r : in.refl) {
        const int h[3] = {r.h, r.k, r.l};
        const auto& c = in.s2c;
        const double s2 = c[0] * r.h * r.h + c[1] * r.h * r.k + c[2] * r.h * r.l + c[3] * r.k * r.k + c[4] * r.k * r.l +
                          c[5] * r.l * r.l;
        std::complex<double> f(0.0, 0.0);
        double magnitude = 0.0;  // sum of the terms' moduli
        for (const LsqAtom& a : in.atoms) {
            const LsqSpecies& sp = in.species[static_cast<size_t>(a.species)];
            const std::complex<double> fa(formFactor(sp, s2), in.anomalous ? sp.fpp : 0.0);
            std::complex<double> sum(0.0, 0.0);
            for (int sign = 1; sign >= (g.centric ? -1 : 1); sign -= 2)
                for (int op = 0; op < half; ++op) {
                    double hp[3], t = 0.0;
                    for (int j = 0; j < 3; ++j) {
                        hp[j] = sign * (h[0] * g.rot[op][0][j] + h[1] * g.rot[op][1][j] + h[2] * g.rot[op][2][j]);
                        t += sign * h[j] * g.trn[op][j];
                    }
                    double tf = std::exp(-a.thermal[0] * s2);
                    if (a.anisotropic())
                        tf = std::exp(-(hp[0] * hp[0] * a.slot(3) + hp[0] * hp[1] * a.slot(4) + hp[0] * hp[2] * a.slot(5) +
                                        hp[1] * hp[1] * a.slot(6) + hp[1] * hp[2] * a.slot(7) + hp[2] * hp[2] * a.slot(8)));
                    const double phi = 2 * std::acos(-1.0) * (hp[0] * a.site.x + hp[1] * a.site.y + hp[2] * a.site.z + t);
                    sum += tf * std::complex<double>(std::cos(phi), std::sin(phi));
                    magnitude += tf * std::abs(fa) * a.occupancy;
                }
            f += fa * a.occupancy * sum;
        }
        out.push_back(in.scale * g.points() * std::abs(f));
        if (bound) bound->push_back(in.scale * g.points() * magnitude);
    }
    return out;
}

TEST(LsqsfKernel, StructureFactorsAsSummedOverTheWholeGroup) {
    for (const char* symbol : {"p 21", "p 21/c", "c 2/c", "p 21 21 21"})
        for (bool anomalous : {false, true}) {
            SCOPED_TRACE(std::string(symbol) + (anomalous ? " anomalous" : ""));
            const SfPassInput in = structure(symbol, anomalous);
            const SfPassResult res = lsqsfKernel(in);
            std::vector<double> bound;
            const std::vector<double> ref = scaledFc(in, &bound);
            // the polynomial cosine and sine are good to 1e-5 of each term
            for (size_t r = 0; r < in.refl.size(); ++r)
                EXPECT_NEAR(in.scale * res.fc[r], ref[r], 2e-5 * bound[r]) << r;
        }
}

TEST(LsqsfKernel, DerivativesMatchFiniteDifferences) {
    // Each derivative layout: acentric with and without anomalous
    // dispersion (4 and 2 components), centric with and without (2 and 1).
    const struct {
        const char* symbol;
        bool anomalous;
    } cases[] = {{"p 21", true}, {"p 21", false}, {"p 21/c", true}, {"p 21/c", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.symbol) + (c.anomalous ? " anomalous" : ""));
        SfPassInput in = structure(c.symbol, c.anomalous);
        in.refine = true;
        in.params = everything(in, false);
        const int P = in.params.count();
        const SfPassResult res = lsqsfKernel(in, true);
        ASSERT_EQ(res.derivatives.size(), in.refl.size() * static_cast<size_t>(P));
        // Per parameter, the largest difference against the largest
        // derivative over the reflections: the polynomial cosine and sine
        // are good to about 1e-5.
        double worst = 0.0;
        for (size_t a = 0; a < in.atoms.size(); ++a)
            for (int s = 0; s < kAtomSlots; ++s) {
                const int p = in.params.atoms[a][static_cast<size_t>(s)].param;
                if (p < 0) continue;
                const double h = s < 3 ? 1e-6 : s < 9 && in.atoms[a].anisotropic() ? 1e-7 : 1e-5;
                SfPassInput up = in, down = in;
                up.atoms[a].slot(s) += h;
                down.atoms[a].slot(s) -= h;
                const std::vector<double> fu = scaledFc(up), fd = scaledFc(down);
                double largest = 0.0, diff = 0.0;
                for (size_t r = 0; r < in.refl.size(); ++r) {
                    const double fdiff = (fu[r] - fd[r]) / (2 * h);
                    const double an = res.derivatives[r * static_cast<size_t>(P) + static_cast<size_t>(p)];
                    largest = std::max(largest, std::fabs(fdiff));
                    diff = std::max(diff, std::fabs(an - fdiff));
                }
                worst = std::max(worst, diff / largest);
            }
        EXPECT_LT(worst, 2e-4);
        // scale: d(k|Fc|)/dk = |Fc|; overall B: -s^2 k |Fc| (unit weights)
        for (size_t r = 0; r < in.refl.size(); ++r) {
            const double* row = &res.derivatives[r * static_cast<size_t>(P)];
            EXPECT_NEAR(row[in.params.scale.param], res.fc[r], 1e-9 * (1 + res.fc[r]));
            EXPECT_NEAR(row[in.params.overallB.param], -res.s[r] * res.s[r] * in.scale * res.fc[r], 1e-9 * (1 + res.fc[r]));
            EXPECT_NEAR(res.residual[r], in.refl[r].fo - in.scale * res.fc[r], 1e-9 * (1 + in.refl[r].fo));
        }
    }
}

TEST(LsqsfKernel, OccupancyDerivativeOfAnEmptySite) {
    // An atom of occupancy 0 still has the derivative of its occupancy.
    SfPassInput in = structure("p 21", true);
    in.atoms[1].occupancy = 0.0;
    in.refine = true;
    in.params.atoms.assign(in.atoms.size(), {});
    in.params.atoms[1][9].param = 0;
    in.params.blockSize = {1};
    const SfPassResult res = lsqsfKernel(in, true);
    SfPassInput up = in, down = in;
    up.atoms[1].occupancy += 1e-5;
    down.atoms[1].occupancy -= 1e-5;
    const std::vector<double> fu = scaledFc(up), fd = scaledFc(down);
    double largest = 0.0, diff = 0.0;
    for (size_t r = 0; r < in.refl.size(); ++r) {
        const double fdiff = (fu[r] - fd[r]) / 2e-5;
        largest = std::max(largest, std::fabs(fdiff));
        diff = std::max(diff, std::fabs(res.derivatives[r] - fdiff));
        ASSERT_TRUE(std::isfinite(res.derivatives[r]));
    }
    EXPECT_GT(largest, 1.0);
    // the polynomial phases of the weak reflections limit the agreement
    EXPECT_LT(diff / largest, 1e-3);
}

TEST(LsqsfKernel, NormalEquationsOfTheBlocksFromTheDerivativeRows) {
    SfPassInput in = structure("p 21", true);
    in.refine = true;
    in.weights = {2, {1.0, 0.01, 0.002}};
    in.params = everything(in, true);
    const SfPassResult res = lsqsfKernel(in, true);
    const int P = in.params.count();
    int start = 0;
    for (size_t b = 0; b < in.params.blockSize.size(); ++b) {
        const int n = in.params.blockSize[b];
        const std::vector<double>& m = res.normal[b];
        ASSERT_EQ(m.size(), static_cast<size_t>(n * (n + 1) / 2 + n));
        int at = 0;
        for (int i = 0; i < n; ++i)
            for (int j = i; j < n; ++j, ++at) {
                double sum = 0;
                for (size_t r = 0; r < in.refl.size(); ++r)
                    sum += res.derivatives[r * P + start + i] * res.derivatives[r * P + start + j];
                EXPECT_NEAR(m[static_cast<size_t>(at)], sum, 1e-9 * (1 + std::fabs(sum)));
            }
        for (int i = 0; i < n; ++i) {
            double sum = 0;
            for (size_t r = 0; r < in.refl.size(); ++r) sum += res.derivatives[r * P + start + i] * res.residual[r];
            EXPECT_NEAR(m[static_cast<size_t>(at + i)], sum, 1e-9 * (1 + std::fabs(sum)));
        }
        start += n;
    }
    // the weights enter: the residual is sqrt(w) (Fo - k Fc)
    for (size_t r = 0; r < in.refl.size(); ++r) {
        const double fo = in.refl[r].fo;
        const double w = 1.0 / (1.0 + 0.01 * fo + 0.002 * fo * fo);
        EXPECT_NEAR(res.residual[r], std::sqrt(w) * (fo - in.scale * res.fc[r]), 1e-9);
    }
}

// A refinement pass over a model without atoms and without parameters
// (the "bloc" run on an empty model): no derivative row is ever indexed, the
// structure factors are nought (the floor of |Fc|) and the normal equations of its empty blocks
// stay empty.
TEST(LsqsfKernel, EmptyModelWithoutParameters) {
    SfPassInput in = structure("p 21", false);
    in.atoms.clear();
    in.refine = true;
    in.params = SfParams{};
    in.params.blockSize = {0};
    const SfPassResult res = lsqsfKernel(in, true);
    ASSERT_EQ(res.fc.size(), in.refl.size());
    for (double f : res.fc) EXPECT_LE(f, 1e-6);
    ASSERT_EQ(res.normal.size(), 1u);
    EXPECT_TRUE(res.normal[0].empty());
}

TEST(LsqsfKernel, SameNumbersForAnyThreadCount) {
    SfPassInput in = structure("p 21", true);
    for (int k = 0; k < 60; ++k) in.refl.insert(in.refl.end(), in.refl.begin(), in.refl.begin() + 40);
    in.refine = true;
    in.scalePass = true;
    in.params = everything(in, false);
    in.threads = 1;
    const SfPassResult one = lsqsfKernel(in);
    for (int t : {2, 5, 8}) {
        in.threads = t;
        const SfPassResult many = lsqsfKernel(in);
        EXPECT_EQ(one.fc, many.fc);
        EXPECT_EQ(one.phase, many.phase);
        EXPECT_EQ(one.normal, many.normal);
        EXPECT_EQ(one.levels.wDelta2, many.levels.wDelta2);
        EXPECT_EQ(one.s1, many.s1);
    }
}

TEST(LsqsfKernel, ProgressAfterEveryBatch) {
    SfPassInput in = structure("p 21", false);
    for (int k = 0; k < 20; ++k) in.refl.insert(in.refl.end(), in.refl.begin(), in.refl.begin() + 150);
    std::vector<size_t> done;
    in.progress = [&](size_t d, size_t total) {
        EXPECT_EQ(total, in.refl.size());
        done.push_back(d);
    };
    lsqsfKernel(in);
    ASSERT_GE(done.size(), 3u);
    EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));
    EXPECT_EQ(done.back(), in.refl.size());
}

TEST(LsqsfKernel, PolynomialCosineAndSine) {
    for (double t = -3.0; t <= 3.0; t += 0.01237) {
        const auto cs = cosSinTurns(t);
        EXPECT_NEAR(cs[0], std::cos(2 * std::acos(-1.0) * t), 1e-5) << t;
        EXPECT_NEAR(cs[1], std::sin(2 * std::acos(-1.0) * t), 1e-5) << t;
    }
    // whole quarter turns exactly
    const double exact[][3] = {{0.0, 1, 0}, {0.25, 0, 1}, {0.5, -1, 0}, {0.75, 0, -1}, {-0.25, 0, -1}, {3.0, 1, 0}};
    for (const auto& e : exact) {
        const auto cs = cosSinTurns(e[0]);
        EXPECT_EQ(cs[0], e[1]);
        EXPECT_EQ(cs[1], e[2]);
    }
}

TEST(LsqsfKernel, CentricPhasesAreZeroOrHalfATurn) {
    SfPassInput in = structure("p 21/c", false);
    const SfPassResult res = lsqsfKernel(in);
    for (double ph : res.phase) EXPECT_TRUE(ph == 0.0 || ph == 180.0) << ph;
}

TEST(LsqsfKernel, ThresholdLevelsOfTheReflections) {
    // Fo/sigma picks the levels 1..n; sigma below 0.001 counts in all seven;
    // a negative Fo in none, but in the totals.
    SfPassInput in = structure("p 21", false);
    in.refl = {{1, 0, 0, 4.5, 1.0}, {0, 1, 0, 30.0, 0.0}, {0, 0, 1, -2.0, 1.0}, {1, 1, 0, 100.0, 1.0}};
    const SfPassResult res = lsqsfKernel(in);
    const std::array<double, kThresholdLevels> n = {3, 3, 3, 3, 3, 2, 2};
    EXPECT_EQ(res.levels.n, n);
    EXPECT_EQ(res.used, 4);
    EXPECT_DOUBLE_EQ(res.sumFo, 132.5);
}

TEST(LsqsfKernel, ScalePassGivesTheLeastSquaresScale) {
    SfPassInput in = structure("p 21", true);
    in.weights = {2, {1.0, 0.02}};
    in.scalePass = true;
    const SfPassResult res = lsqsfKernel(in);
    double num = 0, den = 0;
    for (size_t r = 0; r < in.refl.size(); ++r) {
        const double w = res.rootWeight[r] * res.rootWeight[r];
        num += w * in.refl[r].fo * res.fc[r];
        den += w * res.fc[r] * res.fc[r];
    }
    EXPECT_NEAR(in.scale + res.s1 / res.s2, num / den, 1e-9);
}

TEST(LsqsfKernel, AgreementRowsAndGoodnessOfFit) {
    LevelSums s;
    s.n = {10, 10, 8, 5, 3, 0, 0};
    s.fo = {100, 100, 80, 50, 30, 0, 0};
    s.absDelta = {5, 5, 4, 2, 1, 0, 0};
    s.wDelta2 = {4, 4, 3, 2, 1, 0, 0};
    s.wFo2 = {400, 400, 300, 200, 100, 0, 0};
    const std::array<double, kThresholdLevels> previous = {9, 9, 9, 9, 9, 9, 9};
    const AgreementRows a = agreementRows(s, 2.0, 4, previous);
    EXPECT_DOUBLE_EQ(a.r[0], 5.0);
    EXPECT_DOUBLE_EQ(a.wr[0], 10.0);
    EXPECT_DOUBLE_EQ(a.goof[0], std::sqrt(4.0 * 4 / 6));
    EXPECT_DOUBLE_EQ(a.goof[3], std::sqrt(4.0 * 2 / 1));
    EXPECT_EQ(a.goof[4], 0.0);  // N <= P: no goodness of fit
    EXPECT_EQ(a.goof[5], 9.0);  // empty level: the previous value
    EXPECT_EQ(a.r[5], 0.0);
    EXPECT_DOUBLE_EQ(a.minimisation, 16.0);
}

}  // namespace
}  // namespace zix::refine
