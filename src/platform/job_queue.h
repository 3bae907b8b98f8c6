// JobQueue: worker threads for long work that must not hold up the frame (a picture's import and
// tessellation). The app owns the one queue and hands it down; game code posts jobs to it and
// hears of their end through the engine's main-thread queue.
//
//     JobQueue jobs(1);
//     jobs.Post([job] { job->Run(); });   // runs on a worker, in order of posting
//
// Destroying the queue drops the jobs not started yet and waits for those running now: a job
// that may run long gives its owner a way to stop it (the picture load's budget), and the owner
// stops it before the queue goes.
#pragma once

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

  private:
    void Work();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace hueleaf
