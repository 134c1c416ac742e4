// Entry of the "weight" command. This build has no such section yet: the
// command is reported and fails, so that a job never counts it as done.
#include "refine/entries.h"

#include "control/notbuilt.h"

namespace zix {

void weight(int& status) { notbuilt("weight", status); }

}  // namespace zix
