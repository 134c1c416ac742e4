// Weighted tangent refinement of one multisolution trial (`tancyc`), as a
// kernel over flat arrays: no listing, no lists, no shared blocks.
//
// Reflections are numbered 1..nr; every per-reflection vector has nr + 1
// entries and entry 0 is unused. A relationship is a set of signed member
// reflections with a coefficient G and a phase shift c (15-degree units):
// the sum of the signed member phases plus 15 c is expected near 0 (near
// 180 for a negative G). Triplets and two-phase seminvariants have up to
// three members, quartets four.
#pragma once

#include <array>
#include <functional>
#include <vector>

namespace zix::phasing {

// One phase relationship.
struct Relation {
    std::array<int, 4> members{};  // signed reflection numbers, 0 when unused
    double g = 0.0;                // coefficient G (signed)
    int shift = 0;                 // phase shift c, 0..23
};

// Number of members of a relation (2 a two-phase seminvariant, 3 a
// triplet, 4 a quartet).
inline int memberCount(const Relation& rel) {
    int n = 0;
    for (int m : rel.members) n += m != 0;
    return n;
}

// One psi-zero relation: a weak reflection (numbered 1..nweak among the
// weak ones) with two strong members; the weak phase plus the signed
// strong phases plus 15 shift sum to about 0.
struct PsiRelation {
    int weak = 0;
    int a = 0, b = 0;   // signed strong reflection numbers
    int shift = 0;      // 0..23
};

// The relationships and the reflections they join.
struct PhaseProblem {
    int nr = 0;                         // number of reflections
    std::vector<double> emod;           // E of each reflection
    std::vector<int> rcode;             // phase-restriction code (1 general)
    std::vector<int> iorde;             // phasing order, nr reflection numbers (entries < 0 skipped)
    std::vector<Relation> relations;
    std::vector<int> first;             // contributors of h: contrib[first[h-1] .. first[h]-1]
    std::vector<int> contrib;           // relation indices
    // Per relation, set by buildContributors: I1/I0 of G capped at 6 (with
    // the sign of G) and of its modulus, so that the cycles need not
    // evaluate them again.
    std::vector<double> ratio, ratioAbs;

    // Psi-zero relations (empty when none are used); weak reflections are
    // numbered 1..nweak, per-weak vectors have nweak + 1 entries.
    int nweak = 0;
    std::vector<double> weakE;          // E of each weak reflection
    std::vector<int> weakRcode;         // its phase-restriction code
    std::vector<PsiRelation> psi;       // ordered by weak reflection
    std::vector<int> weakFirst;         // relations of weak j: psi[weakFirst[j-1] .. weakFirst[j]-1]
    std::vector<int> psiFirst;          // psi-zero relations of strong h: psiContrib[psiFirst[h-1] .. psiFirst[h]-1]
    std::vector<int> psiContrib;
};

// Builds the contributor lists of every reflection from the relations and
// the Bessel ratios of their coefficients.
void buildContributors(PhaseProblem& problem);

// Indexes the psi-zero relations (`psizer`): orders them by weak
// reflection and builds the per-weak and per-strong pointers.
void psizer(PhaseProblem& problem);

// Phase estimates of the weak reflections from the strong phases of one
// trial: phase (0 none), resultant modulus X, its sigma and Z = c0 sigma.
struct WeakPhases {
    std::vector<int> phi;
    std::vector<double> x, sigma, z;
};

// Constants of the psi-zero terms: f = 2s (s centrosymmetric) and c0, the
// expected modulus of a random resultant per unit standard deviation.
struct PsiConstants {
    double f = 0.0;
    double c0 = 0.886;
    static PsiConstants of(bool centric, double snorm) { return {centric ? snorm : 2.0 * snorm, centric ? 0.798 : 0.886}; }
};

// Phase estimate of weak reflection j (`psiwek`).
void psiwek(const PhaseProblem& problem, const PsiConstants& k, const std::vector<int>& phi, int j, WeakPhases& weak);
// Phase estimates of every weak reflection (`psiall`).
void psiall(const PhaseProblem& problem, const PsiConstants& k, const std::vector<int>& phi, WeakPhases& weak);

// The detailed record of one trial's refinement: the phases it starts
// from, every phase accepted in every cycle with the sums that decided it,
// the error of each cycle against the reference phases, and the phases it
// ends with.
struct TangentTrace {
    struct Start {             // one of the first active reflections on entry
        int h = 0, ref = 0, phi = 0, fixed = 0;
    };
    struct Step {              // one accepted phase
        int h = 0, used = 0;   // reflection, relations used
        int ref = 0, phi = 0, diff = 0;  // reference phase, new phase, their folded difference
        double tw = 0.0, tu = 0.0, a = 0.0, sigma = 0.0;  // |Tw|, |Tu|, expected modulus, its sigma
        double w = 0.0;        // the factor of the reliability
        double test = 0.0;     // random mode: t of the test on the unweighted modulus (0 when not made)
        double wgt = 0.0;      // weight after acceptance
        double rootThr = 0.0, rootAlpha = 0.0;
    };
    struct Cycle {
        int cycle = 0, nnn = 0;
        double rootThr = 0.0;  // sqrt of the threshold of the pass
        double error = 0.0, werror = 0.0;  // mean and alpha-weighted error of the accepted phases
        int determined = 0;
        double rootLargest = 0.0;  // sqrt of the largest alpha of the pass
        std::vector<Step> steps;
    };
    struct End {               // every reflection after the final cycle
        int h = 0, ref = 0, phi = 0, flag = 0;  // flag: 0 free, 1 fixed; with a phase 1 free, 2 fixed
        double wgt = 0.0;
    };
    std::vector<Start> start;
    std::vector<Cycle> cycles;
    std::vector<End> end;
};

// Settings of one trial's refinement.
struct TangentSettings {
    bool random = false;        // random-start mode (damping weights) or magic-integer mode
    bool mixed = false;         // mixed phase/Fourier mode: refinement ends at the expansion
    int activeCount = 0;        // random mode: reflections per trial refined before the expansion
    std::vector<int> freedAtCycleSix;   // magic-integer mode: symbols freed from cycle 6 on
    std::vector<int> freedAtExpansion;  // random mode: origin reflections and the enantiomorph one
    bool allActive = false;     // every reflection active from the first cycle (restart from a stored set)
    bool psiZero = false;       // psi-zero correction of the cycles over all reflections
    PsiConstants psi;
    int fixe = 0;               // reflections 1..fixe held fixed by the user (shown in a trace)
    const std::vector<int>* reference = nullptr;  // reference phases, for a trace
};

// Phases of one trial. On entry phi holds the starting phases (0 none,
// 1..360), wgt the starting weights, fixed marks the reflections that the
// refinement must not change; on return phi, wgt and alpha are refined.
struct TrialPhases {
    std::vector<int> phi;
    std::vector<double> wgt;
    std::vector<double> alpha;
    std::vector<char> fixed;
    WeakPhases weak;            // weak-reflection estimates (psi-zero)
    TangentTrace* trace = nullptr;  // filled when given
    // Polled between cycles when given: true ends the refinement at once,
    // for a trial whose result is no longer wanted.
    std::function<bool()> abandoned;
};

// What the refinement did.
struct TangentResult {
    int cycles = 0;         // cycles run
    int determined = 0;     // phases accepted in the last cycle
    double sumAlpha = 0.0;  // sum of alpha of the last cycle
    // Random mode: the largest alpha of the first cycle fell below the lower
    // limit, which then became 0.3 times that alpha.
    bool lowStart = false;
    double lowLargest = 0.0, lowLimit = 0.0;  // that alpha and the limit before
};

// Refines the phases of one trial by the weighted tangent formula.
TangentResult tancyc(const PhaseProblem& problem, const TangentSettings& settings, TrialPhases& trial);

// Folded difference of two phases in degrees, 0..180.
int phaseDifference(int a, int b);

}  // namespace zix::phasing
