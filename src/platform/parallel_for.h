// ParallelFor: one piece of work cut into indices that run over a TaskSystem and end before it
// returns (the picture loader's tessellation runs, the image builder's sprites, bands of rows
// rasterised or encoded). No thread is started here: the threads are the task system's.
#pragma once

#if defined(__linux__)
#include <sched.h>
#endif

#include <algorithm>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>

#include "platform/task_system.h"

#include "platform/joining_thread.h"

namespace hueleaf {

// Runs fn(0) .. fn(count - 1) over `tasks` (null: on this thread alone) and returns when all are
// done. Every index runs even when some throw; the first exception caught is rethrown here, once
// every index has ended.
template <class Fn>
void ParallelFor(TaskSystem* tasks, size_t count, Fn&& fn) {
    std::mutex errorMutex;
    std::exception_ptr error;
    auto one = [&](size_t i) {
        try {
            fn(i);
        } catch (...) {
            std::lock_guard lock(errorMutex);
            if (!error) error = std::current_exception();
        }
    };
    if (ConcurrencyOf(tasks) <= 1 || count <= 1) {
        for (size_t i = 0; i < count; ++i) one(i);
    } else {
        tasks->Run(
            count, [](void* context, size_t i) { (*static_cast<decltype(one)*>(context))(i); }, &one);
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

}  // namespace hueleaf
