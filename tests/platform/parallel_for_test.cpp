// ParallelFor over the job system: every index once, the error path (an exception from one index
// is rethrown only after every worker left the Run), Runs nested in Runs and in posted jobs, and
// a system of zero workers, which runs everything inline on the calling thread.
#include "platform/parallel_for.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/job_system.h"

namespace hueleaf {
namespace {

TEST(ParallelForTest, RunsEveryIndexOnceOnTheCallerAndTheWorkers) {
    JobSystem jobs(3);
    EXPECT_EQ(jobs.Concurrency(), 4);
    std::vector<std::atomic<int>> seen(1000);
    std::mutex mutex;
    std::set<std::thread::id> threads;
    ParallelFor(&jobs, seen.size(), [&](size_t i) {
        ++seen[i];
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        std::lock_guard lock(mutex);
        threads.insert(std::this_thread::get_id());
    });
    for (const auto& s : seen) EXPECT_EQ(s.load(), 1);
    EXPECT_GT(threads.size(), 1u);  // the workers took part
    EXPECT_LE(threads.size(), 4u);  // and no thread was started for the call
}

TEST(ParallelForTest, ExceptionIsRethrownAfterTheOtherWorkersEnd) {
    JobSystem jobs(3);
    std::atomic<int> running{0};
    std::atomic<int> finished{0};
    auto run = [&] {
        ParallelFor(&jobs, 64, [&](size_t i) {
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

TEST(ParallelForTest, FirstOfSeveralExceptionsIsKeptWithOrWithoutWorkers) {
    for (int workers : {0, 2}) {
        JobSystem jobs(workers);
        std::atomic<int> thrown{0};
        EXPECT_THROW(ParallelFor(&jobs, 16,
                                 [&](size_t) {
                                     ++thrown;
                                     throw std::logic_error("each");
                                 }),
                     std::logic_error);
        EXPECT_EQ(thrown.load(), 16) << workers;  // every index still ran
    }
}

// A Run inside a Run's index, and Runs from jobs that occupy every worker, still end: the caller
// of a Run takes its indices itself and never waits for a worker busy elsewhere.
TEST(ParallelForTest, NestedRunsAndRunsFromPostedJobsEnd) {
    JobSystem jobs(2);
    std::atomic<int> inner{0};
    ParallelFor(&jobs, 8, [&](size_t) { ParallelFor(&jobs, 50, [&](size_t) { ++inner; }); });
    EXPECT_EQ(inner.load(), 400);

    std::atomic<int> done{0};
    std::atomic<int> sum{0};
    for (int j = 0; j < 4; ++j)
        jobs.Post([&] {
            ParallelFor(&jobs, 100, [&](size_t i) { sum += static_cast<int>(i); });
            ++done;
        });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (done.load() < 4 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(done.load(), 4);
    EXPECT_EQ(sum.load(), 4 * 4950);
}

TEST(ParallelForTest, ZeroWorkersRunEverythingInlineOnTheCallingThread) {
    JobSystem jobs(0);
    EXPECT_EQ(jobs.Concurrency(), 1);
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<size_t> order;
    ParallelFor(&jobs, 5, [&](size_t i) {
        EXPECT_EQ(std::this_thread::get_id(), caller);
        order.push_back(i);
    });
    EXPECT_EQ(order, (std::vector<size_t>{0, 1, 2, 3, 4}));
    bool ran = false;
    jobs.Post([&] { ran = std::this_thread::get_id() == caller; });
    EXPECT_TRUE(ran);  // before Post returned
    // A null system is the same.
    order.clear();
    ParallelFor(nullptr, 3, [&](size_t i) { order.push_back(i); });
    EXPECT_EQ(order, (std::vector<size_t>{0, 1, 2}));
}

#if defined(__linux__)
// Pinned to one CPU (as `taskset -c 0` does), the process gets no worker, however many the
// machine has.
TEST(JobSystemTest, WorkersForThisProcessFollowTheCpuAffinity) {
    cpu_set_t all;
    CPU_ZERO(&all);
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(AvailableHardwareThreads(), CPU_COUNT(&all));
    int first = 0;
    while (!CPU_ISSET(first, &all)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    EXPECT_EQ(AvailableHardwareThreads(), 1);
    EXPECT_EQ(JobSystem::WorkersForThisProcess(), 0);
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
}
#endif

}  // namespace
}  // namespace hueleaf
