// Two statistical functions of the normalization: the inverse error function
// and the regularized lower incomplete gamma function P(a, x) (the gamma
// distribution function), used for the expected intensities of unobserved
// reflections.
//
// Both return a status word: 0 for a good result, statBadArgument for an
// argument outside the domain (the result is then 0, never NaN), and
// statNoConvergence when the series or continued fraction did not settle
// within its iteration limit (the result is the best value reached).
// Printing a message for a non-zero status is left to the caller
// (statfunText gives the text).
#pragma once

namespace zix::relations {

constexpr int statOk = 0;
constexpr int statBadArgument = 1;
constexpr int statNoConvergence = 2;

// y with erf(y) = p, for -1 < p < 1 (relative accuracy about 1e-15).
void inverseErf(double p, double& y, int& ier);

// P(a, x) = (1 / Gamma(a)) * integral from 0 to x of t^(a-1) e^(-t) dt,
// for a > 0 (finite) and x >= 0 (x may be +infinity, giving 1).
void regularizedGammaP(double a, double x, double& prob, int& ier);

// A short text for a status word of inverseErf or regularizedGammaP.
const char* statfunText(int ier);

}  // namespace zix::relations
