// The set-up of the least-squares section (refine/lsqset.cpp).
#pragma once

namespace zix::refine {

// Fetches or creates the lists of the refinement, reads the section's
// directive lines (mode 0, the "lsq" command; mode 1, the model window's
// structure factors: no directives, nothing refined, nothing printed), lays
// out the parameters and reports. table: 1 when the refinement reflection
// table holds the used reflections. status 0, or -1 after an error.
void lsqset(int& status, int& table, int mode);

}  // namespace zix::refine
