/*
 * Computes the magic-integer line and single random phases. misequ takes its integers from fibseq
 * and its point count from gamhlf, while randomPhase turns the fraction that randu yields into
 * whole degrees. No state is kept here, so a caller continues the random sequence by passing each
 * seedout back as the next seedin.
 */
#include "phasing/magic.h"

#include <cmath>
#include <cstdlib>

namespace zix::phasing {

std::vector<int> fibseq(int p) {
    int n = p < 2 ? 2 : p;
    std::vector<int> f(static_cast<size_t>(n), 1);
    for (int i = 2; i < n; ++i) f[static_cast<size_t>(i)] = f[static_cast<size_t>(i - 1)] + f[static_cast<size_t>(i - 2)];
    return f;
}

double gamhlf(int m) {
    double g = (m % 2 == 0) ? 1.0 : std::sqrt(M_PI);
    if (m > 2)
        for (int k = (m % 2 == 0) ? 4 : 3; k <= m; k += 2) g *= 0.5 * (k - 2);
    return g;
}

MagicLine misequ(int n) {
    MagicLine line;
    if (n < 2) {
        line.mi = {1};
        line.intervals = 4;
        line.dx = 90.0;
        return line;
    }
    std::vector<int> f = fibseq(n - 1);
    // For n = 3 the terms 1, 1 give b = 3, so the integers start at 2b - 1 = 5 and run 5, 4, 3.
    int b = 1;
    for (int j = 0; j < n - 1; ++j) b += f[static_cast<size_t>(j)];
    line.mi.resize(static_cast<size_t>(n));
    line.mi[0] = 2 * b - 1;
    for (int j = 1; j < n; ++j) line.mi[static_cast<size_t>(j)] = line.mi[static_cast<size_t>(j - 1)] - f[static_cast<size_t>(j - 1)];
    double s = 0.0;
    for (int v : line.mi) s += static_cast<double>(v) * v;
    const double twoOverRootPi = 2.0 / std::sqrt(M_PI);
    double e = std::exp((std::log(gamhlf(n + 1)) - 0.5 * n * std::log(s)) / (n - 1));
    double r = 1.0 / (twoOverRootPi * e);
    int intervals = static_cast<int>(r) + 1;
    if (intervals % 2 != 0) ++intervals;
    line.intervals = intervals;
    line.dx = 360.0 / intervals;
    return line;
}

void randu(std::int32_t seedin, std::int32_t& seedout, double& r) {
    // Unsigned arithmetic wraps modulo 2^32, where the signed product could overflow.
    std::uint32_t product = static_cast<std::uint32_t>(seedin) * 65539u;
    seedout = static_cast<std::int32_t>(product & 0x7fffffffu);
    r = seedout * (1.0 / 2147483648.0);
}

int randomPhase(double r, int rcode) {
    int p = static_cast<int>(std::lround(360.0 * r));
    if (std::abs(rcode) != 1 && rcode != 0) {
        // Code 3 gives a = 30; with r = 0.5, p = 180 lies 30 from 210 and 150 from 30, so 210
        // wins.
        int a = ((std::abs(rcode) - 1) % 12) * 15;
        auto dist = [](int x, int y) {
            int d = std::abs(x - y) % 360;
            return d > 180 ? 360 - d : d;
        };
        p = dist(a + 180, p) <= dist(a, p) ? a + 180 : a;
    }
    p %= 360;
    return p == 0 ? 360 : p;
}

}  // namespace zix::phasing
