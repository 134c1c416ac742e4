// Triplet phase estimation before the E-map of a set of phases: the phases
// of the next strong reflections are estimated by the tangent formula over
// the triplets they form with the reflections already phased, in two
// passes, keeping the best-determined estimates; their weighted E values
// become coefficients of the map.
//
// A kernel over explicit inputs: the reflections in the order of the
// normalized-reflection list (decreasing E), the phases and weights of the
// first M, the space group and the normalisation factor. No lists, no
// shared blocks; the report comes back as listing lines.
#pragma once

#include <string>
#include <vector>

#include "lists/symmetry.h"

namespace zix::phasing {

// One normalized reflection as the list holds it.
struct TripletReflection {
    int h = 0, k = 0, l = 0;
    double e = 0.0;
    double f = 0.0;        // observed amplitude as stored
    int restriction = 1;   // phase-restriction code, 1 any phase
    int refPhase = 0;      // reference phase, 0 when unknown
};

struct TrpwgtInput {
    std::vector<TripletReflection> refl;  // every record, in list order
    int m = 0;                            // reflections already phased: the first m
    std::vector<int> phase;               // their phases (whole degrees), m entries
    std::vector<double> weight;           // their weights, m entries
    lists::SpaceGroup group;
    double snorm = 0.0;                   // normalisation factor s of the cell content
    double scale = 1.0;                   // K, the scale word of the list
    int strong = 0, weak = 0;             // counts of the list header (listing)
    int printLevel = 0;
    int threads = 1;                      // worker threads of the estimation
};

struct TrpwgtResult {
    int k = 0;                    // position (from 1) of the first reflection with E <= 0.6
    std::vector<int> phase;       // positions 1..k at 0..k-1: phases, 0 where none
    std::vector<double> weight;   // weights, 0 where none
    std::vector<double> e;        // E, weighted by the weight beyond m
    std::vector<double> reliability;  // |Sb| of each estimate
    double fomi = -1.0;           // smallest F up to position k over sqrt(K); -1 when no E <= 0.6
    int accepted = 0;             // m plus the accepted estimates
    double weightSum = 0.0;
    double errorSum = 0.0, weightedErrorSum = 0.0;  // against reference phases
    std::vector<std::string> lines;
};

// The two estimation passes and the cuts.
TrpwgtResult trpwgt(const TrpwgtInput& in);

// kappa threshold of a structure of nat = int(1/s^2) atoms.
double kappaThreshold(int nat);

// Diminishing-increment sort of values: ascending for a non-negative
// direction, descending for a negative one.
void rsort(int direction, std::vector<double>& values);

struct MapReflection;
struct NormalizedReflection;

// The estimation on the E-map's work arrays. records: every record of the
// normalized-reflection list in order (refl holds the first of them, the
// first count with the set's phases and weights). Afterwards refl holds
// positions 1..K: the phases and weights of the estimates (0 where none)
// and, beyond count, amplitude = weight x E; count := K. The group is the
// one in place, s, K and the header counts those of the list-7 run words.
// stat1, stat2: the error sums against the reference phases; fomi: the
// smallest F up to K over sqrt(K), -1 when no E <= 0.6.
void trpwgt(std::vector<MapReflection>& refl, const std::vector<NormalizedReflection>& records, int& count,
            double& stat1, double& stat2, double& fomi, int printLevel);

}  // namespace zix::phasing
