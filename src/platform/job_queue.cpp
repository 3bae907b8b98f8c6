/*
 * Runs posted jobs on a fixed set of threads that share one deque under mutex_. Post appends a job
 * and wakes a worker; Work sleeps until a job arrives or stopping_ is set, then runs the front job
 * with the lock released, so a job may itself call Post. The destructor sets stopping_, empties
 * the deque and joins.
 */
#include "platform/job_queue.h"

#include <algorithm>
#include <exception>
#include <string>
#include <utility>

#include "platform/log.h"

namespace hueleaf {

JobQueue::JobQueue(int threads) {
    // Zero or a negative count still gives one worker.
    const int count = std::max(1, threads);
    workers_.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) workers_.emplace_back([this] { Work(); });
}

JobQueue::~JobQueue() {
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        dropped.swap(jobs_);
    }
    // Running jobs poll this atomic without the lock; workers and Post read stopping_ under
    // mutex_.
    stoppingFlag_.store(true, std::memory_order_relaxed);
    wake_.notify_all();
    for (std::thread& worker : workers_) worker.join();
    // What the dropped jobs hold goes here, outside the lock.
}

void JobQueue::Post(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void JobQueue::Work() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        try {
            job();
        } catch (const std::exception& e) {
            Log::Error(std::string("Job: ") + e.what());
        } catch (...) {
            Log::Error("Job: an unknown exception");
        }
    }
}

}  // namespace hueleaf
