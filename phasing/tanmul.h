// The multisolution series of the phase section as a kernel: starting
// phases of every trial from the magic-integer line and the restricted
// symbols (`strpha`) or from the random generator, weighted tangent
// refinement, figures of merit and the store of the best sets (`tanmul`).
//
// Trials are refined on several threads, each on its own copy of the phase
// arrays, and committed strictly in trial order (store, equivalence test,
// replacement, seed): the outcome is the same for any thread count.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "phasing/figures.h"
#include "phasing/magic.h"
#include "phasing/merit.h"
#include "phasing/tangent.h"

namespace zix::phasing {

// What the convergence procedure leaves for the series (entries 1..nr).
struct StartingSet {
    std::vector<int> iz;          // starting code of every reflection
    std::vector<double> alfest;   // starting-set marker: > 0 known phase, < 0 symbol, 0 none
    std::vector<double> wgt;      // starting weights (negative for the known phases of category 3)
    std::array<int, 4> nant{};    // enantiomorph-fixing reflection (signed) and toggled reflections
    int norig = 0;                // origin-fixing reflections of the space group
};

// Settings of one series.
struct SeriesOptions {
    bool random = false;          // random starting phases ("rand")
    int randomCount = 0;          // the "rand" count
    int maxt = 100;               // random trials
    std::int32_t seed = 67543;    // the seed (already 67543 when "test" was given)
    double minf = 0.95;           // a committed trial above this combined figure ends the series
    int nsets = 10;               // sets to store (300: one per trial)
    int centricCode = 0;          // 1 centrosymmetric, < 0 the space group fixes the enantiomorph, else 0
    int fixe = 0;                 // reflections 1..fixe stay fixed
    bool las = false;             // the reference sets are stored too
    bool referencePasses = true;  // refine and evaluate the reference phases (not with a partial structure)
    int threads = 1;              // trials refined at once; the outcome does not depend on it
    bool psiZero = true;          // psi-zero correction of the tangent sums (not with "nops")
    int traceTrial = -1;          // the trial whose refinement is recorded in detail
    WeakPhases startWeak;         // weak-reflection estimates every trial starts from (restart)
    MeritSettings merit;
};

// One committed trial.
struct TrialRecord {
    int trial = 0;
    TrialMerit fig;
    std::vector<int> phi;
    std::vector<double> wgt;
    std::vector<int> startPhi;    // starting phases (for the print-all listing)
    std::vector<double> startWgt; // their weights as the refinement takes them
    std::int32_t seedAfter = 0;   // random mode: the seed after this trial's draws
    int slot = 0;                 // slot the set went to (0: not stored)
    bool equivalent = false;      // equivalent to a stored set
    bool reference = false;       // one of the two reference passes
    TangentResult refined;        // what the refinement did
    std::optional<TangentTrace> trace;  // the traced trial's record
};

// A stored set.
struct SetSlot {
    bool used = false;
    TrialMerit fig;
    int trial = 0;
    std::vector<int> phi;
    std::vector<double> wgt;
};

// What the series produced.
struct SeriesOutcome {
    int generalSymbols = 0;       // n
    int permutations = 0;         // p
    MagicLine line;               // the magic-integer line (general symbols)
    int ntrials = 0;              // number of trials announced
    int trialsPlanned = 0;        // trials the starting sets make (the series may stop earlier)
    int randomPerTrial = 0;       // random reflections per trial (random mode)
    std::vector<int> startingList;  // reflections of the starting set
    int nsets = 0;                // sets kept at the end
    int nsetsMax = 0;             // sets the list is laid out for (before the reference slots)
    int trialsRun = 0;
    int stored = 0, seen = 0, rejectedZero = 0, equivalentRejected = 0;
    bool stoppedOnThreshold = false;
    std::int32_t seed = 0;        // the seed after the last committed trial
    std::vector<SetSlot> slots;   // slot k at index k - 1 (reference sets behind the trial slots)
    bool referenceSets = false;   // the two reference passes ran
    std::array<double, kMeritFigures> figMin{}, figMax{};
    double min6[6]{}, max6[6]{};  // mabs, alcomb, pscomb, R(x,y), cphase, cfom
};

// Called on the calling thread for every committed trial, in trial order.
using CommitHook = std::function<void(const TrialRecord&, const SeriesOutcome&)>;

// Runs the series. seminvariants: reflections whose equivalence is tested
// (empty: no test); refphi: reference phases (empty when unknown).
SeriesOutcome tanmul(const PhaseProblem& problem, const StartingSet& start, const MeritTables& tables,
                     const std::vector<int>& seminvariants, const std::vector<int>& refphi,
                     const SeriesOptions& options, const CommitHook& onCommit = {});

// Equivalence of two sets: every seminvariant reflection with a weight above
// 0.01 in both agrees within 3 degrees directly or as 360 - phi.
bool equivalentSets(const std::vector<int>& seminvariants, const std::vector<int>& phiA,
                    const std::vector<double>& wgtA, const std::vector<int>& phiB, const std::vector<double>& wgtB);

}  // namespace zix::phasing
