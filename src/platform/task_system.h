// TaskSystem: the threads a library may spread one piece of work over. Libraries never start
// threads of their own: their settings take a TaskSystem (not owned) and ParallelFor
// (parallel_for.h) runs over it; the caller picks which one, as Box2D's world definition takes
// its task callbacks. The app owns one JobSystem (job_system.h); tools, tests and benchmarks make
// their own. Null, or a system of one thread, runs everything inline on the calling thread.
#pragma once

#include <cstddef>

namespace hueleaf {

class TaskSystem {
  public:
    // One index of a Run: task(context, index). It must not throw (ParallelFor catches what its
    // function throws and rethrows it once the Run has ended).
    using Task = void (*)(void* context, size_t index);

    virtual ~TaskSystem() = default;

    // Threads a Run spreads over at most, the calling one included (1: all of it inline). Work
    // that cuts itself into pieces sizes them from this; the results never depend on it.
    virtual int Concurrency() const noexcept = 0;

    // Calls task(context, i) once for every i in 0 .. count - 1, on the calling thread and on
    // whichever workers are idle, and returns once every call has ended. Any thread may call it,
    // a task of another Run too: the calling thread takes indices itself, so a Run never waits
    // for a worker that is busy elsewhere.
    virtual void Run(size_t count, Task task, void* context) = 0;
};

// The threads `tasks` spreads a Run over: 1 for none.
inline int ConcurrencyOf(const TaskSystem* tasks) noexcept {
    return tasks ? tasks->Concurrency() : 1;
}

}  // namespace hueleaf
