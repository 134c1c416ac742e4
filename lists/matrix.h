// Small dense-matrix routines on single-precision reals.
//
// Every matrix is stored column by column: element (i, j) of an r-row matrix
// (1-based) is at index (i - 1) + (j - 1) * r.  Sums are accumulated in
// double from 0 and rounded to single once, when the element is stored.
// The result C must not overlap A or B.
#pragma once

namespace zix::lists {

// General strided product C (n x m, contiguous by columns) with
//   C(i, j) = sum_k A[(i-1) sar + (k-1) sak] * B[(j-1) sbc + (k-1) sbk].
// With l = 0 every element of C is 0.
void matprd(const float a[], const float b[], float c[], int n, int l, int m,
            int sar, int sak, int sbk, int sbc);

// C (n x m) := A (n x l) * B (l x m).
void matmul(const float a[], const float b[], float c[], int n, int l, int m);
// C (n x m) := A (n x l) * transpose(B), B stored m x l.
void matmbt(const float a[], const float b[], float c[], int n, int l, int m);
// C (n x m) := transpose(A) * B (l x m), A stored l x n.
void matmta(const float a[], const float b[], float c[], int n, int l, int m);
// C (n x m) := transpose(A) * transpose(B), A stored l x n, B stored m x l.
void matmtt(const float a[], const float b[], float c[], int n, int l, int m);

// In-place Gauss-Jordan inversion with full pivoting of A (n x n, n at most
// 3, columns 3 elements apart).  The same row operations are applied to B
// (n x m, columns also 3 elements apart; m may be 0 and b then unused), so
// that B returns as inverse(A) times the B given.  The determinant is the
// product of the pivots with one sign change per row exchange.
// A singular matrix (no non-zero pivot left) returns determinant 0 with A
// and B in an unspecified state.  n = 0 gives determinant 1.
// Throws std::invalid_argument for n outside 0..3 or m negative.
void matinv(float a[], int n, float b[], int m, float& determinant);

}  // namespace zix::lists
