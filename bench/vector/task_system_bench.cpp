// The job system against threads started for every call, as the vector library's work is spread:
// the generated 3,000-shape drawing imported and tessellated, and its sprite rendered to a
// 2048 x 2048 texture, each over JobSystem (workers started once, the caller taking part) and over
// a task system that starts its threads for each Run and joins them before returning (the peer,
// the way ParallelFor worked before there was a job system). Both have as many threads as the CPU
// affinity (run under `taskset -c 0,1` for two cores); the two take turns, repetition by
// repetition, so that a busy machine slows both alike.
//
//     task_system_bench
//
// Prints each median and its ratio to the peer's (target: at most 1).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/job_system.h"
#include "platform/log.h"
#include "platform/parallel_for.h"
#include "vector/benchmark_drawing.h"
#include "vector/vector.h"

namespace hueleaf {
namespace {

// The peer: threads started for each Run, one fewer than its concurrency, joined before it returns.
class ThreadsPerCall final : public TaskSystem {
  public:
    explicit ThreadsPerCall(int threads) : threads_(std::max(1, threads)) {}
    int Concurrency() const noexcept override { return threads_; }
    void Run(size_t count, Task task, void* context) override {
        std::atomic<size_t> next{0};
        auto work = [&] {
            for (size_t i = next++; i < count; i = next++) task(context, i);
        };
        std::vector<std::thread> started;
        for (size_t t = 1; t < std::min(count, static_cast<size_t>(threads_)); ++t)
            started.emplace_back(work);
        work();
        for (std::thread& thread : started) thread.join();
    }

  private:
    int threads_;
};

struct Shared {
    std::string svg;
    std::shared_ptr<Sprite> sprite;
    JobSystem jobs{JobSystem::WorkersForThisProcess()};
    ThreadsPerCall perCall{AvailableHardwareThreads()};
};

Shared& Data() {
    static Shared shared;
    if (!shared.sprite) {
        shared.svg = GenerateBenchmarkDrawing(3000, 1);
        shared.sprite = BuildSprite(TessellateScene(ImportSvg(shared.svg).scene, {}), SpriteSettings{});
    }
    return shared;
}

void ImportTessellate(benchmark::State& state, TaskSystem* tasks) {
    for (auto _ : state) {
        const SvgImportResult imported = ImportSvg(Data().svg);
        std::vector<Geometry> geometries = TessellateScene(imported.scene, {.tasks = tasks});
        benchmark::DoNotOptimize(geometries.data());
    }
}

void Render(benchmark::State& state, TaskSystem* tasks) {
    for (auto _ : state) {
        Texture texture = RenderSpriteToTexture(*Data().sprite, 2048, 2048, Material{}, tasks);
        benchmark::DoNotOptimize(texture.rgba.data());
    }
}

}  // namespace
}  // namespace hueleaf

int main(int argc, char** argv) {
    using namespace hueleaf;
    Log::SetPrintLevel(LogLevel::Warning);
    benchmark::Initialize(&argc, argv);
    Shared& s = Data();
    std::printf("threads: %d (the CPU affinity)\n", AvailableHardwareThreads());
    // One repetition of each in turn, the whole set a few times: the medians come from all turns.
    constexpr int kTurns = 7;
    for (int turn = 0; turn < kTurns; ++turn) {
        for (auto [name, fn] :
             {std::pair{"import_tessellate", &ImportTessellate}, std::pair{"render_2048", &Render}}) {
            for (auto [suffix, tasks] :
                 {std::pair{"/job_system", static_cast<TaskSystem*>(&s.jobs)},
                  std::pair{"/threads_per_call", static_cast<TaskSystem*>(&s.perCall)}})
                benchmark::RegisterBenchmark((std::string(name) + suffix).c_str(), fn, tasks)
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime()
                    ->Iterations(5);
        }
    }
    // Each registration is one turn: the median of a benchmark is over its turns.
    class TurnReporter : public benchmark::ConsoleReporter {
      public:
        std::map<std::string, std::vector<double>> times;
        void ReportRuns(const std::vector<Run>& runs) override {
            for (const Run& run : runs)
                if (!run.error_occurred && run.run_type == Run::RT_Iteration)
                    times[run.run_name.function_name].push_back(run.GetAdjustedRealTime());
            ConsoleReporter::ReportRuns(runs);
        }
        double Median(const std::string& name) {
            std::vector<double>& t = times[name];
            if (t.empty()) return 0;
            std::sort(t.begin(), t.end());
            return t[t.size() / 2];
        }
    } reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* name : {"import_tessellate", "render_2048"}) {
        const double ours = reporter.Median(std::string(name) + "/job_system");
        const double peer = reporter.Median(std::string(name) + "/threads_per_call");
        if (ours > 0 && peer > 0)
            std::printf("%s: job system %.1f ms, threads per call %.1f ms, ratio %.2f (target <= 1)\n", name,
                        ours, peer, ours / peer);
    }
    benchmark::Shutdown();
    return 0;
}
