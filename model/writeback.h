// Writing the model window's edits back into the atom list (list 5) and
// regrouping the model by the automatic peak interpretation.
//
// The write-back drops deleted atoms and peaks that never took a species,
// rewrites the atoms whose species, label or position changed, renumbers
// the model's bonds, stores the list and loads the model again from it.
// Atoms that were not edited are left to the list as they stand.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "model/bondedit.h"

namespace zix::model {

// What the write-back knows of atom i of the unexpanded model.
struct WriteBackAtom {
    int code = 0;           // species code of the peak table (0: a peak without species)
    bool deleted = false;   // display radius -10 or below
    bool failed = false;    // its anisotropic parameters failed
    int editcode = 0;       // atom edit code
};

enum class WriteBackAction {
    drop,      // not in the atom list: a peak that never took a species
    remove,    // marked deleted in the atom list
    keep,      // kept (rewritten when edited)
};

struct WriteBackStep {
    WriteBackAction action = WriteBackAction::drop;
    int position = 0;    // position in the atom list (0 when dropped)
    int newNumber = 0;   // number after the dropped and deleted atoms are gone (0 for them)
};

struct WriteBackPlan {
    std::vector<WriteBackStep> steps;  // one per atom, atom i at i - 1
    int positions = 0;                 // list positions used, deleted atoms included
};

// The steps of the write-back for the atoms in order.
WriteBackPlan planWriteBack(std::span<const WriteBackAtom> atoms);

// The bonds between kept atoms with their new numbers (newNumber[i - 1] for
// atom i, 0 for an atom that goes); the others are left out.
std::vector<BondPair> renumberBonds(std::span<const BondPair> bonds, std::span<const int> newNumber);

// Carries the edits of the model into list 5 and loads the model again from
// it; then the queued model-edit directives run (edexec). n is not used.
void molput(int n);

// Runs the automatic interpretation on the model again (atoms may move to
// symmetry-equivalent positions; labels and species stay) and writes the
// new coordinates into list 5; the model is loaded again from it.
void regroup();

// What runs after a write-back, installed by the model session: the queued
// model-edit directives. Batch: nothing.
struct WriteBackServices {
    void (*edexec)();
};
void installWriteBackServices(const WriteBackServices* services);
// The queued model-edit directives of the installed table.
void edexec();

}  // namespace zix::model
