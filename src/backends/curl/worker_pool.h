// A few threads that run queued jobs in order of arrival, with at most `perKeyLimit` jobs of one
// key running at once: a job whose key is at its limit waits, and later jobs of other keys pass
// it. Work run outside the pool, on a caller's own thread, can hold a slot of a key too
// (RunHolding), so the limit covers both.
//
// Destroying the pool waits for the jobs running now; each job still queued gets its `dropped`
// action (on the destroying thread) instead of running.
//
// In a build without threads (platform/threads.h) the pool has no workers: Post runs the job on
// the calling thread before it returns.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/threads.h"

namespace hueleaf {

class WorkerPool {
  public:
    struct Job {
        std::string key;                // jobs of one key share its limit
        std::function<void()> run;      // on a worker thread
        std::function<void()> dropped;  // instead of `run`, when the pool closes first; may be empty
    };

    // `perKeyLimit` 0: no limit per key.
    explicit WorkerPool(int threads, int perKeyLimit = 0) : perKeyLimit_(perKeyLimit > 0 ? perKeyLimit : 0) {
        if constexpr (!kThreadsAvailable) return;
        for (int i = 0; i < (threads > 0 ? threads : 1); ++i) workers_.emplace_back([this] { Loop(); });
    }
    ~WorkerPool() {
        std::deque<Job> left;
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            left.swap(jobs_);
        }
        changed_.notify_all();
        for (std::thread& worker : workers_) worker.join();
        for (Job& job : left) {
            if (job.dropped) job.dropped();
        }
    }
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void Post(Job job) {
        if constexpr (!kThreadsAvailable) {
            job.run();
            return;
        }
        bool queued = false;
        {
            std::lock_guard lock(mutex_);
            if (!stopping_) {
                jobs_.push_back(std::move(job));
                queued = true;
            }
        }
        if (!queued) {
            if (job.dropped) job.dropped();
            return;
        }
        changed_.notify_all();
    }

    // A job with no key (sharing the empty key's limit) and nothing to do when dropped.
    void Post(std::function<void()> run) { Post(Job{std::string(), std::move(run), nullptr}); }

    // Runs `work` on the calling thread once `key` has a free slot, holding the slot meanwhile.
    template <class Work>
    decltype(auto) RunHolding(const std::string& key, Work&& work) {
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return stopping_ || HasRoom(key); });
            ++running_[key];
        }
        struct Release {
            WorkerPool* pool;
            const std::string& key;
            ~Release() { pool->Finished(key); }
        } release{this, key};
        return std::forward<Work>(work)();
    }

  private:
    bool HasRoom(const std::string& key) const {
        if (perKeyLimit_ == 0) return true;
        const auto found = running_.find(key);
        return found == running_.end() || found->second < perKeyLimit_;
    }

    void Finished(const std::string& key) {
        {
            std::lock_guard lock(mutex_);
            const auto found = running_.find(key);
            if (found != running_.end() && --found->second <= 0) running_.erase(found);
        }
        changed_.notify_all();
    }

    void Loop() {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex_);
                auto next = jobs_.end();
                changed_.wait(lock, [&] {
                    if (stopping_) return true;
                    for (next = jobs_.begin(); next != jobs_.end(); ++next) {
                        if (HasRoom(next->key)) return true;
                    }
                    return false;
                });
                if (stopping_) return;
                job = std::move(*next);
                jobs_.erase(next);
                ++running_[job.key];
            }
            job.run();
            Finished(job.key);
        }
    }

    const int perKeyLimit_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> jobs_;
    std::map<std::string, int> running_;  // jobs and RunHolding calls under way, by key
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace hueleaf
