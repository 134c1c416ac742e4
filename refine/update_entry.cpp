// Entry of the "update" command. This build has no such section yet: the
// command is reported and fails, so that a job never counts it as done.
#include "refine/entries.h"

#include "control/notbuilt.h"

namespace zix {

void update(int& status) { notbuilt("update", status); }

}  // namespace zix
