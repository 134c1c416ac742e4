// The whole peak search of one map: counts from the cell content, the grid
// search, site occupancies and the number of peaks kept.
#pragma once

#include <functional>

#include "phasing/peak_keep.h"
#include "phasing/peak_search.h"

namespace zix::phasing {

struct PeakFindInput {
    PeakSearchInput search;        // map and crystal; npk and npk2 are set here
    double atomsInCell = 0.0;      // atoms of the cell content
    int requested = 0;             // "peak" directive, 0 for none
    bool patterson = false;
    PeakKeepInput keep;            // recycling state; nfit, count and requested are set here
    // Number of symmetry operations that leave a peak in place.
    std::function<int(const Peak&)> multiplicity;
};

struct PeakFindResult {
    int status = 0;                // 9 on Break
    std::vector<Peak> peaks;       // the sorted table
    int stored = 0;                // leading peaks to store (npk)
    int npk2 = 0;
    int working = 0;               // working count for the next search
    double atomsPerUnit = 0.0;     // N, atoms per asymmetric unit
};

// Peak search of one map with the counts of the cell content and the recycling.
PeakFindResult pkfind(const PeakFindInput& input);

}  // namespace zix::phasing
