// The decisions at the end of a recycling run: whether the structure is
// taken as solved, or the job goes on with the next set of phases or with a
// new phasing; and the cut of the peak table and the result codes of its
// final interpretation. Kernels over explicit inputs.
#pragma once

#include <vector>

namespace zix::phasing {

// Residual (per cent) below which a recycled structure is accepted.
inline constexpr double kSolvedR = 25.0;
inline constexpr double kSolvedRElectrons = 1.0;

enum class EndAction {
    accept,         // final interpretation
    nextSet,        // queue "%fourier" for the next set (refour)
    newPhasing,     // queue a new "%phase" with "%four" (rephase)
    electronRerun,  // queue "%fourier" with the best set of electron data
};

struct EndInput {
    double previousR = 0.0;  // residual of the last accepted cycle, a fraction
    bool electrons = false;
    bool one = false;        // "one": no automatic re-runs
    int editFlag = 0;        // the model session inserted a section
    int rerunCount = 0;      // sets recycled in this job; -1 after an explicit "set"
    int nsets = 0;           // stored sets of phases
    bool mixed = false;      // mixed phasing flag
};

struct EndDecision {
    EndAction action = EndAction::accept;
    double rbest = 0.0;      // 100 x previous R
    double threshold = kSolvedR;
    int rerunCount = 0;      // the count after the decision
    bool unsolved = false;   // accepted although R stays above the threshold
};

// The decision of endrun before anything is queued.
EndDecision endDecision(const EndInput& in);

// What a recycling cycle leads to once its structure factors are known.
enum class CycleOutcome {
    accept,        // keep the cycle: its atoms become the best so far, the next map follows
    intermediate,  // end of the first phase: the intermediate interpretation
    last,          // the cycle numbered rec: the run ends with these atoms
    rRose,         // R rose in the second phase: the run ends with the best atoms
    interrupted,   // Break: the run ends with the best atoms
};

// state: the recycling state after this cycle's step (0 first phase);
// r and prevR: this cycle's and the last accepted cycle's residuals.
CycleOutcome cycleOutcome(int mode, int subCycle, int rec, int state, double r, double prevR, bool stopped);

// Entries of the peak table kept for the final interpretation: up to the
// last one with a species, and the peaks after it higher than half of its
// height. codes and heights from entry 0.
int finalCut(const std::vector<int>& codes, const std::vector<float>& heights);

// Turns the interpretation's result codes into the final codes: the
// fragment part (code mod 100, 99 read as 0) is kept, and an entry that
// carried species s (saved code) gets (nsp - s div 100 + 1) x 100 in front,
// with the sign of its code.
void finalCodes(std::vector<int>& codes, const std::vector<int>& savedSpecies, int nsp);

}  // namespace zix::phasing
