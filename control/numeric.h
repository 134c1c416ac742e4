// Small numeric routines shared by many sections: unpacking of the packed
// relationship word and of the packed class-vector word, packing of the
// symmetry operators, the Bessel-function ratio I1(x)/I0(x) and its inverse,
// and the two in-place sorts whose handling of equal keys fixes the order of
// stored record tables.
//
// None of the routines keeps state between calls.
//
// Precision: the Bessel-ratio approximations use single-precision
// coefficients and segment bounds; they evaluate in double and round the
// result to single precision, as it is kept in a 4-byte word.  The value is
// handed back as a double so that the caller's arithmetic stays in double.
#pragma once

#include "platform/word.h"

namespace zix::control {

// Packed relationship word w = (A + 2048) * 131072 + (B + 2048) * 32 + (C + 1).
// A is not masked: a word carrying the group flag 2^30 yields A + 8192.
// Divisions truncate toward zero.
void unpk3(int w, int& a, int& b, int& c);

// Packed class-vector word w = a * 262144 + (b + 256) * 512 + (c + 256),
// a not negative.  Divisions truncate toward zero.
void unphkl(int w, int& a, int& b, int& c);

// Packs the rotations of operators 1..n into p and copies their translations
// into tp.  rot[o][row][col] is operator o (0-based here) with rows and
// columns 0..2; trn[o][x] its translation (fractions of the cell edges).
// For each operator and row, p[o][2*row] is the first non-zero element of
// the row as (column number 1..3) * element, p[o][2*row + 1] the last later
// non-zero element (0 when the row has a single one).  n is clamped to 0..48.
void sympak(const int rot[][3][3], const float trn[][3], int n, int p[][6], float tp[][3]);
// The same in double precision.
void sympak(const int rot[][3][3], const double trn[][3], int n, int p[][6], double tp[][3]);

// Rational approximation of I1(|x|)/I0(|x|), sign of x, at most 1 in size.
void besrt1(double x, double& r);

// Piecewise-polynomial approximation of I1(|x|)/I0(|x|) with the sign of x
// (also +0 for x = -0.0); 0 below 1.0E-6 and 1 above 99.
double besrat(double x);

// The argument t at which besrat reaches y; 0 for |y| below 1.0E-6 and 100
// above 0.9949.  A negative y falls into the first polynomial segment.
double besinv(double y);

// Sorts count records of length words, stored one after another from
// base[0], by the real in word |key| of each record (1 = first word):
// ascending for a positive key, descending for a negative one.  Records are
// exchanged word by word as raw cells, so integer and text words of the
// records are carried unchanged.  Diminishing gaps count/2, count/4, ..., 1,
// each gap repeated until a pass makes no exchange; equal keys are never
// exchanged but their order is not otherwise kept.
// Throws std::invalid_argument for key 0, |key| > length or length < 1.
void shsort(platform::Word* base, int count, int length, int key);

// Sorts a[0..n-1] ascending and moves b[0..n-1] with it (diminishing-gap
// straight insertion).  Only a strictly greater element moves, so equal keys
// keep their order along each gap chain.  n <= 1 returns at once.
void sortri(float a[], int b[], int n);
// The same for double keys.
void sortri(double a[], int b[], int n);

}  // namespace zix::control
