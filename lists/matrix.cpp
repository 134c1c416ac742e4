/*
 * Multiplies small column-stored matrices and inverts square ones up to order 3. The four product
 * forms share one strided loop and differ just in the strides they pass, so a transposed factor is
 * read where it lies, without a copy. The inversion works in place: the inverse grows in the cells
 * of A while A is eliminated, and B follows the same row operations.
 */
#include "lists/matrix.h"

#include <cmath>
#include <stdexcept>
#include <utility>

namespace zix::lists {

void matprd(const float a[], const float b[], float c[], int n, int l, int m,
            int sar, int sak, int sbk, int sbc) {
    // C is filled by a running index, which matches column storage because j, the column, is the
    // outer loop.
    long ic = 0;
    for (int j = 0; j < m; ++j) {
        for (int i = 0; i < n; ++i) {
            double sum = 0.0;
            for (int k = 0; k < l; ++k) {
                sum += static_cast<double>(a[static_cast<long>(i) * sar + static_cast<long>(k) * sak]) *
                       static_cast<double>(b[static_cast<long>(j) * sbc + static_cast<long>(k) * sbk]);
            }
            c[ic++] = static_cast<float>(sum);
        }
    }
}

void matmul(const float a[], const float b[], float c[], int n, int l, int m) {
    matprd(a, b, c, n, l, m, 1, n, 1, l);
}

// B is stored m x l, so a step in k moves m words and a step in j moves one.
void matmbt(const float a[], const float b[], float c[], int n, int l, int m) {
    matprd(a, b, c, n, l, m, 1, n, m, 1);
}

// A is stored l x n; with l = 2, row i of the transpose starts at word 2i and its elements are
// adjacent.
void matmta(const float a[], const float b[], float c[], int n, int l, int m) {
    matprd(a, b, c, n, l, m, l, 1, 1, l);
}

void matmtt(const float a[], const float b[], float c[], int n, int l, int m) {
    matprd(a, b, c, n, l, m, l, 1, m, 1);
}

void matinv(float a[], int n, float b[], int m, float& determinant) {
    if (n < 0 || n > 3 || m < 0) throw std::invalid_argument("matinv: order outside 0..3");
    constexpr int ld = 3;  // leading dimension of A and B
    auto A = [&](int i, int j) -> float& { return a[i + j * ld]; };
    auto B = [&](int i, int j) -> float& { return b[i + j * ld]; };

    double det = 1.0;
    determinant = 1.0f;
    int use[3] = {0, 0, 0};
    int prow[3] = {0, 0, 0};
    int pcol[3] = {0, 0, 0};

    for (int step = 0; step < n; ++step) {
        // Full pivot search; the first largest element in row-then-column
        // order wins.
        double big = 0.0;
        // Stays -1 when the remaining candidates are all zero or NaN, since neither compares
        // greater than 0; that is the singular case below.
        int r = -1;
        int c = -1;
        for (int j = 0; j < n; ++j) {
            if (use[j] == 1) continue;
            for (int k = 0; k < n; ++k) {
                if (use[k] == 0) {
                    const double v = std::fabs(static_cast<double>(A(j, k)));
                    if (v > big) {
                        big = v;
                        r = j;
                        c = k;
                    }
                } else if (use[k] > 1) {
                    determinant = static_cast<float>(det);
                    return;
                }
            }
        }
        if (r < 0) {
            // No non-zero candidate left: the matrix is singular.
            determinant = 0.0f;
            return;
        }
        ++use[c];
        // Brings the pivot onto the diagonal; B must follow, or its rows would no longer belong to
        // those of A.
        if (r != c) {
            det = -det;
            for (int k = 0; k < n; ++k) std::swap(A(r, k), A(c, k));
            for (int k = 0; k < m; ++k) std::swap(B(r, k), B(c, k));
        }
        prow[step] = r;
        pcol[step] = c;
        const double pivot = A(c, c);
        // Setting 1 before the division leaves 1/pivot here, the inverse's own element. For the 1
        // x 1 matrix 2 the cell goes 2, 1, 0.5 and the determinant is 2.
        A(c, c) = 1.0f;
        det = static_cast<float>(det * pivot);
        for (int k = 0; k < n; ++k) A(c, k) = static_cast<float>(A(c, k) / pivot);
        for (int k = 0; k < m; ++k) B(c, k) = static_cast<float>(B(c, k) / pivot);
        for (int i = 0; i < n; ++i) {
            if (i == c) continue;
            const double t = A(i, c);
            // Cleared first so that the loop leaves -t/pivot here, again an element of the
            // inverse; t keeps the old value.
            A(i, c) = 0.0f;
            for (int k = 0; k < n; ++k) A(i, k) = static_cast<float>(A(i, k) - t * A(c, k));
            for (int k = 0; k < m; ++k) B(i, k) = static_cast<float>(B(i, k) - t * B(c, k));
        }
    }
    // A row exchange in A is a column exchange in its inverse, so they are undone on columns, last
    // one first. B needs no such step.
    for (int step = n - 1; step >= 0; --step) {
        const int r = prow[step];
        const int c = pcol[step];
        if (r == c) continue;
        for (int i = 0; i < n; ++i) std::swap(A(i, r), A(i, c));
    }
    determinant = static_cast<float>(det);
}

}  // namespace zix::lists
