/*
 * Numerical helpers that work independently of each other and keep no state: unpacking integers
 * that carry three numbers, a compact table of symmetry operations, the Bessel function ratio
 * I1/I0 with its inverse, and two in-place sorts. The Bessel approximations calculate in double
 * with single-precision constants and round the fitted result to single, so changing either step
 * alters the last digits. The float and double forms of sympak and sortri share one template each.
 */
#include "control/numeric.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

using zix::platform::Word;

namespace zix::control {

namespace {

// A single-precision constant of the approximations, widened to double.
constexpr double sp(float v) { return static_cast<double>(v); }

// Rounds to the value a 4-byte real word would hold.
double toSingle(double v) { return static_cast<double>(static_cast<float>(v)); }

// Each row becomes two signed column numbers, 0 meaning no term: (1, -1, 0) is stored as 1, -2 and
// (0, 0, 1) as 3, 0. tp is cleared before trn is read, so the two must be different arrays.
template <typename Real>
void sympakImpl(const int rot[][3][3], const Real trn[][3], int n, int p[][6], Real tp[][3]) {
    n = std::clamp(n, 0, 48);
    for (int o = 0; o < n; ++o) {
        for (int s = 0; s < 6; ++s) p[o][s] = 0;
        for (int x = 0; x < 3; ++x) tp[o][x] = Real(0);
    }
    for (int o = 0; o < n; ++o) {
        for (int row = 0; row < 3; ++row) {
            bool first = true;
            for (int col = 0; col < 3; ++col) {
                const int e = rot[o][row][col];
                if (e == 0) continue;
                // Crystallographic rotations in these settings have at most
                // two non-zero elements per row; a third overwrites slot 2.
                p[o][2 * row + (first ? 0 : 1)] = (col + 1) * e;
                first = false;
            }
        }
        for (int x = 0; x < 3; ++x) tp[o][x] = trn[o][x];
    }
}

template <typename Real>
void sortriImpl(Real a[], int b[], int n) {
    // With fewer than two elements there is nothing to order (and the gap
    // sequence below would never reach 1).
    if (n <= 1) return;
    // For n = 100, e is 128, g begins at 95 and the gaps are 47, 23, 11, 5, 2, 1. From n = 2 on,
    // halving arrives at 1, and that last pass is a plain insertion sort that completes the order.
    int e = 4;
    while (e < n) e *= 2;
    int g = std::min(3 * e / 4 - 1, n);
    do {
        g /= 2;
        for (int i = 0; i + g < n; ++i) {
            if (!(a[i] > a[i + g])) continue;
            const Real t = a[i + g];
            const int tb = b[i + g];
            int j = i;
            while (j >= 0 && a[j] > t) {
                a[j + g] = a[j];
                b[j + g] = b[j];
                j -= g;
            }
            a[j + g] = t;
            b[j + g] = tb;
        }
    } while (g != 1);
}

}  // namespace

// w is 32 * (4096 * (a + 2048) + b + 2048) + c + 1 and must not be negative: 268632004 gives q =
// 8394750, hence a = 1, b = -2, c = 3.
void unpk3(int w, int& a, int& b, int& c) {
    const int q = w / 32;
    a = q / 4096 - 2048;
    b = q - 4096 * (q / 4096) - 2048;
    c = w - 32 * q - 1;
}

// b and c are stored raised by 256 in nine bits each, a without an offset: 916741 gives a = 3, r =
// 130309, b = 254 - 256 = -2 and c = 261 - 256 = 5.
void unphkl(int w, int& a, int& b, int& c) {
    a = w / 262144;
    const int r = w - 262144 * a;
    b = r / 512 - 256;
    c = r % 512 - 256;
}

void sympak(const int rot[][3][3], const float trn[][3], int n, int p[][6], float tp[][3]) {
    sympakImpl(rot, trn, n, p, tp);
}

void sympak(const int rot[][3][3], const double trn[][3], int n, int p[][6], double tp[][3]) {
    sympakImpl(rot, trn, n, p, tp);
}

// One rational formula serves the whole range, worked on |x| with the sign put back: x = 2 gives
// 4.9614 / 7.1215, about 0.697.
void besrt1(double x, double& r) {
    const double t = std::fabs(x);
    const double q = t * (t + sp(0.4807f)) / (t * t + sp(0.8636f) * t + sp(1.3943f));
    const double v = toSingle(std::min(1.0, q));
    r = x < 0.0 ? -v : v;
}

double besrat(double x) {
    // std::signbit is not used: -0.0 counts as not negative.
    const double s = x < 0.0 ? -1.0 : 1.0;
    const double t = std::fabs(x);
    if (t < sp(1.0E-6f)) return 0.0;
    double p;
    if (t <= sp(2.9f)) {
        p = ((sp(0.008f) * t - sp(0.12287f)) * t + sp(0.5668f)) * t - sp(0.00718f);
    } else if (t <= sp(7.5f)) {
        p = ((sp(0.00135f) * t - sp(0.02697f)) * t + sp(0.19096f)) * t + sp(0.444f);
    } else if (t <= sp(20.0f)) {
        p = ((sp(0.00002f) * t - sp(0.00114f)) * t + sp(0.02189f)) * t + sp(0.82227f);
    } else if (t <= sp(39.0f)) {
        p = (sp(-0.00002f) * t + sp(0.00187f)) * t + sp(0.9459f);
    } else if (t <= sp(45.0f)) {
        p = sp(0.0000666f) * t + sp(0.9858026f);
    } else if (t <= sp(55.0f)) {
        p = sp(0.00021f) * t + sp(0.97935f);
    } else if (t <= sp(65.0f)) {
        p = sp(0.00014f) * t + sp(0.9832f);
    } else if (t <= sp(80.0f)) {
        p = sp(0.0000933f) * t + sp(0.9862355f);
    } else if (t <= sp(99.0f)) {
        p = sp(0.0000631f) * t + sp(0.988652f);
    } else {
        return s;
    }
    // The first polynomial is negative for t below about 0.0127 because of its constant term; the
    // absolute value leaves the sign to s alone.
    return toSingle(s * std::fabs(p));
}

// Inverts the ratio by pieces that narrow toward 1, where the curve is steep; y = 0.5 gives about
// 1.156.
double besinv(double y) {
    if (std::fabs(y) < sp(1.0E-6f)) return 0.0;
    double r;
    if (y <= sp(0.6989f)) {
        r = ((sp(3.09414f) * y - sp(1.12674f)) * y + sp(2.1065f)) * y - sp(0.00252f);
    } else if (y <= sp(0.8666f)) {
        r = ((sp(226.358856f) * y - sp(478.710571f)) * y + sp(344.256439f)) * y - sp(82.0625305f);
    } else if (y <= sp(0.9259f)) {
        r = (sp(658.80603f) * y - sp(1127.75745f)) * y + sp(486.697357f);
    } else if (y <= sp(0.9553f)) {
        r = (sp(3681.64111f) * y - sp(6767.58252f)) * y + sp(3117.15845f);
    } else if (y <= sp(0.9635f)) {
        r = (sp(84935.625f) * y - sp(162332.531f)) * y + sp(77576.4062f);
    } else if (y <= sp(0.9884f)) {
        r = (sp(53033.832f) * y - sp(102737.234f)) * y + sp(49773.4688f);
    } else if (y <= sp(0.9888f)) {
        r = sp(15000.0f) * y - sp(14787.0f);
    } else if (y <= sp(0.9909f)) {
        r = sp(4761.90479f) * y - sp(4663.57129f);
    } else if (y <= sp(0.9923f)) {
        r = sp(7142.85693f) * y - sp(7022.85693f);
    } else if (y <= sp(0.9937f)) {
        r = sp(10714.2852f) * y - sp(10566.7852f);
    } else if (y <= sp(0.9949f)) {
        // This piece reaches 99 at y = 0.9949; larger y give a flat 100.
        r = sp(15833.333f) * y - sp(15653.583f);
    } else {
        return 100.0;
    }
    return toSingle(r);
}

// key counts words from 1 and its sign sets the order: -2 sorts on the second word, largest first.
// A key outside the record throws even when there is nothing to sort.
void shsort(Word* base, int count, int length, int key) {
    if (key == 0 || length < 1 || std::abs(key) > length)
        throw std::invalid_argument("shsort: key word outside the record");
    const double sign = key > 0 ? 1.0 : -1.0;
    const int kw = std::abs(key) - 1;
    if (count <= 1) return;
    for (int d = 2;; d *= 2) {
        // 10 records use the gaps 5, 2, 1. Each gap is repeated until a pass exchanges nothing;
        // equal keys must not be exchanged, or the passes would never end.
        const int gap = std::max(count / d, 1);
        bool exchanged;
        do {
            exchanged = false;
            for (int i = 0; i + gap < count; ++i) {
                Word* ri = base + static_cast<long>(i) * length;
                Word* rg = base + static_cast<long>(i + gap) * length;
                const double diff = static_cast<double>(ri[kw].r()) - static_cast<double>(rg[kw].r());
                if (diff * sign > 0.0) {
                    std::swap_ranges(ri, ri + length, rg);
                    exchanged = true;
                }
            }
        } while (exchanged);
        if (gap == 1) break;
    }
}

void sortri(float a[], int b[], int n) { sortriImpl(a, b, n); }
void sortri(double a[], int b[], int n) { sortriImpl(a, b, n); }

}  // namespace zix::control
