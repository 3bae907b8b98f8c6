// BackgroundWriter: the replacing writes of the data folder, made on a thread of their own so
// that the frame never waits for the disk.
//
//     BackgroundWriter writer;
//     writer.Write(path, [record] { return Encode(record); });   // returns at once
//     ...
//     writer.WaitFor(path);   // before reading the file again (the newest bytes are on disk)
//     writer.Flush();         // before quitting or going to the background
//     writer.Write(path, produce, [](bool written) { ... });   // told once it is on disk
//
// Each write replaces its file atomically (Files::WriteAtomic). Writes of one file are made in
// the order they were handed over, and a write still waiting when a newer one of the same file
// arrives is dropped for the newer one (only the newest content matters). The bytes may be made
// on the writer thread (`Produce`), so encoding leaves the frame too. A failed write is logged
// and tried once more; a second failure is logged and leaves the old file. The destructor
// finishes every write handed over.
//
// A write may carry a `Done`, called on the writer thread (no lock held) once the file holds
// that content or a newer one that replaced it before it was written: true when that write was
// made, false when it failed or its producer gave nothing. Flush and WaitFor return only after
// the Done of the writes they waited for has returned.
//
// In a build without threads (platform/threads.h) there is no writer thread: Write makes the
// write, and calls its Done, before it returns.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace hueleaf {

class BackgroundWriter {
  public:
    // Makes the bytes to write; none: nothing is written (the reason logged by the producer).
    using Produce = std::function<std::optional<std::vector<uint8_t>>()>;
    // Told whether the write (or the newer one that replaced it) reached the disk.
    using Done = std::function<void(bool written)>;

    BackgroundWriter();
    ~BackgroundWriter();
    BackgroundWriter(const BackgroundWriter&) = delete;
    BackgroundWriter& operator=(const BackgroundWriter&) = delete;

    // Hands a write of `path` over; returns at once.
    void Write(std::string path, Produce produce, Done done = {});
    void Write(std::string path, std::vector<uint8_t> bytes);
    // Returns once no write of `path` is waiting or being made.
    void WaitFor(const std::string& path);
    // Returns once every write handed over so far has been made (or has failed).
    void Flush();

    // Writes that failed twice since the start (for tests and the log's summary).
    int Failures() const;

  private:
    void Run();
    // Makes every waiting write on the calling thread (the build without threads).
    void WriteWaitingInline();
    // Makes the oldest waiting write; `lock` holds mutex_, and is let go meanwhile.
    void WriteOldest(std::unique_lock<std::mutex>& lock);

    mutable std::mutex mutex_;
    std::condition_variable wake_;   // the thread: work arrived or stop
    std::condition_variable idle_;   // waiters: a write finished
    std::deque<std::string> order_;  // paths with a waiting write, oldest first, each once
    struct Pending {
        Produce produce;
        std::vector<Done> done;  // of this write and of those it replaced
    };
    std::unordered_map<std::string, Pending> waiting_;
    std::string running_;  // the path being written now; empty: none
    bool stop_ = false;
    int failures_ = 0;
    bool writingInline_ = false;
    std::thread thread_;  // none in a build without threads
};

}  // namespace hueleaf
