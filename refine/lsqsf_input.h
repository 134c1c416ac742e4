// The structure-factor pass's inputs from the lists loaded in the work
// store, and its results back into them.
#pragma once

#include <vector>

#include "refine/lsqsf.h"

namespace zix::refine {

// Atoms of the loaded list 5 (ten parameter words and the species index of
// word 18, as atspec set it).
std::vector<LsqAtom> loadedAtoms();

// Atoms, species, the space group in place, the s^2 coefficients of the
// loaded list 1, the overall scale of list 5 and the fetched weighting
// scheme. The reflections, the parameters and the flags are the caller's.
SfPassInput loadedPassInput();

// The used reflections: from the refinement reflection table when
// tableFlag is 1, else read from list 6 (which stays open for writing
// back; lsql6 must have run).
std::vector<LsqReflection> usedReflections(int tableFlag);

// Every reflection of list 6, flagged ones included, in list order; used
// receives whether the refinement uses each (lsql6 must have run).
std::vector<LsqReflection> allReflections(std::vector<bool>& used);

// The structure factors of the model in hand (list 5 on its scale, the
// weights of list 4) for every reflection of list 6, flagged ones included,
// in list order. Loads lists 1 to 5 and 6 into a fresh work store; ok is
// false when a list is missing, the model has no atoms or no scale.
struct ModelPass {
    bool ok = false;
    SfPassInput in;
    SfPassResult res;
    std::vector<bool> used;  // whether the refinement uses each reflection
};
ModelPass modelPassOverAllReflections();

// Fc and phase of every used reflection into the table (tableFlag 1) or
// into list 6 in place, flags kept, with the end record written.
void storeReflectionResults(int tableFlag, const SfPassResult& res);

}  // namespace zix::refine
