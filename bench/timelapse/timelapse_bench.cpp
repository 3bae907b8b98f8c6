// The finished page's video: the timelapse of a generated drawing of 10,000 parts at 720 pixels
// (MakeTimelapseClip: three renders and the per-pixel frame map, then the APNG of ~100 delta
// frames), against its peer measured in the same run: what "Поделиться" does with the same
// picture, one render of it in colour at the same size and its PNG. The geometry is the open
// picture's, as in the game. Run on every hardware thread (pin with taskset for a 2-core figure).
//
// Prints the medians, the file's size and the timelapse's median (target: at most 3 s).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <thread>

#include "bench_jobs.h"
#include "bench_report.h"
#include "catalog/image_builder.h"
#include "catalog/picture_loader.h"
#include "catalog/timelapse.h"
#include "platform/job_system.h"
#include "platform/log.h"
#include "vector/benchmark_drawing.h"
#include "vector/png.h"

namespace hueleaf {
namespace {

constexpr int kShapes = 10000;
constexpr uint32_t kSeed = 3;

struct Fixture {
    PictureLoadResult picture;
    std::vector<uint32_t> sequence;
    size_t apngBytes = 0;
};

Fixture& Shared() {
    static Fixture fixture = [] {
        Fixture f;
        f.picture = LoadPicture(GenerateBenchmarkDrawing(kShapes, kSeed),
                                {.name = "bench", .tasks = &bench::Workers()});
        f.sequence = TimelapseSequence(f.picture, std::nullopt);
        std::printf("drawing: %d shapes, %zu parts, %zu played\n", kShapes, f.picture.GeometryCount(),
                    f.sequence.size());
        return f;
    }();
    return fixture;
}

bool Append(std::vector<uint8_t>& out, const uint8_t* data, size_t size) {
    out.insert(out.end(), data, data + size);
    return true;
}

void Timelapse(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        std::vector<uint8_t> bytes;
        const bool ok = EncodeTimelapse(f.picture, f.sequence, "bench",
                                        [&](const uint8_t* d, size_t n) { return Append(bytes, d, n); },
                                        {.tasks = &bench::Workers()}, {.tasks = &bench::Workers()});
        if (!ok) state.SkipWithError("the timelapse failed");
        f.apngBytes = bytes.size();
    }
}

void StillShare(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
        for (const auto& run : f.picture.runs)
            for (const Geometry& g : run)
                for (const Vector2& v : g.vertices)
                    x0 = std::min(x0, v.x), y0 = std::min(y0, v.y), x1 = std::max(x1, v.x),
                    y1 = std::max(y1, v.y);
        const float longest = std::max(x1 - x0, y1 - y0);
        const auto sprite = ImageBuilder::Render({.tasks = &bench::Workers()}, f.picture.runs,
                                                 std::floor(longest) / 720.5f, "still", "bench");
        std::vector<uint8_t> bytes;
        if (!sprite || !sprite->texture ||
            !EncodePngInBands(*sprite->texture,
                              [&](const uint8_t* d, size_t n) { return Append(bytes, d, n); },
                              {.tasks = &bench::Workers()}))
            state.SkipWithError("the still failed");
        benchmark::DoNotOptimize(bytes.data());
    }
}

}  // namespace
}  // namespace hueleaf

int main(int argc, char** argv) {
    using namespace hueleaf;
    Log::SetPrintLevel(LogLevel::Warning);
    benchmark::Initialize(&argc, argv);
    std::printf("hardware threads: %u\n", std::thread::hardware_concurrency());
    for (auto [name, fn] :
         {std::pair{"timelapse_720/hueleaf", &Timelapse}, std::pair{"still_share_720/hueleaf", &StillShare}})
        bench::WallMilliseconds(benchmark::RegisterBenchmark(name, fn), 1, 5);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto ours = reporter.Median("timelapse_720/hueleaf"),
               peer = reporter.Median("still_share_720/hueleaf");
    if (ours && peer)
        std::printf(
            "timelapse %.0f ms (%zu bytes), still share %.0f ms, ratio %.1f (target: timelapse <= 3000 ms)\n",
            *ours, Shared().apngBytes, *peer, *ours / *peer);
    benchmark::Shutdown();
    return 0;
}
