// Entry of the "phase" command. This build has no such section yet: the
// command is reported and fails, so that a job never counts it as done.
#include "phasing/entries.h"

#include "control/notbuilt.h"

namespace zix {

void phase(int& status) { notbuilt("phase", status); }

}  // namespace zix
