// The phase section's rewrite of the job for its mixed phase-and-Fourier
// loop over the stored sets of phases.
#pragma once

namespace zix::phasing {

// Queues "%phase" with the next "numb" (and "%fourier" when none follows)
// behind the running command, until the stored sets are used up.
void mixque();

}  // namespace zix::phasing
