/*
 * Runs loops and steps on threads that are kept from one call to the next. parallelFor hands out
 * indexes through a shared counter and gives its body to runOnWorkers, which uses the pool or, for
 * a nested call or a pool in use, calls the body for each worker in turn. In the pool the caller
 * is worker 0 and waits for the helpers, so a body may refer to the caller's locals. An exception
 * from a body reaches the caller.
 */
#include "platform/workers.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace zix::platform {

namespace {

thread_local bool insideWorker = false;

class Pool {
public:
    // Runs one step; false when the pool is taken by another thread.
    bool run(int workers, const std::function<void(int)>& body) {
        // A pool in use is not waited for, as the caller can do the step alone. insideWorker keeps
        // a thread from trying this mutex while it holds it.
        std::unique_lock<std::mutex> busy(busy_, std::try_to_lock);
        if (!busy.owns_lock()) return false;
        const int helpers = workers - 1;
        {
            std::lock_guard<std::mutex> lk(m_);
            // Four workers need helpers 1 to 3. Threads started here block on m_ until the step's
            // fields are set.
            while (static_cast<int>(threads_.size()) < helpers) {
                const int index = static_cast<int>(threads_.size()) + 1;
                threads_.emplace_back([this, index] { loop(index); });
            }
            body_ = &body;
            helpers_ = helpers;
            running_ = helpers;
            error_ = nullptr;
            ++generation_;
        }
        wake_.notify_all();
        std::exception_ptr own;
        insideWorker = true;
        try {
            body(0);
        } catch (...) {
            own = std::current_exception();
        }
        insideWorker = false;
        std::unique_lock<std::mutex> lk(m_);
        // Needed even after body(0) threw, because helpers may still be using body.
        done_.wait(lk, [this] { return running_ == 0; });
        body_ = nullptr;
        std::exception_ptr err = own ? own : error_;
        error_ = nullptr;
        lk.unlock();
        if (err) std::rethrow_exception(err);
        return true;
    }

private:
    void loop(int index) {
        insideWorker = true;
        unsigned long long seen = 0;
        std::unique_lock<std::mutex> lk(m_);
        for (;;) {
            // Comparing step numbers ignores false wake-ups and keeps a helper from running one
            // step twice.
            wake_.wait(lk, [&] { return generation_ != seen; });
            seen = generation_;
            if (index > helpers_) continue;
            const std::function<void(int)>* body = body_;
            lk.unlock();
            std::exception_ptr err;
            try {
                (*body)(index);
            } catch (...) {
                err = std::current_exception();
            }
            lk.lock();
            if (err && !error_) error_ = err;
            if (--running_ == 0) done_.notify_one();
        }
    }

    std::mutex busy_;  // held by the thread whose step runs
    std::mutex m_;
    std::condition_variable wake_, done_;
    std::vector<std::thread> threads_;
    const std::function<void(int)>* body_ = nullptr;
    int helpers_ = 0, running_ = 0;
    unsigned long long generation_ = 0;
    std::exception_ptr error_;
};

// The pool lives until the process ends: its threads wait on it at exit.
Pool& pool() {
    // Destroying a std::thread that was not joined ends the program, so the pool is never deleted.
    static Pool* p = new Pool;
    return *p;
}

}  // namespace

int defaultThreadCount() {
    if (const char* v = std::getenv("ZIX97_THREADS")) {
        int n = std::atoi(v);
        // Text that is not a number gives 0 and falls through to the hardware's count.
        if (n > 0) return n;
    }
    unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? static_cast<int>(n) : 1;
}

void runOnWorkers(int workers, const std::function<void(int)>& body) {
    if (workers > 1 && !insideWorker && pool().run(workers, body)) return;
    for (int w = 0; w < std::max(workers, 1); ++w) body(w);
}

void parallelFor(int first, int last, int threads, const std::function<void(int)>& work) {
    const int count = last - first;
    if (count <= 0) return;
    const int workers = std::clamp(threads, 1, count);
    if (workers == 1) {
        for (int i = first; i < last; ++i) work(i);
        return;
    }
    std::atomic<int> next{first};
    std::atomic<bool> failed{false};
    runOnWorkers(workers, [&](int) {
        try {
            // After a failure the other workers finish their current index and take no more, so
            // some indexes may never run.
            for (int i = next.fetch_add(1); i < last && !failed.load(); i = next.fetch_add(1)) work(i);
        } catch (...) {
            failed = true;
            throw;
        }
    });
}

}  // namespace zix::platform
