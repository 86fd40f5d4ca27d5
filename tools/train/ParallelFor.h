#pragma once
// Runs fn(i) for i in [0, count) on `threads` threads (the caller's among
// them). Work items are independent and write only their own results, so
// the outcome does not depend on the thread count. `tick` is called after
// each item, one call at a time.

#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace train {

inline void parallelFor(size_t count, unsigned threads, const std::function<void(size_t)>& fn,
                        const std::function<void()>& tick = {}) {
    std::atomic<size_t> next{0};
    std::mutex tickLock;
    auto work = [&] {
        for (size_t i = next++; i < count; i = next++) {
            fn(i);
            if (tick) {
                std::lock_guard<std::mutex> lock(tickLock);
                tick();
            }
        }
    };
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();
}

} // namespace train
