// Figures of merit of one trial of the multisolution series: the alpha
// statistics of the final phases (`alpfom`) and the phase-dependent figures
// with their combination into the combined figure (`figmer`), as kernels
// over the trial's phases and the relation tables of the structure file.
#pragma once

#include <array>
#include <vector>

#include "phasing/figures.h"
#include "phasing/tangent.h"

namespace zix::phasing {

// Relation tables of the phase-dependent figures. Members are signed
// reflection numbers; g is the stored coefficient (100 g in the list);
// shift the phase shift in 15-degree units.
struct MeritTables {
    std::vector<Relation> onePhase;      // one-phase seminvariants: members[0] only
    std::vector<Relation> twoPhase;      // two-phase seminvariants: two members
    std::vector<Relation> negQuartets;   // negative quartets
    std::vector<Relation> negTriplets;   // negative triplets (first member enters unsigned)
    std::vector<Relation> enanTriplets;  // enantiomorph-sensitive triplets
    std::vector<Relation> enanQuartets;  // enantiomorph-sensitive quartets
    // Whether any phase-dependent relation exists (lists 26, 27, 20 and 10).
    bool phaseDependent() const {
        return !onePhase.empty() || !twoPhase.empty() || !negQuartets.empty() || !negTriplets.empty();
    }
    // Number of enantiomorph-sensitive invariants (lists 21 and 11).
    int enantiomorphCount() const { return static_cast<int>(enanTriplets.size() + enanQuartets.size()); }
};

// Settings of the figures of one series.
struct MeritSettings {
    bool centric = false;
    double snorm = 0.0;   // normalization factor s of the structure
    int onep = 3;         // one-phase seminvariants weighted in full after the first onep
    double twop = 0.0;    // two-phase seminvariants at or above this g are halved
    bool mixe = false;    // "mixe" given
    bool numb = false;    // "numb" given
};

// Index of the fifteen figures of the print-all table.
enum MeritFigure {
    kMabs, kNalf1, kNalf2, kNalf3, kNalf4, kSs1, kSs2, kNqu, kNtr, kNps0, kNps1, kNps2, kNps3, kEntr, kEnqu,
    kMeritFigures
};

// All figures of one trial.
struct TrialMerit {
    double mabs = 0.0, alcomb = 0.0, rxy = 0.0, cphase = 0.0, cfom = 0.0, pscomb = 0.0;
    int nund = 0;
    double err = 0.0, werr = 0.0;   // mean and alpha-weighted phase error (reference phases known)
    double enan = 0.0;              // enantiomorph angle in degrees
    std::array<double, kMeritFigures> fig{};  // the fifteen figures as printed
    std::array<double, 12> numden{};          // raw numerators and denominators of ss1, ss2, nqu, ntr, entr, enqu
    bool tooManyUndetermined = false;         // nund >= NR/2
    std::vector<double> alpha;                // alpha of every reflection from the final phases
};

// Alpha statistics and the phase-dependent figures of a trial's phases, and
// their combination. phi and wgt are those left by the refinement: every
// weight is made positive and phases with a weight not above 0.1 are
// cleared. refphi: reference phases (empty when unknown).
TrialMerit trialMerit(const PhaseProblem& problem, const ExpectedAlpha& expected, const MeritTables& tables,
                      const MeritSettings& settings, std::vector<int>& phi, std::vector<double>& wgt,
                      const std::vector<int>& refphi);

}  // namespace zix::phasing
