/*
 * Does metric arithmetic on fractional coordinates and houses the bond-table, work-store and label
 * helpers that work beside it. Lengths, angles and planes all reduce to differences fed through
 * the double sum of gdot, so the caller's choice of metric decides the units. Degenerate geometry
 * is answered with zero or false instead of a division by zero. The work-store routines share one
 * 1-based range test and check everything before touching a word, so a -1 leaves the store
 * unchanged. The label writers pass a 1-based position from call to call.
 */
#include "crystal/geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "lists/dataline.h"
#include "lists/workstore.h"

using zix::lists::kWorkWords;
using zix::lists::lsqstore;
using zix::lists::rdint;
using zix::platform::Word;

namespace zix::crystal {

Vec3 vinter(const Vec3& p, const Vec3& q, double t) {
    return {p[0] + (q[0] - p[0]) * t, p[1] + (q[1] - p[1]) * t, p[2] + (q[2] - p[2]) * t};
}

double gdot(const Mat3& g, const Vec3& x, const Vec3& y) {
    double s = 0.0;
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) s += g[static_cast<size_t>(3 * i + k)] * x[static_cast<size_t>(i)] * y[static_cast<size_t>(k)];
    return s;
}

double qform(const Mat3& g, const Vec3& a, const Vec3& b) { return gdot(g, a, b); }

Vec3 vsub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

double vdot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

double vdist(const Mat3& g, const Vec3& a, const Vec3& b) {
    const Vec3 d = vsub(a, b);
    // Rounding can leave the squared length of a tiny difference just below zero; the floor keeps
    // sqrt from returning NaN.
    return std::sqrt(std::max(0.0, gdot(g, d, d)));
}

double vangl(const Mat3& g, const Vec3& c, const Vec3& a, const Vec3& b) {
    const Vec3 u = vsub(a, c), v = vsub(b, c);
    const double den = std::sqrt(std::max(0.0, gdot(g, u, u)) * std::max(0.0, gdot(g, v, v)));
    if (den <= 0.0) return 0.0;
    // For nearly collinear points rounding can push the cosine slightly past 1 or -1, where acos
    // gives NaN, hence the clamp.
    return std::acos(std::clamp(gdot(g, u, v) / den, -1.0, 1.0));
}

Vec3 vbisec(const Mat3& g, const Vec3& c, const Vec3& a, const Vec3& b) {
    Vec3 u = vsub(a, c), v = vsub(b, c);
    const double lu = std::sqrt(std::max(0.0, gdot(g, u, u))), lv = std::sqrt(std::max(0.0, gdot(g, v, v)));
    Vec3 m = c;
    for (size_t k = 0; k < 3; ++k) {
        // Dividing by the metric length turns a fractional difference into a step of 1 Angstrom:
        // in a cubic cell of 10 Angstrom, u = 0.15 along x has lu = 1.5 and gives 0.1. A point
        // that coincides with c contributes c itself, so the result then lies half a unit towards
        // the other point.
        const double pu = lu > 0.0 ? c[k] + u[k] / lu : c[k];
        const double pv = lv > 0.0 ? c[k] + v[k] / lv : c[k];
        m[k] = 0.5 * (pu + pv);
    }
    return m;
}

Vec3 rowmv3(const Mat3& m, const Vec3& v) {
    Vec3 r{};
    for (size_t k = 0; k < 3; ++k) r[k] = m[3 * k] * v[0] + m[3 * k + 1] * v[1] + m[3 * k + 2] * v[2];
    return r;
}

Mat3 trans3(const Mat3& a) { return {a[0], a[3], a[6], a[1], a[4], a[7], a[2], a[5], a[8]}; }

// Precondition: w is the metric image of v, so v . w is the squared length. Dividing both by its
// root leaves v . w = 1. The negated test also rejects NaN.
bool vunit(Vec3& v, Vec3& w) {
    const double s = vdot(v, w);
    if (!(s > 0.0)) return false;
    const double r = std::sqrt(s);
    for (size_t k = 0; k < 3; ++k) {
        v[k] /= r;
        w[k] /= r;
    }
    return true;
}

double det3(const Mat3& m) {
    return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) + m[2] * (m[3] * m[7] - m[4] * m[6]);
}

Vec3 vcross(const Mat3& m, const Vec3& u, const Vec3& v) {
    // The root of det G is the cell volume, 1000 for a cubic cell of 10 Angstrom.
    const double s = std::sqrt(std::max(0.0, det3(m)));
    return {(u[1] * v[2] - u[2] * v[1]) * s, (u[2] * v[0] - u[0] * v[2]) * s, (u[0] * v[1] - u[1] * v[0]) * s};
}

bool plane3(const Vec3& a, const Vec3& c, const Vec3& b, const Mat3& g, const Mat3& gstar, Plane& p) {
    p = {};
    const Vec3 n = vcross(g, vsub(a, c), vsub(b, c));
    // The normal has reciprocal components, so its length needs G*, not the G that built it.
    const double len2 = gdot(gstar, n, n);
    if (!(len2 > 1e-24)) return false;
    const double len = std::sqrt(len2);
    for (size_t k = 0; k < 3; ++k) p[k] = n[k] / len;
    // Reciprocal times fractional components need no metric. The value is signed: it is negative
    // when the normal points from the plane towards the origin.
    p[3] = p[0] * c[0] + p[1] * c[1] + p[2] * c[2];
    return true;
}

bool planep(const Vec3& a, const Vec3& b, const Vec3& c, const Mat3& g, Plane& p) {
    p = {};
    const Vec3 d = vsub(a, b);
    const Vec3 n = rowmv3(g, d);
    // With n = G d, the product d . n is the squared length of d and of n alike, so G* is not
    // needed here.
    const double len2 = vdot(d, n);
    if (!(len2 > 1e-24)) return false;
    const double len = std::sqrt(len2);
    for (size_t k = 0; k < 3; ++k) p[k] = n[k] / len;
    p[3] = p[0] * c[0] + p[1] * c[1] + p[2] * c[2];
    return true;
}

LatticeTranslations lattr(int latticeCode) {
    LatticeTranslations out;
    const double h = 0.5, t1 = 1.0 / 3.0, t2 = 2.0 / 3.0;
    switch (latticeCode) {
        // Vector 0 stays zero from the initialiser, and so do the entries at or beyond count;
        // loops must stop at count. Code 3 gives the obverse setting of the rhombohedral lattice.
        case 2: out.count = 2; out.t[1] = {h, h, h}; break;
        case 3: out.count = 3; out.t[1] = {t1, t2, t2}; out.t[2] = {t2, t1, t1}; break;
        case 4: out.count = 4; out.t[1] = {0, h, h}; out.t[2] = {h, 0, h}; out.t[3] = {h, h, 0}; break;
        case 5: out.count = 2; out.t[1] = {0, h, h}; break;
        case 6: out.count = 2; out.t[1] = {h, 0, h}; break;
        case 7: out.count = 2; out.t[1] = {h, h, 0}; break;
        default: break;
    }
    return out;
}

std::array<double, 6> anitrf(const Mat3& m, const std::array<double, 6>& u) {
    // The stored coefficients take each cross term once (b12 hk, not
    // 2 b12 hk), so the symmetric tensor holds half of each of them.
    const Mat3 s = {u[0], 0.5 * u[1], 0.5 * u[2], 0.5 * u[1], u[3], 0.5 * u[4], 0.5 * u[2], 0.5 * u[4], u[5]};
    Mat3 ms{}, r{};
    for (size_t i = 0; i < 3; ++i)
        for (size_t k = 0; k < 3; ++k)
            for (size_t j = 0; j < 3; ++j) ms[3 * i + k] += m[3 * i + j] * s[3 * j + k];
    for (size_t i = 0; i < 3; ++i)
        for (size_t k = 0; k < 3; ++k)
            for (size_t j = 0; j < 3; ++j) r[3 * i + k] += ms[3 * i + j] * m[3 * k + j];
    // Doubling the off-diagonal elements returns to the once-taken form: with M the unit matrix,
    // b12 = 1 enters as 0.5 and leaves as 1.
    return {r[0], 2.0 * r[1], 2.0 * r[2], r[4], 2.0 * r[5], r[8]};
}

int bndmrg(std::vector<BondTriple>& destination, std::span<const BondTriple> source, int capacity) {
    auto before = [](const BondTriple& a, const BondTriple& b) {
        return a.first != b.first ? a.first < b.first : a.second < b.second;
    };
    // Working on a copy keeps the destination intact if the capacity test fails.
    std::vector<BondTriple> merged = destination;
    for (const BondTriple& s : source) {
        if (s.code != 1 && s.code != -1) continue;
        // The binary search needs a destination already sorted by first and second atom; the
        // source may come in any order, and of repeated pairs the last code wins. Pairs are
        // directed: (1, 2) and (2, 1) are separate entries.
        auto at = std::lower_bound(merged.begin(), merged.end(), s, before);
        if (at != merged.end() && at->first == s.first && at->second == s.second)
            at->code = s.code;
        else
            merged.insert(at, s);
    }
    if (static_cast<long long>(merged.size()) > capacity) return -1;
    destination = std::move(merged);
    return 0;
}

int conwid(std::span<const int> words, int count) {
    // Only complete triples present in the span are examined, whatever count says; an empty table
    // therefore yields 3.
    const size_t n = std::min(static_cast<size_t>(std::max(count, 0)), words.size() / 3);
    for (size_t k = 0; k < n; ++k) {
        const int code = words[3 * k + 2];
        // In a two-word table the third word is an atom number: 1 2 3 4 5 6 with count 3 shows 3
        // here and is recognised as the old form.
        if (code != 0 && std::abs(code) != 1) return 2;
    }
    return 3;
}

std::vector<BondTriple> widenBondTable(std::span<const int> words, int count) {
    std::vector<BondTriple> out;
    const size_t n = std::min(static_cast<size_t>(std::max(count, 0)), words.size() / 2);
    // Order is kept, not sorted. As bndmrg skips code 0 in its source, these entries survive a
    // merge only as its destination.
    for (size_t k = 0; k < n; ++k) out.push_back({words[2 * k], words[2 * k + 1], 0});
    return out;
}

namespace {
// The sum is formed in long long so that a large index cannot overflow. A zero length passes for
// first up to kWorkWords + 1.
bool insideWorkStore(long long first, long long n) { return first >= 1 && n >= 0 && first + n - 1 <= kWorkWords; }
}  // namespace

int wsget(int index, std::span<Word> array, int n) {
    if (n < 0 || !insideWorkStore(index, n) || array.size() < static_cast<size_t>(n)) return -1;
    for (int k = 0; k < n; ++k) array[static_cast<size_t>(k)] = lsqstore(index + k);
    return 0;
}

int wsput(int index, std::span<const Word> array, int n) {
    if (n < 0 || !insideWorkStore(index, n) || array.size() < static_cast<size_t>(n)) return -1;
    for (int k = 0; k < n; ++k) lsqstore(index + k) = array[static_cast<size_t>(k)];
    return 0;
}

int recsrt(int first, int count, int width, int& key) {
    const int pos = std::abs(key);
    if (width < 1 || pos < 1 || pos > width || count < 0 ||
        !insideWorkStore(first, static_cast<long long>(count) * width))
        return -1;
    const bool descending = key < 0;
    // The sign is lost here (-3 becomes 2), even when there is nothing to sort, so a caller must
    // set key again before another sort. On a -1 return key is unchanged.
    key = pos - 1;
    if (count < 2) return 0;
    // Key word of the 0-based record r: with first 101, width 4 and pos 3, record 2 has its key at
    // 101 + 8 + 2 = 111.
    auto keyOf = [&](int r) { return lsqstore(first + r * width + pos - 1).i(); };
    for (int gap = count / 2; gap >= 1; gap /= 2) {
        bool exchanged = true;
        while (exchanged) {
            exchanged = false;
            for (int r = 0; r + gap < count; ++r) {
                const int a = keyOf(r), b = keyOf(r + gap);
                // The strict comparison leaves equal keys alone, which lets the loop end; records
                // with equal keys may still change their relative order through the wider gaps.
                if (descending ? a < b : a > b) {
                    for (int w = 0; w < width; ++w) std::swap(lsqstore(first + r * width + w), lsqstore(first + (r + gap) * width + w));
                    exchanged = true;
                }
            }
        }
    }
    return 0;
}

int rdintf() { return rdint(); }

void apname(int& pos, const std::string& word, std::string& buffer) {
    if (pos < 1) pos = 1;
    const size_t at = static_cast<size_t>(pos - 1);
    if (buffer.size() < at + 2) buffer.resize(at + 2, ' ');
    const char c0 = word.size() > 0 ? word[0] : ' ', c1 = word.size() > 1 ? word[1] : ' ';
    buffer[at] = c0;
    buffer[at + 1] = c1;
    // Both cells are written, but pos passes only the filled ones, so a following apnum overwrites
    // the blank: "C " at 1 leaves pos 2, and 12 then gives "C(12)" with pos 6.
    if (c0 != ' ') {
        ++pos;
        if (c1 != ' ') ++pos;
    }
}

void apnum(int& pos, int number, std::string& buffer) {
    if (number == 0) return;
    if (pos < 1) pos = 1;
    // Widening before taking the magnitude covers the most negative int. The remainder limits the
    // text to seven characters: 123456 gives "(23456)".
    long long v = std::llabs(static_cast<long long>(number)) % 100000;
    const std::string text = "(" + std::to_string(v) + ")";
    const size_t at = static_cast<size_t>(pos - 1);
    if (buffer.size() < at + text.size()) buffer.resize(at + text.size(), ' ');
    buffer.replace(at, text.size(), text);
    pos += static_cast<int>(text.size());
}

std::string a2to1(std::span<const std::string> words, int n) {
    std::string out;
    const size_t m = std::min(static_cast<size_t>(std::max(n, 0)), words.size());
    for (size_t k = 0; k < m; ++k) {
        std::string w = words[k].substr(0, 2);
        // Padding keeps word k at character 2k: "C" and "Cl" give "C Cl".
        w.resize(2, ' ');
        out += w;
    }
    return out;
}

}  // namespace zix::crystal
