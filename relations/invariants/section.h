// The section side of the invariants: the directive reader and the reading
// of the lists the kernels work on (the entry `invar` runs both).
#pragma once

#include "relations/invariants/invar.h"

namespace zix::relations {

// Reads the directive lines of the running command into the settings
// ("invdir"): status 0, or -1 after a malformed directive (reported).
void invdir(InvSettings& st, int& status);

// Lists 1, 2, 3, 7 and 19 as the kernels' input: status -1 (reported) when
// the reflections are not normalized.
void readInvInput(InvInput& in, int& status);

// The section entry (command "invariants").
void invar(int& status);

}  // namespace zix::relations
