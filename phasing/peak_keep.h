// How many of the peaks found are kept and stored, from the number that fit
// the cell content and the state of the recycling.
#pragma once

namespace zix::phasing {

struct PeakKeepInput {
    int nfit = 0;                   // leading peaks whose occupancies fit the content
    int count = 0;                  // peaks in the table
    int requested = 0;              // "peak" directive, 0 for none
    double fraction = 0.66;         // interpretation fraction of the cycle
    int subCycle = 0;               // recycling sub-cycle index (its last value)
    int cycle = 1;
    int previous = 0;               // working count of the previous search
    bool recyclingStateSet = false; // the recycling state word is non-zero
    int recyclingCount = 0;
    double rFactor = 1.0;           // current R of the recycling, as a fraction
    bool recyclingStep = false;     // the recycling step word is non-zero
};

struct PeakKeepResult {
    int npk = 0;        // peaks stored
    int npk2 = 0;
    int working = 0;    // working count, the previous count of the next search
};

// Number of peaks to keep after a search.
PeakKeepResult keptPeakCounts(const PeakKeepInput& in);

}  // namespace zix::phasing
