// Entries of the phasing sections that the dispatcher calls. Each takes the
// status word: zero or positive on success, negative on failure (which ends
// the job). A section reads its own directive lines from jobq.
#pragma once

namespace zix::phasing {

void phase(int& status);      // multisolution tangent phasing
void fourier(int& status);    // Fourier maps and recycling
void patterson(int& status);  // Patterson map

}  // namespace zix::phasing
