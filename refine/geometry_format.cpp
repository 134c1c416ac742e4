// The value(e.s.d.) format and its helpers.
#include "refine/geometry_format.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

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

void valesd(double v, double s, int n, int m, int c, std::string& buf, int k, int f) {
    int d = n, e = c;
    // The decimals adapt by one a pass; the guard stops a pass count that
    // the digits of a long long could not hold.
    for (int pass = 0; pass < 40; ++pass) {
        int p = e;
        if (m > 0) {
            digput(p, scalnt(v, d), buf);
        } else {
            long long ip = 0, fp = 0;
            fracdg(v, d, ip, fp);
            digput(p, fp, buf);
            zerput(e - d + 1, p, buf);
            put(e - d, '.', buf);
            p = e - d - 1;
            digput(p, ip, buf);
        }
        if (v < 0.0) put(p, '-', buf);
        if (s == 0.0) return;
        long long is = 0, fs = 0;
        fracdg(s, d, is, fs);
        long long esd = 0;
        int at = e + 1;
        if (is > 0) {
            if (f == 1) {
                esd = fs + pow10(d) * is;
            } else {
                esd = is;
                at = e - d;
            }
        } else if (f == 1) {
            esd = fs;
        } else if (fs < pow10(k - 1) && d < 15) {
            ++d;
            ++e;
            continue;
        } else if (fs >= pow10(k) && d > 0) {
            --d;
            --e;
            continue;
        } else {
            esd = fs;
        }
        for (int q = at; q < at + n + 3; ++q) put(q, ' ', buf);
        crystal::apnum(at, static_cast<int>(esd % 100000), buf);
        return;
    }
}

}  // namespace zix::refine
