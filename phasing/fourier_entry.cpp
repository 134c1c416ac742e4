// Entry of the "fourier" command. This build has no such section yet: the
// command is reported and fails, so that a job never counts it as done.
#include "phasing/entries.h"

#include "control/notbuilt.h"

namespace zix {

void fourier(int& status) { notbuilt("fourier", status); }

}  // namespace zix
