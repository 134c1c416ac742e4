// The space-group data base Korvane.spg and the asymmetric-unit list 14.
//
// Korvane.spg is a formatted file, one record per symbol read with
//   (A10,2I5,6F5.1,1X,6F2.0,1X,20(3F3.0,2F5.1))
// symbol, link, International Tables number, the six limits x min, x max,
// y min, y max, z min, z max as denominators (0 the limit 0, n the limit
// 1/n), six condition counts and the conditions (x, y, z coefficients, the
// denominator of the constant term, the divisor). The record found for a
// symbol gives the Fourier asymmetric unit; the record its link points to
// (k >= 1: k records after it; k <= 0: |k| + 1 records before it) the
// Patterson one. A "$$$$" record ends the data base.
#pragma once

#include <span>
#include <string>

namespace zix::crystal {

inline constexpr int kSpgUnit = 42;
inline constexpr int kSpgWords = 120;

// Looks the 16 symbol characters up. words (120) receive the unpacked first
// record followed by the second; count their number. Returns the space-group
// number, 0 when not found. An open failure is reported (kind 1) and sets
// status to -2. With prlevel above 0 the records and a miss are printed.
int spgfnd(const char symbol[16], std::span<double> words, int& count, int unit, int& status, int prlevel = 0);

// Unpacks the 60 numbers of one record into out (from its start) and adds
// five times the number of conditions to count.
void spgunp(const std::string& field, int length, std::span<double> out, std::span<const double> numbers,
            int& count, int prlevel = 0);

// List 14 for the space group of list 2 and the cell of list 1; status 0.
void mkl14(int& status);
// Where getl14 put list 14 in the work store: its first word, the first
// word of each limit table, the row and condition lengths, its length.
struct L14Ptrs {
    int first = 0, fourier = 0, patterson = 0, rowlen = 6, condlen = 5, length = 0;
};
// Loads list 14 into the work store at its next-free index and moves the
// index past it; returns the index of its first word (0 when absent).
int getl14(L14Ptrs& p);
// Builds list 14 when absent, loads it and prints it.
void prtl14();

// Builds and loads the refinement's reflection ranges (list 18) and prints
// them; printList18 prints a stored list 18.
void rngprt();
void printList18();

}  // namespace zix::crystal
