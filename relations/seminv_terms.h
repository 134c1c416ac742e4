// Shared steps of the one- and two-phase estimates: magnitudes looked up in
// the E table by super-index, the marking of used reflections and the
// enumeration of the representation of a seminvariant.
#pragma once

#include <functional>
#include <vector>

#include "relations/seminv.h"

namespace zix::relations {

// E and E^2 - 1 of the reflection u + v from the E table (both 0 when absent).
void esum(const SemContext& c, const Hkl& u, const Hkl& v, double& e, double& w);

// Marks the symmetry equivalents of k as used (their entries made negative,
// the positions kept in marks). False when a position beyond the
// 1000 allowed would be needed: the estimate stops there.
bool markeq(SemContext& c, const Hkl& k, std::vector<int>& marks);

// Gives the marked entries their values back and empties marks.
void unmark(SemContext& c, std::vector<int>& marks);

// Calls fn(k, entry) for every reflection k = x0 + sum t_j q_j of the
// solution that lies in the index range and is present and unused in the E
// table; fn returns false to end the enumeration.
void forEachRepresentative(const SemContext& c, const CongSolution& sol,
                           const std::function<bool(const Hkl&, int)>& fn);

}  // namespace zix::relations
