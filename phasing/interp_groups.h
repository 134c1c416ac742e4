// Private to phasing/
// Species types, peak groups and the distance limits of an interpretation.
#pragma once

#include "phasing/interp_work.h"

namespace zix::phasing {

// The first peak at which C atoms (counted by occupancy, in table order) are used up.
int htcut(const InterpWork& w, double c);
// Types and groups from the cell content and the peak heights (modes 1 to 3).
void grpset(InterpWork& w);
// Types and groups from the species the peaks carry (modes 4 and 5).
void grpknw(InterpWork& w);
// Applies the "coor" entries to the types, groups and pair limits.
void applyCoorEntries(InterpWork& w);
// Listing of the assumed radii, distance and angle limits per type.
void listAssumedLimits(InterpWork& w);
// Listing of the groups and of the pair limits between them.
void listGroupLimits(InterpWork& w);

}  // namespace zix::phasing
