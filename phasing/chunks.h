// Work split into numbered chunks and run on the program's worker threads.
// Each chunk writes only its own slot of the caller's results, and the caller
// combines the slots in chunk order afterwards, so that the outcome does not
// depend on the number of threads.
#pragma once

#include <functional>

#include "platform/workers.h"

namespace zix::phasing {

// Runs work(c) for every chunk c of first..last-1, on at most `threads`
// threads (the calling thread among them); returns when all are done.
inline void runChunks(int first, int last, int threads, const std::function<void(int)>& work) {
    platform::parallelFor(first, last, threads, work);
}

}  // namespace zix::phasing
