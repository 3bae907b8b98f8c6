// One frame of the colouring scene on a 10,000-part picture at 720 x 1280, split into the engine's
// update (every component, tweens and the render list) and the draw submission (GlRenderer::Render),
// with the software rasteriser's work reported apart: the time inside the driver's draw, clear and
// copy calls (llvmpipe transforms and bins there) and what glFinish still waits for afterwards.
// cpu_ms = update + the submission's own part, the figure to hold at 4 ms or less.
// Peer: the same frame with the engine's null renderer, measured in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "catalog/colorings_manager.h"
#include "catalog/file_manager.h"
#include "engine/engine.h"
#include "offscreen_gl.h"
#include "platform/log.h"
#include "scenes/scenes.h"
#include "vector/benchmark_drawing.h"

namespace hueleaf {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kParts = 10000;
constexpr int kWidth = OffscreenGl::kWidth;
constexpr int kHeight = OffscreenGl::kHeight;
constexpr float kFrame = 1.0f / 60.0f;

// Forwards to the GPU renderer and keeps how long each Render call took.
class TimedRenderer final : public IRenderer {
  public:
    explicit TimedRenderer(GlRenderer& inner) : inner_(inner) {}
    void Render(const RenderList& list) override {
        const auto start = Clock::now();
        inner_.Render(list);
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
    }
    Frame ReadFrame() override { return inner_.ReadFrame(); }
    Vector2 MeasureText(const std::string& text, float size, bool bold) override {
        return inner_.MeasureText(text, size, bold);
    }
    double seconds = 0.0;

  private:
    GlRenderer& inner_;
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// Builds the colouring scene on the generated picture and runs until its set-up has finished.
void OpenPicture(Engine& engine) {
    static const std::string folder = [] {
        const auto dir = std::filesystem::temp_directory_path() / "hueleaf_frame_bench";
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        return dir.string();
    }();
    FileManager::SetDataFolder(folder);
    auto item = std::make_shared<ColoringItem>();
    item->data.id = "bench";
    item->textAsset = GenerateBenchmarkDrawing(kParts, 7);
    ColoringsManager::currentColoringItem = item;
    SceneSettings settings;
    settings.soundsFolder = std::string(HUELEAF_SOURCE_DIR) + "/assets/sounds";
    settings.uiFolder = std::string(HUELEAF_SOURCE_DIR) + "/assets/ui";
    RegisterScenes(settings);
    SceneManager::LoadScene(kColoringSceneIndex);
    engine.StepFrames(150, kFrame);  // the set-up, its one-second wait and the palette's slide
}

void BM_ColoringFrame(benchmark::State& state) {
    OffscreenGl offscreen;
    GlRenderer* gl = offscreen.renderer.get();
    if (!gl) return state.SkipWithError("no GL ES 3 context");
    TimedRenderer renderer(*gl);
    {
        Engine engine({}, offscreen.window.get(), &renderer);
        OpenPicture(engine);
        std::vector<double> update, submit, own, raster;
        for (auto _ : state) {
            const auto start = Clock::now();
            engine.Step(kFrame);
            const double frame = std::chrono::duration<double>(Clock::now() - start).count();
            const auto finishStart = Clock::now();
            gl->Finish();
            raster.push_back(std::chrono::duration<double>(Clock::now() - finishStart).count());
            submit.push_back(renderer.seconds);
            own.push_back(renderer.seconds - gl->Stats().driverSeconds);
            update.push_back(frame - renderer.seconds);
            state.SetIterationTime(frame);
        }
        state.counters["update_ms"] = Median(update) * 1e3;
        state.counters["submit_ms"] = Median(submit) * 1e3;
        // Submission without the time inside the driver's draws, clears and copies, where
        // llvmpipe does its transforming and rasterising: the renderer's own CPU time.
        state.counters["submit_own_ms"] = Median(own) * 1e3;
        state.counters["cpu_ms"] = (Median(update) + Median(own)) * 1e3;
        state.counters["raster_ms"] = Median(raster) * 1e3;
        state.counters["sprites"] = static_cast<double>(engine.renderList().sprites.size());
        state.counters["drawCalls"] = gl->Stats().drawCalls;
        state.counters["uploaded"] = static_cast<double>(gl->Stats().verticesUploaded);
    }
    ColoringsManager::currentColoringItem.reset();
}

// Peer: the engine's update alone, drawn by its null renderer.
void BM_ColoringFrameNullRenderer(benchmark::State& state) {
    Log::SetQuiet(true);
    {
        EngineSettings settings;
        settings.headlessWidth = kWidth;
        settings.headlessHeight = kHeight;
        Engine engine(settings);
        OpenPicture(engine);
        std::vector<double> update;
        for (auto _ : state) {
            const auto start = Clock::now();
            engine.Step(kFrame);
            const double frame = std::chrono::duration<double>(Clock::now() - start).count();
            update.push_back(frame);
            state.SetIterationTime(frame);
        }
        state.counters["update_ms"] = Median(update) * 1e3;
        state.counters["sprites"] = static_cast<double>(engine.renderList().sprites.size());
    }
    ColoringsManager::currentColoringItem.reset();
}

BENCHMARK(BM_ColoringFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_ColoringFrameNullRenderer)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);

}  // namespace
}  // namespace hueleaf

BENCHMARK_MAIN();
