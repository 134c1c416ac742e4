// Weighting schemes of the least-squares refinement and the fetch of the
// scheme (list 4) into the work store.
//
// `rootWeight` is the computation: the root weight of one reflection under
// one scheme, with no blocks and no listing. `wghtrf` is the section's form:
// it reads the current reflection work record and the scheme fetched by
// `lsql4`, and writes the warning of a negative weight on the listing.
//
// Schemes (A = Fo, sigma = sigma(Fo), C = Fc of the record, s = sin(theta)/
// lambda, P1 .. Pn the scheme's parameters); the root weight is sqrt(w),
// except for scheme 1, whose ratio r is returned itself:
//   1  r = A/P1 when A <= P1, else P1/A     7  1/(1 + ((A - P2)/P1)^2)
//   2  1/(P1 + P2 A + ... + Pn A^(n-1))     8  1 when A <= P1, else P1/A
//   3  s^P1                                 9  sigma
//   4  (1/s)^P1                            10  1/sigma
//   5  1/sigma^2                           11  s^P1/(P2 + P3 A + ... + Pn A^(n-2))
//   6  1                                   12  1/(sigma^2 + P1 Q + ... + Pn Q^n), Q = (A + 2C)/3
// A negative weight is reset to zero (with a warning). A formula whose
// divisor is zero (sigma = 0 under schemes 5 and 10, s = 0 under scheme 4,
// P1 = 0 under schemes 1 and 7, a vanishing polynomial) has no finite
// weight: such a reflection carries no weight (root weight 0), and is
// counted apart from the negative ones.
#pragma once

#include <vector>

namespace zix::refine {

inline constexpr int kWeightSchemes = 12;

struct WeightScheme {
    int scheme = 2;
    std::vector<double> p;  // P1 .. Pn
};

// Root weight of one reflection.
struct RootWeight {
    double root = 0.0;     // the number the residual and the derivatives are multiplied with
    bool negative = false; // the weight came out negative and was reset to zero
    bool noDivisor = false;// the formula's divisor was zero: no weight
};

// The root weight of a reflection with Fo, sigma(Fo), Fc and s under the
// scheme. The scheme number must be 1..12 (the caller checks it).
RootWeight rootWeight(const WeightScheme& w, double fo, double sigma, double fc, double s);

// `lsqwgt`: the scheme fetched by lsql4: its number, its parameter count and
// the work-store index of P1.
struct LsqWeighting {
    int scheme = 0;
    int count = 0;
    int first = 0;
};
extern LsqWeighting lsqwgt;

// Fetches list 4 at the work store's next-free index (moving it past the
// list) and sets lsqwgt. 0, or -1 when the list is missing or does not fit.
int lsql4();
// The scheme as lsql4 fetched it.
WeightScheme loadedScheme();
// Root weight of the current reflection work record (crystal/refl6.h) under
// the fetched scheme; a negative weight is written as a warning on the
// listing and reset to zero; an unknown scheme number stops the run.
double wghtrf(double s);

}  // namespace zix::refine
