// List 7 (normalized reflections) from the data section's scratch file.
//
// A record as the data section writes it (six words): 1 packed code with
// n = 1, 2 sort key (E after the normalization), 3 F, 4 0, 5 32 x known
// phase + phase-restriction code, 6 sigma(F) (0.1 below 0.001; -1.0 for an
// added unobserved reflection). The scratch blocks hold 85 such records
// between mkl7 and mrgl7; an empty slot carries the sort key -9999.9.
#pragma once

namespace zix::crystal {

inline constexpr float kEmptyKey = -9999.9f;

// Builds list 7 from the scratch file (pseudotranslation flag, seed word).
void mkl7(int pseudo, int seed);

// Writes list 7 from nblk scratch blocks of r records (nrec records in all)
// by merging them in order of the sort key (mode 1: largest key first; mode
// 0: block after block). nzro has no effect on the merge.
void mrgl7(int nblk, int r, int nrec, int pseudo, int seed, int nzro, int mode);

}  // namespace zix::crystal
