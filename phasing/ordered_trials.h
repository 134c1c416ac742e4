// Trials of a phasing series on the program's worker threads, committed in
// their fixed order. Each free thread makes the next trial's start and
// refines it; the calling thread commits the refined trials one by one in
// trial order. Once a refined trial is known to end the series no later trial
// is started, so beyond the stopping trial only trials already in hand when
// it finished are refined in vain (at most one per other thread), and those
// are told to give up early. The outcome is the same for any number of
// threads.
#pragma once

#include <atomic>
#include <climits>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>

#include "platform/workers.h"

namespace zix::phasing {

// make(i, last) gives trial i's start (trial order, one call at a time) or
// nothing when the series has no trial i; it sets last when trial i is the
// series' last. refine(t, abandoned) runs on any thread; abandoned() turns
// true once an earlier trial has ended the series, and a refinement that
// sees it may stop at once, as its result will not be used. ends(t) says
// whether the refined trial ends the series; commit(t) runs on the calling
// thread.
template <class Trial, class Make, class Refine, class Ends, class Commit>
void runOrderedTrials(int threads, Make make, Refine refine, Ends ends, Commit commit) {
    std::mutex m;
    std::condition_variable changed;
    std::deque<Trial> trials;  // trial i at i - dropped
    std::deque<char> ready;
    int dropped = 0, started = 0, committed = 0;
    int limit = INT_MAX;  // trials to commit: the stopping trial's number + 1
    std::atomic<int> posted{INT_MAX};  // limit, for the refinements to poll
    bool exhausted = false, failed = false;
    auto body = [&](int worker) {
        std::unique_lock<std::mutex> lk(m);
        try {
            for (;;) {
                if (failed) return;
                if (worker == 0 && committed < started && committed < limit && ready[static_cast<size_t>(committed - dropped)]) {
                    Trial& t = trials[static_cast<size_t>(committed - dropped)];
                    lk.unlock();
                    commit(t);
                    lk.lock();
                    ++committed;
                    while (dropped < committed) {
                        trials.pop_front();
                        ready.pop_front();
                        ++dropped;
                    }
                    continue;
                }
                if (!exhausted && started < limit) {
                    bool last = false;
                    std::optional<Trial> made = make(started, last);
                    if (!made) {
                        exhausted = true;
                        continue;
                    }
                    if (last) exhausted = true;
                    trials.push_back(std::move(*made));
                    ready.push_back(0);
                    const int i = started++;
                    Trial& t = trials.back();
                    lk.unlock();
                    const std::function<bool()> abandoned = [&posted, i] {
                        return posted.load(std::memory_order_relaxed) <= i;
                    };
                    refine(t, abandoned);
                    const bool stop = ends(t);
                    lk.lock();
                    ready[static_cast<size_t>(i - dropped)] = 1;
                    if (stop && i + 1 < limit) {
                        limit = i + 1;
                        posted.store(limit, std::memory_order_relaxed);
                    }
                    changed.notify_all();
                    continue;
                }
                // nothing left to start
                if (worker != 0) return;
                if (committed >= std::min(started, limit)) return;
                changed.wait(lk);
            }
        } catch (...) {
            if (!lk.owns_lock()) lk.lock();
            failed = true;
            changed.notify_all();
            throw;
        }
    };
    platform::runOnWorkers(threads, body);
}

}  // namespace zix::phasing
