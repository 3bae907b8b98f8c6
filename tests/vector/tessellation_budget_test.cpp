// The tessellation budget: a tangled fill stops past its work limit, past its memory limit, or
// soon after it is cancelled from another thread, and ordinary drawings never come near it.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/job_system.h"
#include "vector/benchmark_drawing.h"
#include "vector/vector.h"

namespace hueleaf {
namespace {

using Clock = std::chrono::steady_clock;

SvgScene Imported(const std::string& text) {
    SvgImportResult r = ImportSvg(text);
    EXPECT_TRUE(r.ok) << r.error;
    return std::move(r.scene);
}

// What stopped TessellateScene under `budget`, over `threads` threads; None when it finished.
TessellationBudget::Stop StopOf(const SvgScene& scene, TessellationBudget& budget, int threads = 1,
                                TessellationOptions options = {}) {
    JobSystem jobs(threads - 1);
    options.tasks = &jobs;
    options.budget = &budget;
    try {
        TessellateScene(scene, options);
    } catch (const TessellationStopped& stopped) {
        EXPECT_EQ(stopped.reason(), budget.Stopped());
        return stopped.reason();
    }
    return TessellationBudget::Stop::None;
}

TEST(TessellationBudget, LimitsStopATangledFillAndLeaveOrdinaryDrawingsAlone) {
    const SvgScene tangled = Imported(GenerateTangledPath(300, 5));
    const SvgScene drawing = Imported(GenerateBenchmarkDrawing(3000, 1, 24));
    struct Case {
        const char* what;
        const SvgScene& scene;
        TessellationBudget::Limits limits;
        int threads;
        TessellationBudget::Stop stop;
    };
    const Case cases[] = {
        {"tangled, work", tangled, {.work = 20'000}, 1, TessellationBudget::Stop::OverWork},
        {"tangled, memory", tangled, {.memoryBytes = 4096}, 1, TessellationBudget::Stop::OverMemory},
        {"tangled, default", tangled, {}, 1, TessellationBudget::Stop::None},
        {"drawing, work, 4 threads", drawing, {.work = 100'000}, 4, TessellationBudget::Stop::OverWork},
        {"drawing, default, 4 threads", drawing, {}, 4, TessellationBudget::Stop::None},
    };
    for (const Case& c : cases) {
        TessellationBudget budget(c.limits);
        EXPECT_EQ(StopOf(c.scene, budget, c.threads), c.stop) << c.what;
        if (c.stop == TessellationBudget::Stop::None) {
            // At least a hundred times under the default limits.
            EXPECT_LT(budget.WorkDone() * 100, TessellationBudget::Limits{}.work) << c.what;
            EXPECT_LT(budget.MemoryHeld() * 20, TessellationBudget::Limits{}.memoryBytes) << c.what;
        }
    }
}

TEST(TessellationBudget, TangledFillsOfThousandsOfPointsAreRefusedAsSoonAsTheBudgetIsSpent) {
    // Unbudgeted, forty fills through 1,500 random points take seconds; the default budget is
    // spent in about a second of an optimised build, and the tessellation stops right there (past
    // the limit by what one union was charged before it ran, at most).
    const SvgScene tangled = Imported(GenerateTangledPath(1500, 22, 40));
    TessellationBudget budget;
    EXPECT_EQ(StopOf(tangled, budget), TessellationBudget::Stop::OverWork);
    EXPECT_LT(budget.WorkDone(), budget.limits().work + 5'000'000);
    // Thousands of points whose edges all cross one another in one spot (lines left whole): one
    // union would take seconds out of any budget's reach, so the drawing is refused before it,
    // however large the budget.
    TessellationBudget unbounded({.work = UINT64_MAX / 2, .memoryBytes = UINT64_MAX});
    TessellationOptions whole;
    whole.stepDistance = 1e6f;
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(StopOf(Imported(GenerateTangledPath(6000, 3)), unbounded, 1, whole),
              TessellationBudget::Stop::OverWork);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
}

TEST(TessellationBudget, CancellingFromAnotherThreadStopsTheTessellationSoon) {
    const SvgScene tangled = Imported(GenerateTangledPath(1500, 22, 40));
    // Work enough for seconds: only the cancel stops it.
    TessellationBudget budget({.work = UINT64_MAX, .memoryBytes = UINT64_MAX});
    Clock::time_point cancelled;
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        cancelled = Clock::now();
        budget.Cancel();
    });
    const TessellationBudget::Stop stop = StopOf(tangled, budget);
    const Clock::time_point stopped = Clock::now();
    canceller.join();
    EXPECT_EQ(stop, TessellationBudget::Stop::Cancelled);
    EXPECT_LT(stopped - cancelled, std::chrono::milliseconds(500));
}

}  // namespace
}  // namespace hueleaf
