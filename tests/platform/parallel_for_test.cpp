// ParallelFor's error path: an exception from one index is rethrown only after every worker ended.
#include "platform/parallel_for.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace hueleaf {
namespace {

TEST(ParallelForTest, RunsEveryIndexOnce) {
    std::vector<std::atomic<int>> seen(1000);
    ParallelFor(seen.size(), 4, [&](size_t i) { ++seen[i]; });
    for (const auto& s : seen) EXPECT_EQ(s.load(), 1);
}

TEST(ParallelForTest, ExceptionIsRethrownAfterTheOtherWorkersEnd) {
    std::atomic<int> running{0};
    std::atomic<int> finished{0};
    auto run = [&] {
        ParallelFor(64, 4, [&](size_t i) {
            ++running;
            if (i == 0) throw std::runtime_error("index 0");
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            ++finished;
            --running;
        });
    };
    try {
        run();
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "index 0");
    }
    // Only the index that threw is still counted as running: no worker outlived the call, and
    // the others went on with the indices left.
    EXPECT_EQ(running.load(), 1);
    EXPECT_EQ(finished.load(), 63);
}

TEST(ParallelForTest, FirstOfSeveralExceptionsIsKept) {
    std::atomic<int> thrown{0};
    EXPECT_THROW(ParallelFor(16, 3,
                             [&](size_t) {
                                 ++thrown;
                                 throw std::logic_error("each");
                             }),
                 std::logic_error);
    EXPECT_EQ(thrown.load(), 16);  // every index still ran
}

}  // namespace
}  // namespace hueleaf
