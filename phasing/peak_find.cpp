// The peak search of one map.
#include "phasing/peak_find.h"

#include <algorithm>
#include <cmath>

namespace zix::phasing {

// The steps run in a fixed order, as each takes its counts from the ones before: atoms per
// asymmetric unit, search limits, grid search, occupancies, number kept.
PeakFindResult pkfind(const PeakFindInput& in) {
    PeakFindResult result;
    const PeakCrystal& cr = in.search.crystal;
    const int requested = std::min(in.requested, in.search.capacity - 20);
    // A centrosymmetric crystal with 4 rotations and a primitive lattice has 8 equivalents, so 40
    // atoms in the cell give 5 per unit.
    const double equivalents = (cr.centrosymmetric ? 2.0 : 1.0) * static_cast<double>(cr.rotations.size()) *
                               static_cast<double>(setctr(cr.lattice).size());
    const double n = in.atomsInCell / equivalents;
    result.atomsPerUnit = n;

    PeakSearchInput search = in.search;
    const auto counts = initialPeakCounts(n, requested);
    search.npk = counts[0];
    search.npk2 = counts[1];
    PeakSearchResult found = pkgrid3(search);
    result.status = found.status;
    if (found.status != 0) {
        result.peaks = std::move(found.peaks);
        return result;
    }
    result.peaks = std::move(found.peaks);
    const PeakOccupancyResult occ = assignPeakOccupancies(result.peaks, n, static_cast<int>(std::lround(n)),
                                                          in.multiplicity);
    // A Patterson map skips the recycling rule: stored is the number that fits the content, and
    // working stays 0.
    if (in.patterson) {
        result.stored = occ.nfit;
        result.npk2 = search.npk2;
        return result;
    }
    PeakKeepInput keep = in.keep;
    keep.nfit = occ.nfit;
    keep.count = occ.count;
    keep.requested = requested;
    const PeakKeepResult kept = keptPeakCounts(keep);
    // An empty table still comes with a count of 1, so the table size is what brings stored down
    // to 0.
    result.stored = std::min(kept.npk, static_cast<int>(result.peaks.size()));
    result.npk2 = kept.npk2;
    result.working = kept.working;
    return result;
}

}  // namespace zix::phasing
