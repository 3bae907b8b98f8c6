// ParallelFor: worker threads for one piece of work that ends before it returns (the picture
// loader's tessellation runs, the image builder's sprites, bands of rows rasterised or encoded).
#pragma once

#if defined(__linux__)
#include <sched.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/joining_thread.h"

namespace hueleaf {

// Runs fn(0) .. fn(count - 1) on up to `threads` threads, this one included, and returns when all
// are done. An exception from one of them is rethrown here after the others end.
template <class Fn>
void ParallelFor(size_t count, int threads, Fn&& fn) {
    const size_t workers = std::min(count, static_cast<size_t>(std::max(1, threads)));
    if (workers <= 1) {
        for (size_t i = 0; i < count; ++i) fn(i);
        return;
    }
    std::atomic<size_t> next{0};
    std::mutex errorMutex;
    std::exception_ptr error;
    auto work = [&] {
        for (size_t i = next++; i < count; i = next++) {
            try {
                fn(i);
            } catch (...) {
                std::lock_guard lock(errorMutex);
                if (!error) error = std::current_exception();
            }
        }
    };
    {
        std::vector<JoiningThread> pool;
        pool.reserve(workers - 1);
        for (size_t w = 1; w < workers; ++w) pool.emplace_back(work);
        work();
    }
    if (error) std::rethrow_exception(error);
}

// The hardware threads this process may run on: those of its CPU affinity mask where the system
// tells (a process pinned to two cores gets two), else all of the machine's.
inline int AvailableHardwareThreads() {
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
#endif
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

// Threads for `threads` as settings give it: 0 or less is one per hardware thread available.
inline int ResolveThreads(int threads) {
    if (threads > 0) return threads;
    return AvailableHardwareThreads();
}

}  // namespace hueleaf
