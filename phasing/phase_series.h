// The multisolution part of the phase section: the series of trials with
// its listing, the sets of phases stored as list 16 (17 for mixed sets),
// the table of stored sets and the phase errors against reference phases.
#pragma once

#include <array>
#include <vector>

#include "phasing/map_coefficients.h"
#include "phasing/phadir.h"
#include "phasing/tanmul.h"

namespace zix::phasing {

// What the convergence set-up hands to the series.
struct PhasingWork {
    PhaseProblem problem;                     // reflections 1..nr, relations, phasing order
    StartingSet start;
    std::vector<std::array<int, 3>> hkl;      // indices of every reflection (entry 0 unused)
    std::vector<int> refphi;                  // reference phases (empty when unknown)
    std::vector<int> seminvariants;           // structure-seminvariant reflections
    PhaseDirectives dirs;
    std::int32_t seed = 0;                    // the seed word of list 7
    bool partial = false;                     // a partial structure is in use
    std::vector<int> restartPhi;              // phases of the stored set a restart took ("numb")
};

// Loads the psi-zero relations of list 9 with the weak reflections they
// name (the last records of list 7) and indexes them (`psizer`); nothing
// when the list is absent.
void loadPsiZero(PhaseProblem& problem, const std::vector<NormalizedReflection>& records);

// Stored set n of list 17 (the rank in its table; n below 1: the set with
// the highest combined figure) as phases and weights 1..nr; prints the
// set's figures. false, with the error line, when there are no sets.
bool getset(int n, int nr, std::vector<int>& phi, std::vector<double>& wgt);

// Restart from stored set "numb" (`setrst`): the five reflections least
// tied to the starting part become new symbols after the origin ones, the
// stored phases of the rest start as known phases (free in the cycles).
// false when the set could not be read.
bool setrst(PhasingWork& work);

// Sorted table of the stored sets.
struct SetRanking {
    std::vector<int> slot;     // slot of every rank
    std::vector<double> cfom;  // its combined figure
    int listed = 0;            // sets in the list header
};

// Runs the series of trials, prints it, stores the sets and prints their
// table (`tanmul` with `settab`). status := -1 when no set is usable and no
// re-run was queued.
SetRanking runSeries(const PhasingWork& work, int& status);

// Table of stored sets: sorts, prints, writes the list header; asks for a
// re-run when every set has too many undetermined phases.
SetRanking settab(const SeriesOutcome& out, const PhasingWork& work, int nenan, int& status);

// Mean phase error of the seminvariant reflections of every stored set, for
// both enantiomorphs, against the reference phases.
void seterr(const PhasingWork& work, const SetRanking& ranking);

// The space group's centric code: 1 centrosymmetric, -1 when an improper
// operator fixes the enantiomorph, else 0.
int centricCode();

}  // namespace zix::phasing
