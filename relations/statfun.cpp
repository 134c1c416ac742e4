#include "relations/statfun.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace zix::relations {

namespace {

constexpr double kEps = std::numeric_limits<double>::epsilon();
constexpr double kTiny = 1.0e-300;
// Enough for P(a, x) with a up to about 1e11; far beyond any use here.
constexpr long kMaxTerms = 10000000;

// Sum of the series x^n / ((a+1)(a+2)...(a+n)), n = 0, 1, ...; the lower
// function is P = x^a e^-x / Gamma(a+1) times this sum.  Good for x < a + 1.
bool lowerSeries(double a, double x, double& sum) {
    double term = 1.0;
    sum = 1.0;
    for (long n = 1; n <= kMaxTerms; ++n) {
        term *= x / (a + static_cast<double>(n));
        sum += term;
        if (term <= sum * kEps * 0.5) return true;
    }
    return false;
}

// Continued fraction of Q(a, x) without its prefactor x^a e^-x / Gamma(a),
// by the modified Lentz method.  Good for x >= a + 1.
bool upperFraction(double a, double x, double& h) {
    double b = x + 1.0 - a;
    double c = 1.0 / kTiny;
    double d = 1.0 / b;
    h = d;
    for (long i = 1; i <= kMaxTerms; ++i) {
        const double an = -static_cast<double>(i) * (static_cast<double>(i) - a);
        b += 2.0;
        d = an * d + b;
        if (std::fabs(d) < kTiny) d = kTiny;
        c = b + an / c;
        if (std::fabs(c) < kTiny) c = kTiny;
        d = 1.0 / d;
        const double del = d * c;
        h *= del;
        if (std::fabs(del - 1.0) <= kEps) return true;
    }
    return false;
}

// Q(a, x) in closed form when a is a whole or half-whole number (the
// shapes 1/2 .. 3 of the Wilson distributions); false for other a.
// Every term is positive, so Q keeps its full relative accuracy.
bool upperClosedForm(double a, double x, double& q) {
    constexpr double kMaxShape = 50.0;
    if (a > kMaxShape) return false;
    const double twice = 2.0 * a;
    if (twice != std::floor(twice)) return false;
    const double ex = std::exp(-x);
    if (a == std::floor(a)) {
        // Q(n, x) = e^-x * sum_{k<n} x^k / k!
        const int n = static_cast<int>(a);
        double term = 1.0;
        double sum = 1.0;
        for (int k = 1; k < n; ++k) {
            term *= x / k;
            sum += term;
        }
        q = ex * sum;
        return true;
    }
    // Q(n + 1/2, x) = erfc(sqrt x) + e^-x * sum_{k=1..n} x^(k-1/2) / Gamma(k+1/2)
    const int n = static_cast<int>(a - 0.5);
    double sum = 0.0;
    double term = std::sqrt(x) * 2.0 / std::sqrt(std::numbers::pi);  // k = 1
    for (int k = 1; k <= n; ++k) {
        sum += term;
        term *= x / (static_cast<double>(k) + 0.5);
    }
    q = std::erfc(std::sqrt(x)) + ex * sum;
    return true;
}

}  // namespace

void inverseErf(double p, double& y, int& ier) {
    y = 0.0;
    ier = statOk;
    if (!(p > -1.0 && p < 1.0)) {
        ier = statBadArgument;
        return;
    }
    if (p == 0.0) return;
    const double ap = std::fabs(p);
    // For ap >= 1/2 the complement 1 - ap is exact, and the iteration works
    // on erfc so that arguments close to 1 keep their relative accuracy.
    const bool upper = ap >= 0.5;
    const double q = 1.0 - ap;

    // Closed-form start, good to a few parts in a thousand.
    const double lg = upper ? std::log(q * (1.0 + ap)) : std::log1p(-ap * ap);
    constexpr double ka = 0.147;
    const double c = 2.0 / (std::numbers::pi * ka) + 0.5 * lg;
    double x = std::sqrt(std::max(0.0, std::sqrt(c * c - lg / ka) - c));

    // Halley steps on erf(x) - ap (or its complement); erf'' = -2 x erf'.
    const double k2 = 2.0 / std::sqrt(std::numbers::pi);
    for (int it = 0; it < 20; ++it) {
        const double f = upper ? q - std::erfc(x) : std::erf(x) - ap;
        const double fp = k2 * std::exp(-x * x);
        if (fp == 0.0) break;
        double dx = f / fp;
        dx /= 1.0 + x * dx;
        x -= dx;
        if (std::fabs(dx) <= 2.0 * kEps * std::fabs(x)) break;
    }
    y = p < 0.0 ? -x : x;
}

void regularizedGammaP(double a, double x, double& prob, int& ier) {
    prob = 0.0;
    ier = statOk;
    if (!(a > 0.0) || std::isinf(a) || !(x >= 0.0)) {
        ier = statBadArgument;
        return;
    }
    if (x == 0.0) return;
    if (std::isinf(x)) {
        prob = 1.0;
        return;
    }
    if (x < a + 1.0) {
        double sum = 0.0;
        if (!lowerSeries(a, x, sum)) ier = statNoConvergence;
        prob = std::exp(a * std::log(x) - x - std::lgamma(a + 1.0)) * sum;
    } else {
        double q = 0.0;
        if (!upperClosedForm(a, x, q)) {
            double h = 0.0;
            if (!upperFraction(a, x, h)) ier = statNoConvergence;
            q = std::exp(a * std::log(x) - x - std::lgamma(a)) * h;
        }
        prob = 1.0 - q;
    }
    if (prob < 0.0) prob = 0.0;
    if (prob > 1.0) prob = 1.0;
}

const char* statfunText(int ier) {
    switch (ier) {
        case statOk: return "ok";
        case statBadArgument: return "argument out of range";
        case statNoConvergence: return "no convergence, accuracy may be reduced";
        default: return "unknown status";
    }
}

}  // namespace zix::relations
