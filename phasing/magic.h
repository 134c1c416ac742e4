// Starting phases of the multisolution trials: the magic-integer line
// (sequence, spacing and number of intervals) and the random generator.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace zix::phasing {

// Weight given to every general symbol in magic-integer mode, by the number
// of symbols 1..12 (index 0 is one symbol).
inline constexpr std::array<double, 12> kMagicWeights = {5.5, 4.7, 3.2, 2.6, 2.4, 2.2,
                                                         2.1, 2.0, 1.9, 1.8, 1.7, 1.7};

// Largest number of general symbols of the magic-integer line.
inline constexpr int kMaxSymbols = 15;

// The magic-integer line of n general symbols.
struct MagicLine {
    std::vector<int> mi;     // MI(1..n) as mi[0..n-1], decreasing
    int intervals = 0;       // N, the number of points on the line (even)
    double dx = 0.0;         // spacing of the points in degrees, 360/N
};

// Fills the Fibonacci numbers F(1..max(2, p)), F(1) = F(2) = 1.
std::vector<int> fibseq(int p);

// Gamma(m/2) for m >= 1.
double gamhlf(int m);

// Magic integers, number of intervals and spacing for n general symbols.
MagicLine misequ(int n);

// One step of the multiplicative generator: seedout = seedin * 65539 mod 2^31
// (the 32-bit product with its sign bit cleared), r = seedout / 2^31.
void randu(std::int32_t seedin, std::int32_t& seedout, double& r);

// Random starting phase (1..360) of one reflection from r in [0, 1): the
// nearest whole degree of 360 r, or for a restricted reflection (restriction
// code not 1) the nearer of its two allowed phases a, a + 180 (a + 180 when tied).
int randomPhase(double r, int rcode);

}  // namespace zix::phasing
