// The background writer's ordering: what WaitFor and Flush wait for, and in which order writes of
// one file reach the disk.
#include "catalog/background_writer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "test_support.h"

namespace hueleaf {
namespace {

using test::ReadText;
using test::ScratchFolder;
using test::WriteText;

std::vector<uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// Holds the writer thread inside a producer until released.
class Latch {
  public:
    void Open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    void Wait() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return open_; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

TEST(BackgroundWriterTest, WaitForReturnsAfterTheNewestContentAndItsDone) {
    ScratchFolder folder("writer-wait");
    const std::string path = folder.File("a.txt");
    BackgroundWriter writer;
    Latch latch;
    std::atomic<int> doneCalls{0};
    // The first write holds the thread, so the next two wait behind it and the third replaces
    // the second.
    writer.Write(path, [&]() -> std::optional<std::vector<uint8_t>> {
        latch.Wait();
        return Bytes("one");
    });
    writer.Write(
        path, [] { return std::optional(Bytes("two")); },
        [&](bool written) {
            EXPECT_TRUE(written);
            ++doneCalls;
        });
    writer.Write(
        path, [] { return std::optional(Bytes("three")); },
        [&](bool written) {
            EXPECT_TRUE(written);
            ++doneCalls;
        });
    latch.Open();
    writer.WaitFor(path);
    EXPECT_EQ(ReadText(path), "three");
    EXPECT_EQ(doneCalls.load(), 2);  // the replaced write is told too, before WaitFor returns
}

TEST(BackgroundWriterTest, FlushWaitsForEveryFileInHandOverOrder) {
    ScratchFolder folder("writer-flush");
    BackgroundWriter writer;
    std::mutex mutex;
    std::vector<std::string> made;
    for (const char* name : {"c", "a", "b"}) {
        writer.Write(folder.File(name), [&, name] {
            std::lock_guard lock(mutex);
            made.push_back(name);
            return std::optional(Bytes(name));
        });
    }
    writer.Flush();
    EXPECT_EQ(made, (std::vector<std::string>{"c", "a", "b"}));
    for (const char* name : {"a", "b", "c"}) EXPECT_EQ(ReadText(folder.File(name)), name);
    EXPECT_EQ(writer.Failures(), 0);
}

TEST(BackgroundWriterTest, ProducerThatGivesNothingLeavesTheFileAndSaysSo) {
    ScratchFolder folder("writer-none");
    const std::string path = folder.File("kept.txt");
    WriteText(path, "old");
    BackgroundWriter writer;
    std::optional<bool> told;
    writer.Write(
        path, [] { return std::optional<std::vector<uint8_t>>(); }, [&](bool written) { told = written; });
    writer.Flush();
    EXPECT_EQ(told, false);
    EXPECT_EQ(ReadText(path), "old");
}

}  // namespace
}  // namespace hueleaf
