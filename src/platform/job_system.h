// JobSystem: the process's worker threads, for both kinds of work that must not hold up the
// frame or one core: long jobs posted to run on their own (a picture's import and tessellation, a
// timelapse, an import), and the Runs of ParallelFor that libraries spread their work over (it is
// their TaskSystem). The app owns one, sized from the CPU affinity, and hands it down; tools,
// tests and benchmarks make their own.
//
//     JobSystem jobs(JobSystem::WorkersForThisProcess());
//     jobs.Post([job] { job->Run(); });                    // on a worker, in order of posting
//     ParallelFor(&jobs, bands, [&](size_t b) { ... });    // here and on the idle workers
//
// Idle workers take the indices of a Run before a posted job: someone waits on a Run. With zero
// workers everything runs inline on the calling thread, Post included (a build without threads).
//
// Destroying the system drops the jobs not started yet, raises Stopping() and waits for the jobs
// running now: a job that may run long watches that flag (the picture load's budget does) as
// well as its owner's own way to stop it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/task_system.h"

namespace hueleaf {

class JobSystem final : public TaskSystem {
  public:
    // `workers` threads besides the callers' (0 or less: none).
    explicit JobSystem(int workers);
    ~JobSystem() override;
    JobSystem(const JobSystem&) = delete;
    JobSystem& operator=(const JobSystem&) = delete;

    // Workers for this process: one fewer than the hardware threads of its CPU affinity, the
    // caller of a Run being the last.
    static int WorkersForThisProcess();

    int Workers() const noexcept { return static_cast<int>(workers_.size()); }
    int Concurrency() const noexcept override { return Workers() + 1; }
    void Run(size_t count, Task task, void* context) override;

    // Any thread. Jobs start in order of posting, on as many workers as are idle. An exception
    // that escapes a job is logged and ends that job only. Dropped once the system is going.
    void Post(std::function<void()> job);
    // Set once the system is going: the jobs running then should end soon.
    const std::atomic<bool>& Stopping() const noexcept { return stoppingFlag_; }

  private:
    struct Batch;
    void Work();
    static void Drain(Batch& batch);

    std::mutex mutex_;
    std::condition_variable wake_;    // a worker: a Run or a job is waiting, or the system goes
    std::condition_variable helped_;  // a Run's caller: a worker left its batch
    std::vector<Batch*> batches_;     // Runs under way, each held by its caller until it ends
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::atomic<bool> stoppingFlag_{false};
    std::vector<std::thread> workers_;
};

}  // namespace hueleaf
