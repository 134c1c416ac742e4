// Private to phasing/
// The interpretation proper: species groups, neighbour table, too-close
// peaks, accepted bonds, fragments and their report.
#pragma once

#include "phasing/interp_work.h"

namespace zix::phasing {

// Interprets the peaks of the work area: result codes, fragments, expansion, bond list.
void Maincl(InterpWork& w);
// Inconsistency lists of the peaks too close to others, and the neglected peaks.
void tooclo(InterpWork& w);
// Accepted bonds of every peak from the pair limits of the groups.
void bndacc(InterpWork& w);
// Listing of the neighbours (or of the accepted bonds only) of every peak.
void nblist(InterpWork& w, bool acceptedOnly);
// Bond angles and fragments from the accepted bonds: fills state, sizes and nf.
void buildFragments(InterpWork& w);

}  // namespace zix::phasing
