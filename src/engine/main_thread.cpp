/*
 * Hands functions posted by other threads to the engine through one mutex-guarded list. Post
 * appends under the lock. Drain swaps the list out and runs it with the lock released, so posted
 * work may itself call Post without deadlock.
 */
#include "engine/main_thread.h"

#include <mutex>
#include <thread>
#include <vector>

#include "platform/log.h"

namespace hueleaf {

namespace {

struct Queue {
    std::mutex mutex;
    std::vector<std::function<void()>> pending;
    // Set when the first call to TheQueue builds the queue, so the thread making that call counts
    // as the main one.
    std::thread::id mainThread = std::this_thread::get_id();
};

Queue& TheQueue() {
    static Queue* queue = new Queue();  // never freed: other threads may post during exit
    return *queue;
}

}  // namespace

void MainThread::Post(std::function<void()> work) {
    if (!work) return;
    Queue& q = TheQueue();
    std::lock_guard lock(q.mutex);
    q.pending.push_back(std::move(work));
}

int MainThread::Drain() {
    Queue& q = TheQueue();
    std::vector<std::function<void()>> work;
    {
        std::lock_guard lock(q.mutex);
        work.swap(q.pending);
    }
    for (auto& item : work) {
        try {
            item();
        } catch (const std::exception& e) {
            Log::Error(std::string("MainThread: posted work threw: ") + e.what());
        } catch (...) {
            Log::Error("MainThread: posted work threw an unknown exception");
        }
    }
    // Items that threw are counted too.
    return static_cast<int>(work.size());
}

bool MainThread::HasWork() {
    Queue& q = TheQueue();
    std::lock_guard lock(q.mutex);
    return !q.pending.empty();
}

bool MainThread::IsMainThread() {
    return std::this_thread::get_id() == TheQueue().mainThread;
}

}  // namespace hueleaf
