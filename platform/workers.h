// The program's one pool of worker threads. The threads are started on first
// use and kept for the rest of the run; a parallel step hands its work to
// them and takes part itself, so a step costs a wake-up, not a thread start.
#pragma once

#include <functional>

namespace zix::platform {

// Threads a parallel step uses by default: ZIX97_THREADS when set to a
// positive number, otherwise the number of cores.
int defaultThreadCount();

// Runs body(0) on the calling thread and body(1) .. body(workers - 1) on
// threads of the pool at the same time, and returns when every call has
// returned. The first exception thrown by any call is rethrown here. A call
// from inside a pool thread, or while another thread is using the pool, runs
// its calls one after the other on the calling thread, so each body must be
// able to finish the whole step alone.
void runOnWorkers(int workers, const std::function<void(int)>& body);

// Runs work(i) for every i in [first, last) on up to `threads` threads; the
// items are taken in turn, so the order in which they run is not fixed.
// After the first exception no further item is started and that exception
// is rethrown.
void parallelFor(int first, int last, int threads, const std::function<void(int)>& work);

}  // namespace zix::platform
