#include "platform/job_system.h"

#include <algorithm>
#include <exception>
#include <string>
#include <utility>

#include "platform/log.h"
#include "platform/parallel_for.h"

namespace hueleaf {

// One Run: its indices are taken one at a time by whoever works on it. It lives on its caller's
// stack; a worker only reaches it through batches_, under the mutex, and the caller takes it out
// of there and waits for its helpers to leave before returning.
struct JobSystem::Batch {
    Task task = nullptr;
    void* context = nullptr;
    size_t count = 0;
    std::atomic<size_t> next{0};
    int helpers = 0;  // workers inside Drain; under the mutex
};

namespace {

void RunJob(const std::function<void()>& job) {
    try {
        job();
    } catch (const std::exception& e) {
        Log::Error(std::string("Job: ") + e.what());
    } catch (...) {
        Log::Error("Job: an unknown exception");
    }
}

}  // namespace

JobSystem::JobSystem(int workers) {
    const int count = std::max(0, workers);
    workers_.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) workers_.emplace_back([this] { Work(); });
}

JobSystem::~JobSystem() {
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        dropped.swap(jobs_);
    }
    stoppingFlag_.store(true, std::memory_order_relaxed);
    wake_.notify_all();
    for (std::thread& worker : workers_) worker.join();
    // What the dropped jobs hold goes here, outside the lock.
}

int JobSystem::WorkersForThisProcess() {
    return AvailableHardwareThreads() - 1;
}

void JobSystem::Drain(Batch& batch) {
    for (size_t i = batch.next.fetch_add(1); i < batch.count; i = batch.next.fetch_add(1))
        batch.task(batch.context, i);
}

void JobSystem::Run(size_t count, Task task, void* context) {
    if (workers_.empty() || count <= 1) {
        for (size_t i = 0; i < count; ++i) task(context, i);
        return;
    }
    Batch batch;
    batch.task = task, batch.context = context, batch.count = count;
    {
        std::lock_guard lock(mutex_);
        batches_.push_back(&batch);
    }
    // As many workers as there are indices for besides this thread's first.
    if (count - 1 >= workers_.size()) {
        wake_.notify_all();
    } else {
        for (size_t i = 0; i < count - 1; ++i) wake_.notify_one();
    }
    Drain(batch);
    std::unique_lock lock(mutex_);
    batches_.erase(std::find(batches_.begin(), batches_.end(), &batch));
    helped_.wait(lock, [&] { return batch.helpers == 0; });
}

void JobSystem::Post(std::function<void()> job) {
    if (workers_.empty()) {
        if (!stoppingFlag_.load(std::memory_order_relaxed)) RunJob(job);
        return;
    }
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void JobSystem::Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        // A Run first: its caller is waiting. One going on while the system stops is still
        // helped, so that it ends as soon as it can.
        Batch* batch = nullptr;
        for (Batch* b : batches_)
            if (b->next.load(std::memory_order_relaxed) < b->count) {
                batch = b;
                break;
            }
        if (batch) {
            ++batch->helpers;
            lock.unlock();
            Drain(*batch);
            lock.lock();
            if (--batch->helpers == 0) helped_.notify_all();
            continue;
        }
        if (stopping_) return;
        if (!jobs_.empty()) {
            std::function<void()> job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            RunJob(job);
            job = nullptr;  // what it holds goes before the lock is taken again
            lock.lock();
            continue;
        }
        wake_.wait(lock);
    }
}

}  // namespace hueleaf
