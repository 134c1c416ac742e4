// The seminvariant matrix of a space group from its rotations and lattice
// (see the header).
#include "crystal/semmatrix.h"

#include <array>
#include <cstdlib>
#include <numeric>
#include <utility>
#include <vector>

using zix::lists::Lattice;
using zix::lists::SpaceGroup;

namespace zix::crystal {

namespace {

using Row = std::array<long long, 3>;

// The centring vectors of a lattice besides the origin, in twenty-fourths.
std::vector<Row> centringVectors(Lattice l) {
    // In twenty-fourths 12 is a half, 8 a third and 16 two thirds, so the centrings stay whole
    // numbers. R is given on hexagonal axes. A primitive lattice yields an empty list.
    switch (l) {
        case Lattice::A: return {{0, 12, 12}};
        case Lattice::B: return {{12, 0, 12}};
        case Lattice::C: return {{12, 12, 0}};
        case Lattice::I: return {{12, 12, 12}};
        case Lattice::F: return {{0, 12, 12}, {12, 0, 12}, {12, 12, 0}};
        case Lattice::R: return {{16, 8, 8}, {8, 16, 16}};
        case Lattice::P: break;
    }
    return {};
}

// A basis of the lattice (twenty-fourths): the rows of the echelon form of
// the unit translations and the centring vectors. basis[a][j] is component
// a of basis vector j.
void latticeBasis(Lattice l, long long basis[3][3]) {
    std::vector<Row> rows = {{24, 0, 0}, {0, 24, 0}, {0, 0, 24}};
    for (const Row& c : centringVectors(l)) rows.push_back(c);
    size_t top = 0;
    for (int col = 0; col < 3; ++col) {
        // Euclid's scheme on one column: the smallest non-zero entry becomes the pivot and the
        // rows below keep remainders smaller than it, so the loop ends. For C the row (12, 12, 0)
        // comes to the top, (24, 0, 0) turns into (0, -24, 0), and that one vanishes in the next
        // column.
        for (;;) {
            size_t pivot = rows.size();
            for (size_t i = top; i < rows.size(); ++i)
                if (rows[i][col] != 0 && (pivot == rows.size() || std::llabs(rows[i][col]) < std::llabs(rows[pivot][col])))
                    pivot = i;
            if (pivot == rows.size()) break;
            std::swap(rows[top], rows[pivot]);
            bool clean = true;
            for (size_t i = top + 1; i < rows.size(); ++i) {
                const long long q = rows[i][col] / rows[top][col];
                for (int c = 0; c < 3; ++c) rows[i][c] -= q * rows[top][c];
                if (rows[i][col] != 0) clean = false;
            }
            if (clean) {
                ++top;
                break;
            }
        }
    }
    // The unit translations give each column a pivot, so the first three rows are independent and
    // the determinant is not zero. They are stored as columns: C gives (12, 12, 0), (0, 24, 0) and
    // (0, 0, 24).
    for (int j = 0; j < 3; ++j)
        for (int a = 0; a < 3; ++a) basis[a][j] = rows[static_cast<size_t>(j)][a];
}

long long det3(const long long m[3][3]) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

void adjugate(const long long m[3][3], long long adj[3][3]) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // Taking the indices cyclically builds in the signs of the cofactors. Rows follow j
            // and columns follow i, which does the transposition. The product with m is det times
            // the identity, so an inverse needs no fractions until the final division.
            const int r1 = (j + 1) % 3, r2 = (j + 2) % 3, c1 = (i + 1) % 3, c2 = (i + 2) % 3;
            adj[i][j] = m[r1][c1] * m[r2][c2] - m[r1][c2] * m[r2][c1];
        }
}

// Brings the rows to diagonal form by unimodular row and column operations
// (P A Q = D); returns the three diagonal entries (their sizes) and Q.
void diagonalForm(std::vector<Row> a, long long d[3], long long q[3][3]) {
    // Q starts as the identity and takes part in the column operations alone. The row operations
    // change which combinations of equations are used, not their solutions, so P is not kept.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) q[i][j] = i == j ? 1 : 0;
    for (int t = 0; t < 3; ++t) {
        d[t] = 0;
        for (;;) {
            size_t pi = 0;
            int pj = -1;
            for (size_t i = static_cast<size_t>(t); i < a.size(); ++i)
                for (int j = t; j < 3; ++j)
                    if (a[i][j] != 0 && (pj < 0 || std::llabs(a[i][j]) < std::llabs(a[pi][pj]))) {
                        pi = i;
                        pj = j;
                    }
            // The rest of the matrix is zero: this diagonal entry stays 0, and so do those after
            // it.
            if (pj < 0) break;
            std::swap(a[static_cast<size_t>(t)], a[pi]);
            for (Row& r : a) std::swap(r[t], r[pj]);
            for (int i = 0; i < 3; ++i) std::swap(q[i][t], q[i][pj]);
            const Row& p = a[static_cast<size_t>(t)];
            bool clean = true;
            for (size_t i = static_cast<size_t>(t) + 1; i < a.size(); ++i) {
                // Each pass leaves remainders smaller than the pivot in its row and column, so the
                // next pivot is smaller and the loop ends. The entries found need not divide one
                // another, so this is not the full Smith form.
                const long long f = a[i][t] / p[t];
                for (int c = 0; c < 3; ++c) a[i][c] -= f * p[c];
                if (a[i][t] != 0) clean = false;
            }
            for (int j = t + 1; j < 3; ++j) {
                // p refers to row t itself, so the column step changes p[j] as well, and the test
                // below sees the remainder. p[t] stays fixed during the pass.
                const long long f = p[j] / p[t];
                for (Row& r : a) r[j] -= f * r[t];
                for (int i = 0; i < 3; ++i) q[i][j] -= f * q[i][t];
                if (p[j] != 0) clean = false;
            }
            if (clean) {
                d[t] = std::llabs(p[t]);
                break;
            }
        }
    }
}

// A row of zeros always passes. The row (96, 0, 0) demands an even h; (0, 0, 1) demands l = 0 as
// long as |l| stays below 192.
bool passes(const int s[3][3], int h, int k, int l) {
    for (int j = 0; j < 3; ++j)
        if ((s[j][0] * h + s[j][1] * k + s[j][2] * l) % 192 != 0) return false;
    return true;
}

}  // namespace

// Looks for the origin shifts t that each rotation moves by a lattice vector, so that (R - 1) t
// lies in the lattice. In lattice coordinates these are integer equations, which diagonalForm
// separates into three independent directions. ok is set at the very end, past both early returns.
SeminvariantMatrix seminvariantMatrixOf(const SpaceGroup& g) {
    SeminvariantMatrix out;
    long long b[3][3], adj[3][3];
    latticeBasis(g.lattice, b);
    adjugate(b, adj);
    const long long det = det3(b);
    // B^-1 (R - 1) B for every rotation, stacked.
    std::vector<Row> stacked;
    for (int op = 0; op < g.nopall; ++op) {
        long long rb[3][3] = {};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                for (int k = 0; k < 3; ++k) rb[i][j] += (g.rot[op][i][k] - (i == k ? 1 : 0)) * b[k][j];
        for (int i = 0; i < 3; ++i) {
            Row r{};
            for (int j = 0; j < 3; ++j) {
                long long s = 0;
                for (int k = 0; k < 3; ++k) s += adj[i][k] * rb[k][j];
                // adj stands for det times the inverse of B, so the division by det must come out
                // even.
                if (s % det != 0) return out;  // the rotation does not keep the lattice
                r[j] = s / det;
            }
            stacked.push_back(r);
        }
    }
    long long d[3], q[3][3];
    diagonalForm(stacked, d, q);
    for (int j = 0; j < 3; ++j) {
        // Generator direction B Q e_j in twenty-fourths.
        long long v[3];
        for (int a = 0; a < 3; ++a) v[a] = b[a][0] * q[0][j] + b[a][1] * q[1][j] + b[a][2] * q[2][j];
        int* row = out.rows[j];
        if (d[j] == 0) {
            // A line of shifts: h.v = 0.
            const long long gcd = std::gcd(std::gcd(v[0], v[1]), v[2]);
            // Reduced to the smallest whole numbers. With the identity as sole rotation on a
            // primitive lattice, the rows become the unit vectors and the condition is h = k = l =
            // 0.
            for (int a = 0; a < 3; ++a) row[a] = static_cast<int>(v[a] / gcd);
            continue;
        }
        // 192 g with g = v / (24 d).
        bool whole = true;
        for (int a = 0; a < 3; ++a) {
            // With inversion on a primitive lattice d is 2 and v is (24, 0, 0), which gives 8 * 24
            // / 2 = 96, so h must be even. A shift that is no whole number of 192nds cannot be
            // written in the table and ends the search.
            if ((8 * v[a]) % d[j] != 0) return out;
            const long long w = 8 * v[a] / d[j];
            // Recognises whole cell translations, where d is 1 and v has multiples of 24. A
            // centring vector such as (12, 12, 0) gives (96, 96, 0) and stays, but reflections
            // allowed by the centring satisfy it anyway.
            if (w % 192 != 0) whole = false;
            row[a] = static_cast<int>(w);
        }
        if (whole)
            for (int a = 0; a < 3; ++a) row[a] = 0;  // a lattice translation: no condition
    }
    out.ok = true;
    return out;
}

// Different matrices can state the same conditions, so the two are compared by their effect on the
// 25 * 25 * 25 index triples from -12 to 12.
bool sameSeminvariants(const int a[3][3], const int b[3][3], Lattice lattice) {
    const std::vector<Row> centring = centringVectors(lattice);
    for (int h = -12; h <= 12; ++h)
        for (int k = -12; k <= 12; ++k)
            for (int l = -12; l <= 12; ++l) {
                bool allowed = true;
                // Leaves out reflections extinguished by the centring, on which the matrices may
                // differ without harm. For C the sum 12h + 12k must be a multiple of 24, so h + k
                // is even.
                for (const Row& c : centring) allowed = allowed && (h * c[0] + k * c[1] + l * c[2]) % 24 == 0;
                if (allowed && passes(a, h, k, l) != passes(b, h, k, l)) return false;
            }
    return true;
}

// True means the table was replaced. False covers two cases, no matrix found or a table that
// already agrees, and g is unchanged in both.
bool fitSeminvariantTable(SpaceGroup& g) {
    const SeminvariantMatrix m = seminvariantMatrixOf(g);
    if (!m.ok) return false;
    int table[3][3];
    // semtab runs component by component: entry 3i + j is component i of condition j, hence the
    // swapped indices here and in the write-back below.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) table[j][i] = g.semtab[3 * i + j];
    if (sameSeminvariants(table, m.rows, g.lattice)) return false;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) g.semtab[3 * i + j] = m.rows[j][i];
    return true;
}

}  // namespace zix::crystal
