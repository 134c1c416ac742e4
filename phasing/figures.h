// Figures of merit of a trial's phases and the multisolution series of
// random-start trials with its store of the best sets.
#pragma once

#include <cstdint>
#include <vector>

#include "phasing/tangent.h"
#include "platform/workers.h"

namespace zix::phasing {

// Expected alpha of every reflection and its standard deviation.
struct ExpectedAlpha {
    std::vector<double> amean;
    std::vector<double> asig;
    double c = 0.0;  // sum of the variances (with the weak reflections' sigma0 squared)
    // Weak reflections 1..nweak: sigma of the psi-zero resultant over all
    // its relations and its expected modulus Z0 = c0 sigma0.
    std::vector<double> sigma0, z0;
};

// Expected alpha from the triplets (three members) and quartets (four) of
// every reflection. snorm: the normalization factor s of the structure.
ExpectedAlpha psiset(const PhaseProblem& problem, bool centric, double snorm);

// Figures of one set of phases.
struct Figures {
    double mabs = 0.0, alcomb = 0.0, rxy = 0.0;
    double cphase = 0.0, cfom = 0.0, pscomb = 0.0;
    double nalf[4] = {0, 0, 0, 0};
    int nund = 0;   // undetermined phases
};

// Alpha statistics and the combined figure of one set of phases. negatives:
// the negative triplets and quartets (their phase sum expected near 180).
// phi and wgt are those left by the refinement; phases with a weight not
// above 0.1 are cleared.
Figures figures(const PhaseProblem& problem, const ExpectedAlpha& expected,
                const std::vector<Relation>& negatives, bool centric, double snorm, bool mixed,
                std::vector<int>& phi, std::vector<double>& wgt);

// One stored set.
struct StoredSet {
    int trial = 0;
    Figures fig;
    std::vector<int> phi;
    std::vector<double> wgt;
};

// Settings of a random-start series.
struct SeriesSettings {
    int trials = 100;             // "maxt"
    int randomCount = 0;          // random reflections per trial (the first of the phasing order)
    std::int32_t seed = 67543;
    double minf = 0.95;           // a trial above this combined figure ends the series
    int nsets = 10;               // sets kept
    bool centric = false;
    double snorm = 0.0;
    int threads = 1;              // trials refined at once; results do not depend on it
};

// What a series produced.
struct SeriesResult {
    int trialsRun = 0;
    bool stoppedOnThreshold = false;
    int rejectedZero = 0;
    std::int32_t seed = 0;        // the seed after the last committed trial
    std::vector<StoredSet> sets;  // in slot order
    std::vector<double> cfom;     // combined figure of every committed trial
};

// Runs random-start trials, committed strictly in trial order.
SeriesResult runRandomSeries(const PhaseProblem& problem, const std::vector<Relation>& negatives,
                             const SeriesSettings& settings);

// Trials refined at once by default (the program's thread count).
using platform::defaultThreadCount;

}  // namespace zix::phasing
