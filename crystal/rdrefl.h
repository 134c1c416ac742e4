// Reflection input of the data section: reading the user's reflection file,
// rejection, systematic absences, reduction to the unique representative of
// each set of equivalents (with its phase shift and phase restriction),
// weighted merging of the equivalents and the unobserved reflections.
//
// The accepted reflections go to the direct-access scratch file on unit 31:
// records of 2048 bytes, each a block of 85 reflection records of six words
// (the last two words of a block are unused):
//   1-3 h, k, l of the unique representative (integers)
//   4   F, always an amplitude; negative for a duplicate folded into another
//       record by the merge
//   5   sigma(F); -1.0 for an added unobserved reflection
//   6   32 x known phase (whole degrees 1..360, 0 without known phases)
//       + phase-restriction code 1..13 (integer)
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/word.h"

namespace zix::crystal {

inline constexpr int kScrUnit = 31;       // unit of the scratch file
inline constexpr int kScrRecBytes = 2048; // bytes per scratch record
inline constexpr int kScrPerBlock = 85;   // reflection records per block
inline constexpr int kScrRecWords = 6;    // words per reflection record
inline constexpr int kMaxSuperIndex = 200000;

using ScrBlock = std::array<platform::Word, 512>;

// Block b (from 1) of the scratch file; 0, or the I/O code.
int readScratchBlock(int b, ScrBlock& blk);
int writeScratchBlock(int b, const ScrBlock& blk);

// `rflin`: counters, maxima and flags of the reflection input, printed at
// the end of the reading and read by the list-7 writer and the unobserved
// check.
struct ReflInput {
    int nin = 0;        // input reflections (the terminating 0 0 0 not counted)
    int nbig = 0;       // rejected with an index above 63
    int ns2 = 0;        // rejected with s squared above the maximum
    int nneg = 0;       // negative F set to 0
    int nabs = 0;       // systematically absent
    int nind = 0;       // independent (distinct representatives)
    int ndup = 0;       // symmetry-equivalent duplicates
    int nacc = 0;       // accepted records written to the scratch file
    int nrec = 0;       // records in the scratch file (accepted + added unobserved)
    int nunobs = 0;     // unobserved reflections found by the unobserved check
    int hmax = -100, kmax = -100, lmax = -100;  // largest |h|, |k|, |l| of the accepted input
    int rhmax = 0, rkmax = 0, rlmax = 0;        // largest |h|, |k|, |l| of the representatives
    double s2max = -99.9;   // largest s squared of the accepted input
    double smax = 0.0;      // largest sin(theta)/lambda met by the reduction
    int nzh = 0, nzk = 0, nzl = 0;  // 1 when some h, k, l as read is not 0
    int projection = 0;     // 1, 2, 3 projection along x, y, z; 0 none
    int gmax = 0;           // largest super-index
    double rsym = 0.0;      // Rsym(F) in percent of the last merge
};
extern ReflInput rflin;

// Reads the reflections for the data section. nper: reflections per line,
// negative for F squared input. transfl/mtx: the index transformation
// h' = mtx[0][0] h + mtx[0][1] k + mtx[0][2] l, ... status -1 on failure.
// The reading unit is taken from the data section's settings.
void rdrefl(const std::string& fname, const std::string& fmt, int& naccept, int& status, int nper,
            int transfl, const int mtx[3][3]);

// Lattice-absence table: per lattice index - 1 (A, B, C, I, F, R) up to
// three conditions of coefficients of h k l and a modulus.
struct LattCond {
    int n;
    int c[3][4];
};
extern const std::array<LattCond, 6> kLattAbs;

// 1 when h k l is systematically absent (0 0 0 included), else 0. ops: the
// numbers (from 1) of the operators with a translation.
int sysabs(int h, int k, int l, int latt1, int nops, const int ops[]);

// Whether a set of standard deviations carries no information: their mean
// deviation from their mean is below 1 % of that mean (or the mean is not
// positive), or the positive ones are all 1.0 (their sum, rounded, equals
// their count). n divides the sums.
bool sigmasAlike(const std::vector<float>& sigmas, double sum, double sumPositive, int nPositive, int n);

// The edit descriptor of a count: "I5", or as wide as the count needs.
std::string countField(int n);

// Reduction to the unique representative (see rdrefl.cpp).
void eqvhkl(int mode, int& h, int& k, int& l, int& shift, int& code, int& sign, int& unchanged, double& s2);

// Merges the duplicates of the scratch file; Rsym(F) in percent.
void rsymf(double& rsym);

// Index ranges of the unobserved check for the crystal family: lo/hi per index.
void unrng(int lo[3], int hi[3]);

// Counts, and with generation on appends, the reflections missing from the
// input. lookup: per super-index the first record number, 0 none.
void unobs(std::vector<int>& lookup, int m1, int m2, int nops, const int ops[]);

}  // namespace zix::crystal
