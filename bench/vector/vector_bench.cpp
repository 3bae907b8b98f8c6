// The vector pipeline on the generated 3,000-shape drawing, against rsvg-convert rendering the
// same file to a 2048 x 2048 PNG in the same run:
//   import_tessellate  SVG text -> geometries (what the colouring scene's set-up does)
//   render_2048        the tessellated drawing's sprite -> a 2048 x 2048 texture
//   build_sprite       geometries -> one sprite (reported, not part of a target)
//   build_part_sprites one sprite per geometry, as the colouring scene's parts (reported)
// rsvg-convert's time is the whole process (start-up, parse, render, PNG write).
// At the end: medians, our median over rsvg-convert's (target: at most 0.5 each), and the peak
// heap in use while importing, tessellating and building the sprite, per 1,000 shapes.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "bench_jobs.h"
#include "platform/job_system.h"
#include "platform/log.h"
#include "vector/benchmark_drawing.h"
#include "vector/vector.h"

// posix_spawn takes the environment explicitly; passing this one gives rsvg-convert the same
// environment as the benchmark.
extern char** environ;

// Heap accounting for the peak-memory figure: every allocation carries its size in a header.
namespace {
// Both counters are atomic because worker threads allocate and free too. The total is the sum of
// requested sizes, without the headers or malloc's own overhead.
std::atomic<long long> gHeapInUse{0};
std::atomic<long long> gHeapPeak{0};
// The header is a full maximum alignment rather than sizeof(size_t), so the pointer handed out
// stays as well aligned as the one malloc returned.
constexpr size_t kHeader = alignof(std::max_align_t);

// Stores the requested size at the start of the block and returns the address just past the
// header. CountedFree steps back by the same distance, so a pointer from here must be released
// through it and never passed to free directly.
void* CountedAlloc(size_t size) {
    void* block = std::malloc(size + kHeader);
    if (!block) throw std::bad_alloc();
    *static_cast<size_t*>(block) = size;
    // fetch_add returns the value before the addition, so the size is added once more to get the
    // level this allocation reached.
    const long long now = gHeapInUse.fetch_add(static_cast<long long>(size)) + static_cast<long long>(size);
    long long peak = gHeapPeak.load();
    // A failed exchange reloads peak with the current value, so the loop ends either when this
    // thread stores its level or when another thread has already recorded one at least as high.
    while (now > peak && !gHeapPeak.compare_exchange_weak(peak, now)) {
    }
    return static_cast<char*>(block) + kHeader;
}
// Deleting null is legal in C++, so it must return before stepping back to a header that does not
// exist.
void CountedFree(void* p) {
    if (!p) return;
    void* block = static_cast<char*>(p) - kHeader;
    gHeapInUse.fetch_sub(static_cast<long long>(*static_cast<size_t*>(block)));
    std::free(block);
}
}  // namespace

// Replacing the global operators counts allocations made anywhere in the program through them,
// including those of the standard containers. The new and delete forms must stay replaced
// together, since a counted block is offset from its malloc address.
void* operator new(size_t size) {
    return CountedAlloc(size);
}
void* operator new[](size_t size) {
    return CountedAlloc(size);
}
void operator delete(void* p) noexcept {
    CountedFree(p);
}
void operator delete[](void* p) noexcept {
    CountedFree(p);
}
// The sized forms ignore the size they are given, because the header already holds it.
void operator delete(void* p, size_t) noexcept {
    CountedFree(p);
}
void operator delete[](void* p, size_t) noexcept {
    CountedFree(p);
}

namespace hueleaf {
namespace {

constexpr int kShapes = 3000;
constexpr uint32_t kSeed = 1;
constexpr int kSize = 2048;
const char* const kPeer = "/usr/bin/rsvg-convert";

struct Shared {
    std::filesystem::path folder;
    std::filesystem::path svgPath;
    std::string svg;
    std::vector<Geometry> geometries;
    std::shared_ptr<Sprite> sprite;
};

// Builds the inputs once, on the first call, and returns the same object afterwards. The
// benchmarks share it, so they must treat it as read-only.
Shared& Data() {
    static Shared shared = [] {
        Shared s;
        s.folder =
            std::filesystem::temp_directory_path() / ("hueleaf_vector_bench_" + std::to_string(getpid()));
        std::filesystem::create_directories(s.folder);
        s.svg = GenerateBenchmarkDrawing(kShapes, kSeed);
        s.svgPath = s.folder / "drawing.svg";
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before rsvg-convert opens it.
        std::ofstream(s.svgPath) << s.svg;
        const SvgImportResult imported = ImportSvg(s.svg);
        s.geometries = TessellateScene(imported.scene, {.tasks = &bench::Workers()});
        s.sprite = BuildSprite(s.geometries, SpriteSettings{});
        size_t triangles = 0;
        for (const Geometry& g : s.geometries) triangles += g.indices.size() / 3;
        std::printf("drawing: %d shapes, %zu geometries, %zu triangles, %zu sprite vertices\n", kShapes,
                    s.geometries.size(), triangles, s.sprite->vertices.size());
        return s;
    }();
    return shared;
}

void ImportTessellate(benchmark::State& state) {
    const std::string& svg = Data().svg;
    for (auto _ : state) {
        SvgImportResult imported = ImportSvg(svg);
        std::vector<Geometry> geometries = TessellateScene(imported.scene, {.tasks = &bench::Workers()});
        // Keeps the compiler from discarding a result that nothing else reads.
        benchmark::DoNotOptimize(geometries.data());
    }
}

void BuildSpriteBench(benchmark::State& state) {
    const auto& geometries = Data().geometries;
    for (auto _ : state) {
        auto sprite = BuildSprite(geometries, SpriteSettings{});
        benchmark::DoNotOptimize(sprite.get());
    }
}

// One sprite per geometry, as the colouring scene builds its parts.
void BuildPartSprites(benchmark::State& state) {
    const auto& geometries = Data().geometries;
    for (auto _ : state) {
        for (const Geometry& g : geometries) {
            auto sprite = BuildSprite(g, SpriteSettings{});
            benchmark::DoNotOptimize(sprite.get());
        }
    }
}

void Render(benchmark::State& state) {
    const Sprite& sprite = *Data().sprite;
    for (auto _ : state) {
        Texture texture = RenderSpriteToTexture(sprite, kSize, kSize, Material{}, &bench::Workers());
        benchmark::DoNotOptimize(texture.rgba.data());
    }
}

// Times one complete child process per iteration. The argument list is built before the loop, so
// that its cost stays out of the measurement.
void Peer(benchmark::State& state) {
    const Shared& s = Data();
    if (!std::filesystem::exists(kPeer)) {
        state.SkipWithError("rsvg-convert is not installed");
        return;
    }
    const std::string size = std::to_string(kSize);
    const std::string out = (s.folder / "peer.png").string();
    const std::string in = s.svgPath.string();
    std::vector<std::string> args = {"rsvg-convert", "-w", size, "-h", size, "-o", out, in};
    std::vector<char*> argv;
    // These pointers refer to the strings inside args, which must therefore stay alive and
    // unchanged while argv is in use. The null entry added below marks the end of the list.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto _ : state) {
        pid_t pid = 0;
        int status = 0;
        // The conditions run in order: waitpid is reached only if the spawn succeeded, and the
        // exit status is read only if the child exited normally. A child killed by a signal counts
        // as a failure.
        if (posix_spawn(&pid, kPeer, nullptr, nullptr, argv.data(), environ) != 0 ||
            waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("rsvg-convert failed");
            return;
        }
    }
}

// Prints like the console reporter while keeping the medians, so that main can compute ratios
// after the run.
class MedianReporter : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, double> medians;  // benchmark name -> median wall time, ms
    void ReportRuns(const std::vector<Run>& runs) override {
        // The key is the bare registered name, without the iteration and repetition suffixes,
        // which lets main look results up by the names it registered. Times are in milliseconds
        // because main sets that unit.
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median" && !run.error_occurred)
                medians[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

// Peak heap bytes above the starting level while the drawing is imported, tessellated and built.
double PeakBytes() {
    const std::string& svg = Data().svg;
    // Data() has to be called before this reading; otherwise building the shared inputs could
    // count towards the peak.
    const long long base = gHeapInUse.load();
    // Restarts the high-water mark at the current level, dropping peaks left by the benchmarks. If
    // the level is 40 MB here and reaches 65 MB below, the result is 25 MB.
    gHeapPeak.store(base);
    {
        SvgImportResult imported = ImportSvg(svg);
        std::vector<Geometry> geometries = TessellateScene(imported.scene, TessellationOptions{});
        auto sprite = BuildSprite(geometries, SpriteSettings{});
        benchmark::DoNotOptimize(sprite.get());
    }
    // The scope above has already freed its objects, but the peak does not fall when memory is
    // released.
    return static_cast<double>(gHeapPeak.load() - base);
}

}  // namespace
}  // namespace hueleaf

int main(int argc, char** argv) {
    using namespace hueleaf;
    Log::SetPrintLevel(LogLevel::Warning);
    benchmark::Initialize(&argc, argv);
    // These names are also the keys of the lookups after the run, so a rename must be made in both
    // places.
    const std::pair<const char*, void (*)(benchmark::State&)> benchmarks[] = {
        {"import_tessellate", ImportTessellate},
        {"build_sprite", BuildSpriteBench},
        {"build_part_sprites", BuildPartSprites},
        {"render_2048", Render},
        {"rsvg-convert_2048", Peer}};
    // Wall time is used because much of the work happens in worker threads or a child process,
    // which the main thread's CPU time would miss. Each benchmark runs 3 iterations in each of 5
    // repetitions, and the median is taken over the repetitions.
    for (const auto& [name, fn] : benchmarks) {
        benchmark::RegisterBenchmark(name, fn)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(3)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
    }
    // Builds the inputs now, so that the first benchmark's time does not include it.
    Data();
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto peer = reporter.medians.find("rsvg-convert_2048");
    for (const char* name : {"import_tessellate", "render_2048"}) {
        const auto ours = reporter.medians.find(name);
        // A median is missing when a benchmark was filtered out on the command line or skipped
        // with an error; no ratio is printed then.
        if (ours == reporter.medians.end() || peer == reporter.medians.end() || peer->second <= 0) continue;
        std::printf("%s: %.1f ms, rsvg-convert %.1f ms, ratio %.3f (target <= 0.5)\n", name, ours->second,
                    peer->second, ours->second / peer->second);
    }
    const double peak = PeakBytes();
    // With 3,000 shapes the divisor is 3, so a 24 MB peak prints as 8 MB per 1,000 shapes.
    std::printf("peak heap while importing, tessellating and building: %.1f MB, %.2f MB per 1,000 shapes\n",
                peak / 1e6, peak / 1e6 / (kShapes / 1000.0));
    // The folder must outlast the benchmarks, since the peer reads its input there and writes its
    // PNG beside it.
    std::filesystem::remove_all(Data().folder);
    benchmark::Shutdown();
    return 0;
}
