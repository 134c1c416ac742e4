/*
 * Threads claim chunk numbers one at a time from a shared atomic counter, so a slow chunk does not
 * hold back the other threads.
 */
#include "phasing/chunks.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace zix::phasing {

void runChunks(int first, int last, int threads, const std::function<void(int)>& work) {
    const int count = last - first;
    if (count <= 0) return;
    const int workers = std::clamp(threads, 1, count);
    if (workers == 1) {
        for (int c = first; c < last; ++c) work(c);
        return;
    }
    std::atomic<int> next{first};
    auto loop = [&] {
        for (int c = next.fetch_add(1); c < last; c = next.fetch_add(1)) work(c);
    };
    std::vector<std::thread> pool;
    pool.reserve(static_cast<size_t>(workers - 1));
    for (int w = 1; w < workers; ++w) pool.emplace_back(loop);
    // The calling thread takes chunks too, which is why the pool holds workers - 1 threads.
    loop();
    for (auto& t : pool) t.join();
}

}  // namespace zix::phasing
