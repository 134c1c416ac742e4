/*
 * Settles how a recycling run ends, with functions that share no state: the residual is judged
 * against a limit chosen by the kind of data, a cycle is classed by its number, state and
 * residual, and the peak table is cut and recoded.
 */
#include "phasing/recycling_end.h"

#include <algorithm>
#include <cstdlib>

namespace zix::phasing {

EndDecision endDecision(const EndInput& in) {
    EndDecision d;
    d.rbest = 100.0 * in.previousR;
    d.threshold = in.electrons ? kSolvedRElectrons : kSolvedR;
    d.rerunCount = in.rerunCount;
    if (in.one || in.editFlag != 0) {
        d.unsolved = d.rbest > d.threshold;
        return d;
    }
    // The set just recycled counts as the first; a count of -1 stays negative and bars any re-run.
    if (d.rerunCount == 0) d.rerunCount = 1;
    if (d.rbest > d.threshold && d.rerunCount >= 0) {
        const int available = in.nsets + (in.mixed ? 1 : 0);
        // With R 0.31, count 0 and 3 sets, 1 < 3 leads to set 2.
        if (d.rerunCount < available) {
            ++d.rerunCount;
            d.action = EndAction::nextSet;
        } else {
            d.action = in.electrons ? EndAction::electronRerun : EndAction::newPhasing;
        }
        return d;
    }
    d.unsolved = d.rbest > d.threshold;
    return d;
}

CycleOutcome cycleOutcome(int mode, int subCycle, int rec, int state, double r, double prevR, bool stopped) {
    if (stopped) return CycleOutcome::interrupted;
    // True when mode + subCycle - 1 equals rec.
    if (subCycle - rec + mode == 1) return CycleOutcome::last;
    if (state == 0) return subCycle == 5 ? CycleOutcome::intermediate : CycleOutcome::accept;
    if (r > prevR && state > 3) return CycleOutcome::rRose;
    return CycleOutcome::accept;
}

int finalCut(const std::vector<int>& codes, const std::vector<float>& heights) {
    const int n = static_cast<int>(std::min(codes.size(), heights.size()));
    int last = -1;
    for (int i = 0; i < n; ++i)
        if (codes[static_cast<size_t>(i)] != 0) last = i;
    if (last < 0) return n;
    // Heights 40, 25, 10 with only entry 0 coded: the limit is 20, one peak follows, 2 are kept.
    const float limit = 0.5f * heights[static_cast<size_t>(last)];
    int more = 0;
    for (int i = last + 1; i < n; ++i)
        if (heights[static_cast<size_t>(i)] > limit) ++more;
    return last + 1 + more;
}

void finalCodes(std::vector<int>& codes, const std::vector<int>& savedSpecies, int nsp) {
    const size_t n = std::min(codes.size(), savedSpecies.size());
    for (size_t i = 0; i < n; ++i) {
        const int c = codes[i];
        const int sign = c > 0 ? 1 : -1;
        int f = std::abs(c) % 100;
        if (f == 99) f = 0;
        const int s = savedSpecies[i];
        // With nsp 4, saved species 201 and code -199 give -300.
        if (s != 0) codes[i] = sign * ((nsp - s / 100 + 1) * 100 + f);
    }
}

}  // namespace zix::phasing
