/*
 * Queues file writes by path and makes them one at a time, on the writer thread or, without
 * threads, inside the Write that hands them over. order_ keeps the turn of each path and waiting_
 * its newest content, so whenever mutex_ is free a path is in both or in neither. Both ways end in
 * WriteOldest, which lets the mutex go while it encodes, writes and reports, so a callback may
 * hand over more work.
 */
#include "catalog/background_writer.h"

#include "platform/files.h"
#include "platform/log.h"
#include "platform/threads.h"

namespace hueleaf {

BackgroundWriter::BackgroundWriter() {
    if constexpr (kThreadsAvailable) thread_ = std::thread([this] { Run(); });
}

BackgroundWriter::~BackgroundWriter() {
    {
        // Set under the mutex, or the thread could test its wait condition, miss the notification
        // and sleep on while join() waits for it.
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void BackgroundWriter::Write(std::string path, Produce produce, Done done) {
    {
        std::lock_guard lock(mutex_);
        auto [it, added] = waiting_.try_emplace(path);
        it->second.produce = std::move(produce);
        // The replaced content's callers hear of this newer content instead.
        if (done) it->second.done.push_back(std::move(done));
        // A path already waiting keeps its place; the one being written waits behind the others.
        if (added) order_.push_back(std::move(path));
    }
    wake_.notify_one();
    if constexpr (!kThreadsAvailable) WriteWaitingInline();
}

void BackgroundWriter::Write(std::string path, std::vector<uint8_t> bytes) {
    Write(std::move(path),
          [bytes = std::move(bytes)]() -> std::optional<std::vector<uint8_t>> { return bytes; });
}

// A Done must not wait for its own path: running_ keeps it until the callbacks have returned, so
// the wait would not end.
void BackgroundWriter::WaitFor(const std::string& path) {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] { return running_ != path && !waiting_.contains(path); });
}

void BackgroundWriter::Flush() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] { return running_.empty() && order_.empty(); });
}

int BackgroundWriter::Failures() const {
    std::lock_guard lock(mutex_);
    return failures_;
}

void BackgroundWriter::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stop_ || !order_.empty(); });
        if (order_.empty()) return;  // stopping, and nothing is left to write
        WriteOldest(lock);
    }
}

void BackgroundWriter::WriteWaitingInline() {
    std::unique_lock lock(mutex_);
    // A Done that hands over another write comes back here: the loop below already takes it.
    if (writingInline_) return;
    writingInline_ = true;
    while (!order_.empty()) WriteOldest(lock);
    writingInline_ = false;
}

void BackgroundWriter::WriteOldest(std::unique_lock<std::mutex>& lock) {
    running_ = std::move(order_.front());
    order_.pop_front();
    // Taken out of the map before the lock goes, so a Write of the same path made meanwhile starts
    // a new entry with a new turn instead of changing this one.
    auto node = waiting_.extract(running_);
    lock.unlock();

    bool ok = true;
    bool written = false;
    if (std::optional<std::vector<uint8_t>> bytes = node.mapped().produce()) {
        ok = Files::WriteAtomic(running_, *bytes);
        if (!ok) {
            Log::Warning("Background write of " + running_ + " failed; trying once more");
            ok = Files::WriteAtomic(running_, *bytes);
            if (!ok) Log::Error("Background write of " + running_ + " failed twice; the old file is kept");
        }
        written = ok;
    }
    for (Done& done : node.mapped().done) done(written);

    lock.lock();
    // A producer that gave nothing leaves ok true: its callbacks hear false, but it is not counted
    // as a failure.
    if (!ok) ++failures_;
    running_.clear();
    idle_.notify_all();
}

}  // namespace hueleaf
