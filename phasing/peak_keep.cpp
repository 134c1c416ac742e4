// Number of peaks kept after a search.
#include "phasing/peak_keep.h"

#include <algorithm>
#include <cmath>

namespace zix::phasing {

PeakKeepResult keptPeakCounts(const PeakKeepInput& in) {
    constexpr int maxPeaks = 480;
    int e = in.nfit;
    int npk = in.requested, npk2 = in.requested;
    if (in.requested <= 0) {
        if (e > 10) {
            // With nfit 20 and fraction 0.66, e becomes 13, npk 156 / 9 = 17 and npk2 20; if the
            // table has that many peaks, the maximum below lifts npk to 20.
            e = static_cast<int>(e * in.fraction);
            if (in.subCycle == 5) e += static_cast<int>(0.2 * e);
            if (in.cycle == 3) e += static_cast<int>(0.1 * e);
        }
        npk = std::min(maxPeaks, (11 * e + 13) / 9);
        npk2 = std::min(maxPeaks, (3 * e + 1) / 2);
    }
    npk = in.count < 5 ? in.count : std::max(npk, 5);
    if (e == 0) e = npk;
    npk2 = std::min(npk2, in.count);
    npk = std::max(std::min(npk, in.count), npk2);

    int previous = in.recyclingStateSet ? e : in.previous;
    // Goes only part of the way from the previous count, and only lowers npk: R 0.25 with the step
    // set gives t = 0.5, so 40 against 20 becomes 30.
    if (in.recyclingCount != 0) {
        const double t = std::pow(in.rFactor, in.recyclingStep ? 0.5 : 0.2);
        npk = std::min(npk, static_cast<int>(t * (npk - previous) + previous));
    }
    return {npk, npk2, e};
}

}  // namespace zix::phasing
