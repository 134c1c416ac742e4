// Inverse error function and regularized incomplete gamma function against
// SciPy reference values (tools/statfun_ref.py).
#include "relations/statfun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/control/statfun_ref.inc"

namespace zix::relations {
namespace {

TEST(Merfi, ReferenceValues) {
    // Presetting y to 99 and ier to -1 makes a call that writes neither output fail, instead of
    // passing on leftovers from the previous case.
    for (const ErfinvRef& ref : kErfinvRef) {
        double y = 99.0;
        int ier = -1;
        inverseErf(ref.p, y, ier);
        EXPECT_EQ(ier, statOk) << "p = " << ref.p;
        // The tolerance scales with the reference, so tiny values are held to the same relative
        // accuracy as large ones; a reference of 0 would allow no deviation.
        EXPECT_NEAR(y, ref.y, 2e-15 * std::fabs(ref.y)) << "p = " << ref.p;
    }
    double y = 99.0;
    int ier = -1;
    inverseErf(0.0, y, ier);
    EXPECT_EQ(ier, statOk);
    EXPECT_EQ(y, 0.0);
    // Round trip through erf over the range the normalization uses.
    for (double p = 0.01; p < 1.0; p += 0.01) {
        inverseErf(p, y, ier);
        EXPECT_NEAR(std::erf(y), p, 1e-15) << "p = " << p;
    }
}

TEST(Mdgam, ReferenceValues) {
    for (const GammaRef& ref : kGammaRef) {
        double p = -1.0;
        int ier = -1;
        regularizedGammaP(ref.a, ref.x, p, ier);
        EXPECT_EQ(ier, statOk) << "a = " << ref.a << ", x = " << ref.x;
        EXPECT_NEAR(p, ref.p, 1e-12 * ref.p) << "a = " << ref.a << ", x = " << ref.x;
    }
}

TEST(Mdgam, ShellOfTenPercentUnobserved) {
    // Acentric shell with 90 observed and 10 unobserved reflections:
    // zmax = ln(100/90); P(1, z) = 1 - e^-z and P(2, z) = 1 - (1 + z) e^-z.
    const double z = std::log(100.0 / 90.0);
    // With z = 0.10536, e^-z is 0.9, so P(1, z) = 0.1 and P(2, z) = 1 - 1.10536 * 0.9 = 0.00518.
    // Their ratio is 1 - 9z = 0.0518.
    double p1 = 0.0, p2 = 0.0;
    int ier1 = -1, ier2 = -1;
    regularizedGammaP(1.0, z, p1, ier1);
    regularizedGammaP(2.0, z, p2, ier2);
    EXPECT_EQ(ier1, statOk);
    EXPECT_EQ(ier2, statOk);
    EXPECT_NEAR(p1, 0.1, 1e-15);
    // expm1 gives 1 - e^-z without the digits lost by subtracting two nearly equal numbers.
    EXPECT_NEAR(p2, -std::expm1(-z) - z * std::exp(-z), 1e-15);
    EXPECT_NEAR(p2 / p1, 1.0 - 9.0 * z, 1e-13);  // zmed of the shell
}

TEST(Statfun, ArgumentErrorsGiveStatusAndNoNaN) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The open interval (-1, 1) is the whole domain: the inverse is infinite at both ends. NaN
    // needs its own case because every ordered comparison with it is false.
    for (double p : {1.0, -1.0, 1.5, -7.0, nan, inf}) {
        double y = 99.0;
        int ier = 0;
        inverseErf(p, y, ier);
        EXPECT_EQ(ier, statBadArgument) << "p = " << p;
        EXPECT_EQ(y, 0.0) << "p = " << p;
    }
    struct Bad { double a, x; };
    // The shape a must be positive and finite and x must not be negative; x = +inf is absent
    // because it is a valid argument with result 1.
    const Bad bad[] = {{0.0, 1.0}, {-1.5, 1.0}, {inf, 1.0}, {nan, 1.0}, {2.0, -0.1}, {2.0, nan}, {2.0, -inf}};
    for (const Bad& b : bad) {
        double p = 99.0;
        int ier = 0;
        regularizedGammaP(b.a, b.x, p, ier);
        EXPECT_EQ(ier, statBadArgument) << "a = " << b.a << ", x = " << b.x;
        EXPECT_EQ(p, 0.0) << "a = " << b.a << ", x = " << b.x;
    }
    struct Edge { double a, x, p; };
    // For tiny x the series reduces to x^a / Gamma(a + 1): 1e-300 to the power 1e-3 is 10^-0.3, so
    // P is still about 0.501, not 0.
    const Edge edges[] = {{2.5, 0.0, 0.0}, {0.5, inf, 1.0}, {1e-3, 1e-300, std::pow(1e-300, 1e-3) / std::tgamma(1.001)}, {3.0, 1e6, 1.0}};
    for (const Edge& e : edges) {
        double p = 99.0;
        int ier = -1;
        regularizedGammaP(e.a, e.x, p, ier);
        EXPECT_EQ(ier, statOk);
        EXPECT_NEAR(p, e.p, 1e-12) << "a = " << e.a << ", x = " << e.x;
    }
    EXPECT_STRNE(statfunText(statBadArgument), statfunText(statOk));
}

}  // namespace
}  // namespace zix::relations
