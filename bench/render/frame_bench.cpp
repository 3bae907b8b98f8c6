// One frame of the colouring scene on a 10,000-part, 100-colour picture at 720 x 1280, split into the
// engine's update (every component, tweens and the render list) and the draw submission (GlRenderer::Render),
// with the software rasteriser's work reported apart: the time inside the driver's draw, clear and
// copy calls (llvmpipe transforms and bins there), what glFinish still waits for afterwards and the
// swap of the offscreen surface (raster_ms: the finish and the swap).
// cpu_ms = update + the submission's own part, the figure to hold at 4 ms or less.
// Peer: the same frame with the engine's null renderer, measured in the same run.
// Arguments: the picture's colour count, and whether a reveal runs. /100/0 is the still colouring
// picture the target is for; /100/1 the same while a tapped part reveals its colour inside its
// growing mask (one part drawn masked, the rest batched); /0/0 is a stress row where nearly every
// part has its own colour, so the palette has ~10,000 buttons.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <vector>

#include "catalog/colorings_manager.h"
#include "catalog/file_manager.h"
#include "coloring/image_part.h"
#include "coloring/svg_controller.h"
#include "engine/engine.h"
#include "offscreen_gl.h"
#include "platform/log.h"
#include "scenes/scenes.h"
#include "session/game_session.h"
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

// Forwards to the offscreen window and keeps how long the last Present took: swapping an offscreen
// EGL surface makes llvmpipe finish the frame's rasterisation there.
class TimedWindow final : public IWindow {
  public:
    explicit TimedWindow(IWindow& inner) : inner_(inner) {}
    void PollEvents(std::vector<InputEvent>& out) override { inner_.PollEvents(out); }
    int Width() const override { return inner_.Width(); }
    int Height() const override { return inner_.Height(); }
    float Dpi() const override { return inner_.Dpi(); }
    void Present() override {
        const auto start = Clock::now();
        inner_.Present();
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
    }
    void SetTitle(const std::string& title) override { inner_.SetTitle(title); }
    double seconds = 0.0;

  private:
    IWindow& inner_;
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// Medians by row, printed side by side once every benchmark has run.
std::map<std::pair<int, int>, double> gCpuMs, gPeerMs;

const char* RowLabel(int colors, bool reveal) {
    if (colors <= 0) return "stress: a colour per part";
    return reveal ? "colouring picture, a reveal running" : "colouring picture";
}

// Selects the colour of the uncoloured part nearest the middle of the screen and taps it, so
// that its reveal runs through the frames measured next.
void TapMiddlePart(Engine& engine) {
    SVGController* svg = SVGController::Current();
    Camera* camera = svg ? svg->cam.get() : nullptr;
    if (!camera || !svg->imageParts) return;
    const Vector3 middle = camera->transform().position();
    ImagePart* nearest = nullptr;
    float best = 0.0f;
    for (const Handle<ImagePart>& handle : *svg->imageParts) {
        ImagePart* part = handle.get();
        if (!part || part->isColored() || part->IsBlack()) continue;
        const Vector3 p = part->transform().position();
        const float d = (p.x - middle.x) * (p.x - middle.x) + (p.y - middle.y) * (p.y - middle.y);
        if (!nearest || d < best) nearest = part, best = d;
    }
    if (!nearest) return;
    svg->ChangeColorToPaint(nearest->originalColor);
    engine.Step(kFrame);
    const Vector3 screen = camera->WorldToScreenPoint(nearest->transform().position());
    InputEvent press;
    press.type = InputEvent::Type::PointerDown;
    press.position = {screen.x, screen.y};
    engine.PushEvent(press);
    engine.Step(kFrame);
    InputEvent release = press;
    release.type = InputEvent::Type::PointerUp;
    engine.PushEvent(release);
    engine.StepFrames(3, kFrame);  // the reveal is under way
}

// Builds the colouring scene on the generated picture and runs until its set-up has finished.
void OpenPicture(Engine& engine, int colors) {
    static const std::string folder = [] {
        const auto dir = std::filesystem::temp_directory_path() / "hueleaf_frame_bench";
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        return dir.string();
    }();
    FileManager::SetDataFolder(folder);
    auto item = std::make_shared<ColoringItem>();
    item->data.id = "bench" + std::to_string(colors);
    item->textAsset = GenerateBenchmarkDrawing(kParts, 7, colors);
    ProvideFreshSession()->picture.currentColoringItem = item;
    SceneSettings settings;
    settings.soundsFolder = std::string(HUELEAF_SOURCE_DIR) + "/assets/sounds";
    settings.uiFolder = std::string(HUELEAF_SOURCE_DIR) + "/assets/ui";
    RegisterScenes(settings);
    SceneManager::LoadScene(SceneId::Coloring);
    engine.StepFrames(150, kFrame);  // the set-up, its one-second wait and the palette's slide
}

// Opens the row's picture (state's arguments: colour count, reveal) and labels the row.
std::pair<int, bool> OpenRow(Engine& engine, benchmark::State& state) {
    const int colors = static_cast<int>(state.range(0));
    const bool reveal = state.range(1) != 0;
    state.SetLabel(RowLabel(colors, reveal));
    OpenPicture(engine, colors);
    if (reveal) TapMiddlePart(engine);
    return {colors, reveal};
}

void BM_ColoringFrame(benchmark::State& state) {
    OffscreenGl offscreen;
    GlRenderer* gl = offscreen.renderer.get();
    if (!gl) return state.SkipWithError("no GL ES 3 context");
    TimedRenderer renderer(*gl);
    TimedWindow window(*offscreen.window);
    {
        Engine engine({}, &window, &renderer);
        const auto [colors, reveal] = OpenRow(engine, state);
        std::vector<double> update, submit, own, raster;
        size_t masks = 0;
        for (auto _ : state) {
            const auto start = Clock::now();
            engine.Step(kFrame);
            const double frame = std::chrono::duration<double>(Clock::now() - start).count();
            const auto finishStart = Clock::now();
            gl->Finish();
            raster.push_back(std::chrono::duration<double>(Clock::now() - finishStart).count() +
                             window.seconds);
            submit.push_back(renderer.seconds);
            own.push_back(renderer.seconds - gl->Stats().driverSeconds);
            update.push_back(frame - renderer.seconds - window.seconds);
            masks = std::max(masks, engine.renderList().masks.size());
            state.SetIterationTime(frame);
        }
        state.counters["update_ms"] = Median(update) * 1e3;
        state.counters["submit_ms"] = Median(submit) * 1e3;
        // Submission without the time inside the driver's draws, clears and copies, where
        // llvmpipe does its transforming and rasterising: the renderer's own CPU time.
        state.counters["submit_own_ms"] = Median(own) * 1e3;
        state.counters["cpu_ms"] = (Median(update) + Median(own)) * 1e3;
        gCpuMs[{colors, reveal}] = state.counters["cpu_ms"];
        state.counters["masks"] = static_cast<double>(masks);
        state.counters["raster_ms"] = Median(raster) * 1e3;
        state.counters["sprites"] = static_cast<double>(engine.renderList().sprites.size());
        state.counters["drawCalls"] = gl->Stats().drawCalls;
        state.counters["uploaded"] = static_cast<double>(gl->Stats().verticesUploaded);
    }
}

// Peer: the engine's update alone, drawn by its null renderer.
void BM_ColoringFrameNullRenderer(benchmark::State& state) {
    Log::SetQuiet(true);
    {
        EngineSettings settings;
        settings.headlessWidth = kWidth;
        settings.headlessHeight = kHeight;
        Engine engine(settings);
        const auto [colors, reveal] = OpenRow(engine, state);
        std::vector<double> update;
        for (auto _ : state) {
            const auto start = Clock::now();
            engine.Step(kFrame);
            const double frame = std::chrono::duration<double>(Clock::now() - start).count();
            update.push_back(frame);
            state.SetIterationTime(frame);
        }
        state.counters["update_ms"] = Median(update) * 1e3;
        gPeerMs[{colors, reveal}] = state.counters["update_ms"];
        state.counters["sprites"] = static_cast<double>(engine.renderList().sprites.size());
    }
}

BENCHMARK(BM_ColoringFrame)
    ->Args({100, 0})
    ->Args({100, 1})
    ->Args({0, 0})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);
BENCHMARK(BM_ColoringFrameNullRenderer)
    ->Args({100, 0})
    ->Args({100, 1})
    ->Args({0, 0})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(60);

}  // namespace
}  // namespace hueleaf

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    using hueleaf::gCpuMs, hueleaf::gPeerMs;
    for (const auto& [row, cpu] : gCpuMs) {
        const auto peer = gPeerMs.find(row);
        if (peer == gPeerMs.end() || peer->second <= 0.0) continue;
        std::printf(
            "%s (%d colours): cpu %.2f ms per frame (target <= 4), null-renderer peer %.2f ms, ratio %.2f\n",
            hueleaf::RowLabel(row.first, row.second), row.first, cpu, peer->second, cpu / peer->second);
    }
    return 0;
}
