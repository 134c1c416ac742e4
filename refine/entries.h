// Entries of the refinement sections that the dispatcher calls. Each takes
// the status word: zero or positive on success, negative on failure (which
// ends the job). A section reads its own directive lines from jobq.
#pragma once

namespace zix::refine {

void lsq(int& status);        // least squares
void update(int& status);     // model update
void hydrogen(int& status);   // hydrogen placement
void geometry(int& status);   // molecular geometry
void agreement(int& status);  // agreement analysis
void weight(int& status);     // weighting analysis
void menu(int& status);       // final residual, model session, exchange files

// The final R of the model for the menu, in per cent (-1 without a window).
double finmod();

}  // namespace zix::refine
