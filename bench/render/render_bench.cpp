// Frame cost of a 10,000-part picture at 720 x 1280.
//
// Mesa's llvmpipe transforms and bins triangles inside each draw call on the calling thread, so
// the time of GlRenderer::Render holds both our submission and much of the software renderer's
// work. The benchmarks split them:
//   BM_DrawSubmission          Render with the picture's real meshes (already in GPU buffers);
//   BM_DrawSubmissionOverhead  the same draws and states, each mesh replaced by one triangle: our
//                              CPU cost per frame plus the driver's per-draw cost, without the work
//                              that grows with triangles (a GPU's job);
//   BM_EmptyFrame              a frame with nothing to draw: clear, multisample resolve, copy;
//   BM_Rasterization           what glFinish still waits for after Render.
// own_ms: Render's time outside the driver's draw, clear and copy calls (the renderer's own CPU).
// Peer: BM_DrawSubmissionUploadingEveryMesh, the submission when every mesh is new to the renderer
// (as without the mesh cache).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "offscreen_gl.h"
#include "platform/log.h"
#include "vector/benchmark_drawing.h"
#include "vector/vector.h"

namespace hueleaf {
namespace {

constexpr int kParts = 10000;
constexpr int kWidth = OffscreenGl::kWidth;
constexpr int kHeight = OffscreenGl::kHeight;

struct Scene {
    OffscreenGl gl;
    GlRenderer* renderer = nullptr;
    RenderList list;
    RenderList standIns;  // the same draws, one triangle per mesh
    size_t triangles = 0;
};

RenderList EmptyList() {
    RenderList list;
    list.width = kWidth;
    list.height = kHeight;
    list.camera.orthographicSize = 1100;
    return list;
}

Scene& Shared() {
    static Scene scene = [] {
        Scene s;
        s.renderer = s.gl.renderer.get();
        const SvgImportResult imported = ImportSvg(GenerateBenchmarkDrawing(kParts, 7));
        const std::vector<Geometry> shapes = TessellateScene(imported.scene);
        s.list = EmptyList();
        s.standIns = EmptyList();
        int order = 1;
        for (const Geometry& g : shapes) {
            SpriteDraw d;
            d.sprite = BuildSprite(g);
            const Rect& b = g.unclippedBounds;
            // Each part sits at its bounds centre, drawing point (1024, 1024) at the origin, y up.
            d.world.m = {1, 0, 0, 1, b.center().x - 1024.0f, 1024.0f - b.center().y};
            d.sortingOrder = order += 3;
            // Parts in the three looks of a half-coloured picture.
            d.material.mode = (order / 3) % 3 == 0 ? MaterialMode::VertexColors : MaterialMode::SolidTint;
            s.triangles += g.indices.size() / 3;
            SpriteDraw standIn = d;
            auto triangle = std::make_shared<Sprite>();
            triangle->vertices = {{{0, 0}, Color::White(), {}, 0},
                                  {{1, 0}, Color::White(), {}, 0},
                                  {{0, 1}, Color::White(), {}, 0}};
            triangle->indices = {0, 1, 2};
            triangle->bounds = {0, 0, 1, 1};
            standIn.sprite = triangle;
            s.standIns.sprites.push_back(std::move(standIn));
            s.list.sprites.push_back(std::move(d));
        }
        return s;
    }();
    return scene;
}

void Report(benchmark::State& state, const Scene& s) {
    state.counters["parts"] = static_cast<double>(s.list.sprites.size());
    state.counters["triangles"] = static_cast<double>(s.triangles);
    state.counters["drawCalls"] = s.renderer->Stats().drawCalls;
    state.counters["uploaded"] = static_cast<double>(s.renderer->Stats().verticesUploaded);
    state.counters["driver_ms"] = s.renderer->Stats().driverSeconds * 1e3;
}

double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Times Render of `list` (meshes already uploaded), waiting for the GPU outside the timing.
void TimeSubmission(benchmark::State& state, const RenderList& list) {
    Scene& s = Shared();
    if (!s.renderer) return state.SkipWithError("no GL ES 3 context");
    s.renderer->Render(list);
    s.renderer->Finish();
    std::vector<double> own;
    for (auto _ : state) {
        // Every frame drawn in full, as a frame with a change draws today.
        s.renderer->Invalidate();
        const auto start = std::chrono::steady_clock::now();
        s.renderer->Render(list);
        const double seconds = Since(start);
        state.SetIterationTime(seconds);
        own.push_back(seconds - s.renderer->Stats().driverSeconds);
        s.renderer->Finish();
    }
    Report(state, s);
    // The renderer's own CPU time: Render without the time inside the driver's calls.
    std::sort(own.begin(), own.end());
    state.counters["own_ms"] = own.empty() ? 0.0 : own[own.size() / 2] * 1e3;
}

void BM_DrawSubmission(benchmark::State& state) {
    TimeSubmission(state, Shared().list);
}
// A frame with nothing in it: the clear, the multisample resolve and the copy, which llvmpipe
// does on the CPU too.
void BM_EmptyFrame(benchmark::State& state) {
    TimeSubmission(state, EmptyList());
}
void BM_DrawSubmissionOverhead(benchmark::State& state) {
    TimeSubmission(state, Shared().standIns);
}

// The rasteriser's part: the time glFinish waits for after submission.
void BM_Rasterization(benchmark::State& state) {
    Scene& s = Shared();
    if (!s.renderer) return state.SkipWithError("no GL ES 3 context");
    for (auto _ : state) {
        s.renderer->Invalidate();
        s.renderer->Render(s.list);
        const auto start = std::chrono::steady_clock::now();
        s.renderer->Finish();
        state.SetIterationTime(Since(start));
    }
    Report(state, s);
}

// Peer: the same submission when every sprite is new to the renderer (all meshes uploaded).
void BM_DrawSubmissionUploadingEveryMesh(benchmark::State& state) {
    Scene& s = Shared();
    if (!s.renderer) return state.SkipWithError("no GL ES 3 context");
    RenderList fresh = s.list;
    for (auto _ : state) {
        for (SpriteDraw& d : fresh.sprites) {
            auto copy = std::make_shared<Sprite>(*d.sprite);
            copy->id = NextGraphicsId();
            d.sprite = std::move(copy);
        }
        const auto start = std::chrono::steady_clock::now();
        s.renderer->Render(fresh);
        state.SetIterationTime(Since(start));
        s.renderer->Finish();
    }
    Report(state, s);
}

void Settings(benchmark::internal::Benchmark* b, int iterations) {
    b->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(iterations)
        ->Repetitions(3)
        ->ReportAggregatesOnly(true);
}

BENCHMARK(BM_DrawSubmission)->Apply([](auto* b) { Settings(b, 20); });
BENCHMARK(BM_DrawSubmissionOverhead)->Apply([](auto* b) { Settings(b, 50); });
BENCHMARK(BM_EmptyFrame)->Apply([](auto* b) { Settings(b, 50); });
BENCHMARK(BM_Rasterization)->Apply([](auto* b) { Settings(b, 10); });
BENCHMARK(BM_DrawSubmissionUploadingEveryMesh)->Apply([](auto* b) { Settings(b, 5); });

}  // namespace
}  // namespace hueleaf

BENCHMARK_MAIN();
