// Entries of the computing sections that the dispatcher calls. Each takes
// the status word: zero or positive on success, negative on failure (which
// ends the job). A section reads its own directive lines from jobq.
#pragma once

namespace zix {

void datsec(int& status);     // crystal data: cell, symmetry, content, reflections
void lnksec(int& status);     // lists taken over from the graphical companion program
void normal(int& status);     // normalization
void invar(int& status);      // triplet and quartet invariants
void seminv(int& status);     // one- and two-phase seminvariants
void phase(int& status);      // multisolution tangent phasing
void fourier(int& status);    // Fourier maps and recycling
void patterson(int& status);  // Patterson map
void lsq(int& status);        // least squares
void update(int& status);     // model update
void hydrogen(int& status);   // hydrogen placement
void geometry(int& status);   // molecular geometry
void agreement(int& status);  // agreement analysis
void weight(int& status);     // weighting analysis
void menu(int& status);       // final residual, model session, exchange files

// Reports that a command has no section in this build and fails it.
void notbuilt(const char* command, int& status);

}  // namespace zix
