// The value(e.s.d.) format and its helpers.
#include "refine/geometry_format.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "crystal/geometry.h"

namespace zix::refine {
namespace {

void put(int p, char c, std::string& buf) {
    if (p < 1) return;
    if (buf.size() < static_cast<size_t>(p)) buf.resize(static_cast<size_t>(p), ' ');
    buf[static_cast<size_t>(p - 1)] = c;
}

long long pow10(int n) {
    long long r = 1;
    for (int i = 0; i < n; ++i) r *= 10;
    return r;
}

// Decimals beyond which an e.s.d. is not followed (10^15 still fits the
// digits of a long long with the value in front).
constexpr int kMaxDecimals = 15;

long long nintAway(double x) { return static_cast<long long>(x < 0 ? -std::floor(-x + 0.5) : std::floor(x + 0.5)); }

}  // namespace

void digput(int& p, long long v, std::string& buf) {
    long long a = std::llabs(v);
    do {
        put(p--, static_cast<char>('0' + a % 10), buf);
        a /= 10;
    } while (a > 0);
    if (v < 0) put(p--, '-', buf);
}

void zerput(int first, int last, std::string& buf) {
    for (int p = first; p <= last; ++p) put(p, '0', buf);
}

void fracdg(double x, int n, long long& ipart, long long& fpart) {
    const double a = std::fabs(x);
    ipart = static_cast<long long>(std::trunc(a));
    double f = a - static_cast<double>(ipart);
    if (x < 0) f = -f;
    fpart = std::llabs(nintAway(static_cast<double>(pow10(n)) * f));
    if (fpart >= pow10(n)) {
        fpart = 0;
        ipart += 1;
    }
}

long long scalnt(double x, int n) { return std::llabs(nintAway(static_cast<double>(pow10(n)) * x)); }

void labput(const std::string& label, int n, int col, std::string& buf) {
    std::string l = label.substr(0, std::min<size_t>(static_cast<size_t>(std::max(n, 0)), label.size()));
    l.resize(static_cast<size_t>(std::max(n, 0)), ' ');
    if (!l.empty()) l[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(l[0])));
    for (size_t i = 0; i < l.size(); ++i) put(col + static_cast<int>(i), l[i], buf);
}

int lineLength(const std::string& buf) {
    const size_t p = buf.find_last_not_of(' ');
    return p == std::string::npos ? 1 : static_cast<int>(p) + 1;
}

namespace {

// The decimals that give an e.s.d. s its digits: k significant digits, and
// two when its leading digit is 1; negative when the last digit kept lies
// left of the units. The leading digit is read from s rounded to seven
// significant digits, so that 0.00999999999 counts as 0.01.
int esdDecimals(double s, int k) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6e", std::fabs(s));
    const int lead = text[0] - '0';
    const int exponent = std::atoi(std::strchr(text, 'e') + 1);
    const int digits = std::max(k, lead == 1 ? 2 : 1);
    return digits - 1 - exponent;
}

// valesd without the move away from what the buffer holds.
void writeValueEsd(double v, double s, int n, int m, int c, std::string& buf, int k, int f) {
    // The decimals of the value: the caller's n, fixed, or as many as the
    // e.s.d. needs; the "." stays in column c - n.
    int d = n;
    if (s != 0.0 && f != 1) d = std::min(esdDecimals(s, std::max(k, 1)), kMaxDecimals);
    if (m > 0) d = std::max(d, 0);
    const int e = c + (d - n);
    int p = e;
    long long esd = 0;
    int at = e + 1;
    if (m > 0) {
        digput(p, scalnt(v, d), buf);
        esd = scalnt(s, d);
    } else if (d > 0 || s == 0.0) {
        long long ip = 0, fp = 0;
        fracdg(v, d, ip, fp);
        digput(p, fp, buf);
        zerput(e - d + 1, p, buf);
        put(e - d, '.', buf);
        p = e - d - 1;
        digput(p, ip, buf);
        fracdg(s, d, ip, fp);
        esd = fp + pow10(d) * ip;
    } else {
        // An e.s.d. of a unit or more: value and e.s.d. rounded to the
        // place of the e.s.d.'s last digit, written as integers; the
        // e.s.d. stands where the "." would be.
        const double unit = static_cast<double>(pow10(-d));
        p = c - n - 1;
        digput(p, std::llabs(nintAway(v / unit)) * pow10(-d), buf);
        esd = std::llabs(nintAway(s / unit)) * pow10(-d);
        at = c - n;
    }
    if (v < 0.0) put(p, '-', buf);
    if (s == 0.0) return;
    crystal::apnum(at, static_cast<int>(esd % 100000), buf);
}

}  // namespace

void valesd(double v, double s, int n, int m, int c, std::string& buf, int k, int f) {
    if (!std::isfinite(s)) s = 0.0;
    // Written apart first, then moved right as far as it takes to leave a
    // blank after what the buffer already holds.
    std::string text(buf.size(), ' ');
    writeValueEsd(v, s, n, m, c, text, k, f);
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return;
    const size_t last = text.find_last_not_of(' ');
    const size_t held = buf.find_last_not_of(' ');
    const size_t shift = held != std::string::npos && held + 2 > first ? held + 2 - first : 0;
    for (size_t q = first; q <= last; ++q) put(static_cast<int>(q + shift) + 1, text[q], buf);
}

}  // namespace zix::refine
