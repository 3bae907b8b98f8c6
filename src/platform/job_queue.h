// JobQueue: worker threads for long work that must not hold up the frame (a picture's import and
// tessellation). The app owns the one queue and hands it down; game code posts jobs to it and
// hears of their end through the engine's main-thread queue.
//
//     JobQueue jobs(1);
//     jobs.Post([job] { job->Run(); });   // runs on a worker, in order of posting
//
// Destroying the queue drops the jobs not started yet, raises Stopping() and waits for the jobs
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

namespace hueleaf {

class JobQueue {
  public:
    explicit JobQueue(int threads = 1);
    ~JobQueue();
    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    // Any thread. An exception that escapes a job is logged and ends that job only.
    void Post(std::function<void()> job);
    // Set once the queue is going: the jobs running then should end soon.
    const std::atomic<bool>& Stopping() const noexcept { return stoppingFlag_; }

  private:
    void Work();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::atomic<bool> stoppingFlag_{false};
    std::vector<std::thread> workers_;
};

}  // namespace hueleaf
