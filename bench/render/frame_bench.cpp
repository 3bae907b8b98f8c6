// One frame of the colouring scene on a 10,000-part, 100-colour picture at 720 x 1280, split into the
// engine's update (every component, tweens and the render list) and the draw submission (GlRenderer::Render),
// with the software rasteriser's work reported apart: the time inside the driver's draw, clear and
// copy calls (llvmpipe transforms and bins there), what glFinish still waits for afterwards and the
// swap of the offscreen surface (raster_ms: the finish and the swap).
// cpu_ms = update + the submission's own part, the figure to hold at 4 ms or less (16 ms for the
// frames of an auto-fill of the whole picture).
// Peer: the same frame with the engine's null renderer, measured in the same run; for the whole
// frame, the same frame drawn without the kept layer (every frame drawn whole, _LayerOff rows).
// The times are wall-clock; on a shared machine the main thread is also preempted inside a frame,
// so update_thread_ms gives the update's own CPU time on that thread (the renderer's and the
// swap's taken off), and cpu_thread_ms = update_thread_ms + submit_own_ms.
// Arguments: the picture's colour count, and what happens in the frames measured:
//   still     /100/0: the colouring picture at rest, the row the 4 ms target was first set for;
//   reveal    /100/1: a tapped part reveals its colour inside its growing mask (one part drawn
//             masked, the rest batched);
//   pan       /100/2: a mouse drag in progress, the pointer moving every frame;
//   pinch     /100/3: two fingers moving apart and together, the camera zooming every frame;
//   hint      /100/4: a hint's flight, the camera moving and zooming onto the next part;
//   fill      /100/5: the frame of _FillNextForce_, in which every part's reveal starts;
//   filling   /100/6: the frames while those 10,000 reveals run;
//   pan close /100/7: the drag of the pan row with the camera zoomed in to a tenth of the overview's
//             size (about 3 % of the picture in view);
//   stress    /0/0: nearly every part has its own colour, so the palette has ~10,000 buttons.
// camera_frames counts the measured frames in which the camera moved or zoomed.
// frame_ms is the whole frame as a player waits for it: the engine's step, the submission, the
// swap and the rasteriser's remaining work (glFinish afterwards), the software GPU included.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <vector>

#include "catalog/catalog_storage.h"
#include "catalog/colorings_manager.h"
#include "catalog/file_manager.h"
#include "coloring/coloring_layout.h"
#include "coloring/image_part.h"
#include "coloring/svg_controller.h"
#include "engine/engine.h"
#include "offscreen_gl.h"
#include "platform/log.h"
#include "scenes/scenes.h"
#include "session/game_session.h"
#include "session/scene_id.h"
#include "vector/benchmark_drawing.h"

namespace hueleaf {
namespace {

using Clock = std::chrono::steady_clock;

// The CPU time the calling thread has used so far, in seconds.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

constexpr int kParts = 10000;
constexpr int kWidth = OffscreenGl::kWidth;
constexpr int kHeight = OffscreenGl::kHeight;
constexpr float kFrame = 1.0f / 60.0f;

// Whether frames are drawn. The frames that only bring the scene to the state a row measures
// (the set-up, the waits between two auto-fills) go undrawn but for the last few, which give the
// renderer the meshes the measured frames draw: llvmpipe takes up to a second for a frame of
// 10,000 reveals.
bool gDrawing = true;

// Runs `frames` frames, drawing only the last `drawn` of them.
void StepMostlyUndrawn(Engine& engine, int frames, int drawn = 3) {
    gDrawing = false;
    engine.StepFrames(frames - drawn, kFrame);
    gDrawing = true;
    engine.StepFrames(drawn, kFrame);
}

// Forwards to the GPU renderer and keeps how long each Render call took.
class TimedRenderer final : public IRenderer {
  public:
    explicit TimedRenderer(GlRenderer& inner) : inner_(inner) {}
    bool Render(const RenderList& list) override {
        if (!gDrawing) return false;
        const auto start = Clock::now();
        const double threadStart = ThreadSeconds();
        const bool drawn = inner_.Render(list);
        threadSeconds = ThreadSeconds() - threadStart;
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
        return drawn;
    }
    void Invalidate() override { inner_.Invalidate(); }
    Frame ReadFrame() override { return inner_.ReadFrame(); }
    Vector2 MeasureText(const std::string& text, float size, bool bold) override {
        return inner_.MeasureText(text, size, bold);
    }
    double seconds = 0.0;
    double threadSeconds = 0.0;  // the main thread's CPU time in the last Render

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
        if (!gDrawing) return;
        const auto start = Clock::now();
        const double threadStart = ThreadSeconds();
        inner_.Present();
        threadSeconds = ThreadSeconds() - threadStart;
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
    }
    void SetTitle(const std::string& title) override { inner_.SetTitle(title); }
    double seconds = 0.0;
    double threadSeconds = 0.0;  // the main thread's CPU time in the last Present

  private:
    IWindow& inner_;
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// What the measured frames do.
enum Scenario : int { kStill = 0, kReveal, kPan, kPinch, kHint, kFill, kFilling, kPanClose };

// Medians by row, printed side by side once every benchmark has run.
std::map<std::pair<int, int>, double> gCpuMs, gPeerMs, gFrameMs, gFrameOffMs;
std::map<std::pair<int, int>, double> gCpuThreadMs, gPeerThreadMs;  // the same, the thread's CPU time

const char* RowLabel(int colors, int scenario) {
    if (colors <= 0) return "stress: a colour per part";
    switch (scenario) {
        case kReveal:
            return "colouring picture, a reveal running";
        case kPan:
            return "colouring picture, a drag moving the camera";
        case kPanClose:
            return "colouring picture zoomed in to a tenth, a drag moving the camera";
        case kPinch:
            return "colouring picture, a pinch zooming the camera";
        case kHint:
            return "colouring picture, a hint flying the camera";
        case kFill:
            return "auto-fill of the whole picture: the frame its reveals start";
        case kFilling:
            return "auto-fill of the whole picture: frames while its reveals run";
        default:
            return "colouring picture";
    }
}

double TargetMs(int scenario) {
    return scenario == kFill || scenario == kFilling ? 16.0 : 4.0;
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
    const auto storage = std::make_shared<CatalogStorage>();
    storage->SetDataFolder(folder);
    auto item = std::make_shared<ColoringItem>();
    item->data.id = "bench" + std::to_string(colors);
    item->textAsset = GenerateBenchmarkDrawing(kParts, 7, colors);
    FileManager::DeleteStateData(*storage, item->data.id);  // an earlier row's progress is not restored
    ProvideFreshSession()->picture.currentColoringItem = item;
    ProvideService(storage);
    SceneSettings settings;
    settings.soundsFolder = std::string(HUELEAF_SOURCE_DIR) + "/assets/sounds";
    settings.uiFolder = std::string(HUELEAF_SOURCE_DIR) + "/assets/ui";
    RegisterScenes(settings);
    LoadScene(SceneId::Coloring);
    StepMostlyUndrawn(engine, 150);  // the set-up, its one-second wait and the palette's slide
}

InputEvent Event(InputEvent::Type type, Vector2 position, int touchId = 0) {
    InputEvent e;
    e.type = type;
    e.position = position;
    e.touchId = touchId;
    return e;
}

// A triangle wave of period 2 x `half` frames between 0 and `half`: gestures that go back and forth.
float Wave(int frame, int half) {
    const int t = frame % (2 * half);
    return static_cast<float>(t < half ? t : 2 * half - t);
}

// Drives the row's frames: what happens before each measured frame (outside the timing) and what
// runs inside it (the frame's own action, such as the auto-fill the debug button starts).
class Row {
  public:
    Row(Engine& engine, benchmark::State& state)
        : engine_(engine),
          colors_(static_cast<int>(state.range(0))),
          scenario_(static_cast<int>(state.range(1))) {
        state.SetLabel(RowLabel(colors_, scenario_));
        OpenPicture(engine, colors_);
        svg_ = SVGController::Current();
        switch (scenario_) {
            case kReveal:
                TapMiddlePart(engine);
                break;
            case kPanClose:
                if (Camera* camera = svg_ ? svg_->cam.get() : nullptr)
                    camera->orthographicSize = ColoringLayout::kOverviewSize / 10.0f;
                [[fallthrough]];
            case kPan:
                engine.PushEvent(Event(InputEvent::Type::PointerDown, {360, 640}));
                engine.Step(kFrame);
                break;
            case kPinch:
                engine.PushEvent(Event(InputEvent::Type::TouchDown, {260, 640}, 1));
                engine.PushEvent(Event(InputEvent::Type::TouchDown, {460, 640}, 2));
                engine.Step(kFrame);
                break;
            default:
                break;
        }
    }
    int colors() const { return colors_; }
    int scenario() const { return scenario_; }

    // Before the measured frame, untimed.
    void Prepare() {
        const float w = Wave(frame_, 20);
        switch (scenario_) {
            case kPan:  // 8 pixels a frame, to the right and back
            case kPanClose:
                engine_.PushEvent(Event(InputEvent::Type::PointerMove, {320 + 8 * w, 640}));
                break;
            case kPinch:  // each finger 5 pixels a frame, apart and back together
                engine_.PushEvent(Event(InputEvent::Type::TouchMove, {260 - 5 * w, 640}, 1));
                engine_.PushEvent(Event(InputEvent::Type::TouchMove, {460 + 5 * w, 640}, 2));
                break;
            case kHint:
                if (!Session().picture.inProgress) svg_->_FillNext_();
                break;
            case kFill:
                if (frame_ > 0) Uncolour();
                break;
            case kFilling:
                // Every part's reveal takes 0.9 s: 54 frames, then the picture is uncoloured and
                // filled again.
                if (frame_ % 50 == 0) {
                    if (frame_ > 0) Uncolour();
                    svg_->_FillNextForce_();
                    engine_.Step(kFrame);
                }
                break;
            default:
                break;
        }
        ++frame_;
    }
    // Inside the measured frame, before its Step.
    void Act() {
        Camera* camera = svg_ ? svg_->cam.get() : nullptr;
        if (camera) before_ = {camera->transform().position().XY(), camera->orthographicSize};
        if (scenario_ == kFill) svg_->_FillNextForce_();
    }
    // After the measured frame: counts the frames in which the camera moved or zoomed.
    void Done() {
        Camera* camera = svg_ ? svg_->cam.get() : nullptr;
        if (camera && !(before_.first == camera->transform().position().XY() &&
                        before_.second == camera->orthographicSize))
            ++cameraFrames_;
    }
    int cameraFrames() const { return cameraFrames_; }

  private:
    // Lets the running reveals end, then uncolours every part; the auto-fill's delayed progress
    // update then finds nothing coloured and no finish starts.
    void Uncolour() {
        StepMostlyUndrawn(engine_, 56, 0);
        svg_->ResetColors();
        StepMostlyUndrawn(engine_, 8);
    }

    Engine& engine_;
    int colors_, scenario_;
    SVGController* svg_ = nullptr;
    int frame_ = 0;
    std::pair<Vector2, float> before_;  // the camera's position and size as the frame began
    int cameraFrames_ = 0;
};

void RunColoringFrames(benchmark::State& state, bool keepLayer) {
    OffscreenGl offscreen(keepLayer);
    GlRenderer* gl = offscreen.renderer.get();
    if (!gl) return state.SkipWithError("no GL ES 3 context");
    TimedRenderer renderer(*gl);
    TimedWindow window(*offscreen.window);
    {
        Engine engine({}, &window, &renderer);
        Row row(engine, state);
        std::vector<double> update, updateThread, submit, own, raster, whole;
        size_t masks = 0;
        for (auto _ : state) {
            row.Prepare();
            // A frame that shows nothing new is not presented: no swap time of an earlier frame
            // may be taken off this one's.
            renderer.seconds = renderer.threadSeconds = 0.0;
            window.seconds = window.threadSeconds = 0.0;
            const auto start = Clock::now();
            const double threadStart = ThreadSeconds();
            row.Act();
            engine.Step(kFrame);
            const double frameThread = ThreadSeconds() - threadStart;
            const double frame = std::chrono::duration<double>(Clock::now() - start).count();
            row.Done();
            updateThread.push_back(frameThread - renderer.threadSeconds - window.threadSeconds);
            const auto finishStart = Clock::now();
            gl->Finish();
            const double finish = std::chrono::duration<double>(Clock::now() - finishStart).count();
            raster.push_back(finish + window.seconds);
            whole.push_back(frame + finish);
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
        state.counters["update_thread_ms"] = Median(updateThread) * 1e3;
        state.counters["cpu_thread_ms"] = (Median(updateThread) + Median(own)) * 1e3;
        if (keepLayer) {
            gCpuMs[{row.colors(), row.scenario()}] = state.counters["cpu_ms"];
            gCpuThreadMs[{row.colors(), row.scenario()}] = state.counters["cpu_thread_ms"];
        }
        state.counters["masks"] = static_cast<double>(masks);
        state.counters["camera_frames"] = row.cameraFrames();
        state.counters["raster_ms"] = Median(raster) * 1e3;
        state.counters["frame_ms"] = Median(whole) * 1e3;
        (keepLayer ? gFrameMs : gFrameOffMs)[{row.colors(), row.scenario()}] = state.counters["frame_ms"];
        state.counters["culled"] = gl->Stats().spritesCulled;
        state.counters["layer_px"] = static_cast<double>(gl->Stats().layerPixels);
        state.counters["sprites"] = static_cast<double>(engine.renderList().sprites.size());
        state.counters["drawCalls"] = gl->Stats().drawCalls;
        state.counters["triangles"] = static_cast<double>(gl->Stats().triangles);
        state.counters["circleClipped"] = gl->Stats().circleClipped;
        state.counters["stencilMasks"] = gl->Stats().masksDrawn;
        state.counters["uploaded"] = static_cast<double>(gl->Stats().verticesUploaded);
    }
}

void BM_ColoringFrame(benchmark::State& state) {
    RunColoringFrames(state, true);
}
void BM_ColoringFrame_LayerOff(benchmark::State& state) {
    RunColoringFrames(state, false);
}

// Peer: the engine's update alone, drawn by its null renderer.
void BM_ColoringFrameNullRenderer(benchmark::State& state) {
    Log::SetQuiet(true);
    {
        EngineSettings settings;
        settings.headlessWidth = kWidth;
        settings.headlessHeight = kHeight;
        Engine engine(settings);
        Row row(engine, state);
        std::vector<double> update, updateThread;
        for (auto _ : state) {
            row.Prepare();
            const auto start = Clock::now();
            const double threadStart = ThreadSeconds();
            row.Act();
            engine.Step(kFrame);
            updateThread.push_back(ThreadSeconds() - threadStart);
            const double frame = std::chrono::duration<double>(Clock::now() - start).count();
            row.Done();
            update.push_back(frame);
            state.SetIterationTime(frame);
        }
        state.counters["update_ms"] = Median(update) * 1e3;
        gPeerMs[{row.colors(), row.scenario()}] = state.counters["update_ms"];
        state.counters["update_thread_ms"] = Median(updateThread) * 1e3;
        gPeerThreadMs[{row.colors(), row.scenario()}] = state.counters["update_thread_ms"];
        state.counters["camera_frames"] = row.cameraFrames();
        state.counters["sprites"] = static_cast<double>(engine.renderList().sprites.size());
    }
}

BENCHMARK(BM_ColoringFrame)
    ->Args({100, kStill})
    ->Args({100, kReveal})
    ->Args({0, kStill})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);
BENCHMARK(BM_ColoringFrame_LayerOff)
    ->Args({100, kReveal})
    ->Args({100, kPan})
    ->Args({100, kPanClose})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);
BENCHMARK(BM_ColoringFrameNullRenderer)
    ->Args({100, kStill})
    ->Args({100, kReveal})
    ->Args({0, kStill})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(60);
// The gestures and the hint's flight: the same 30 frames in both runs (a hint's flight lasts 36).
BENCHMARK(BM_ColoringFrame)
    ->Args({100, kPan})
    ->Args({100, kPanClose})
    ->Args({100, kPinch})
    ->Args({100, kHint})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);
BENCHMARK(BM_ColoringFrameNullRenderer)
    ->Args({100, kPan})
    ->Args({100, kPanClose})
    ->Args({100, kPinch})
    ->Args({100, kHint})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);
// The auto-fill: start frames, each after the picture was uncoloured again, and the frames of
// the fill's reveals (the first 30 of their 54).
BENCHMARK(BM_ColoringFrame)
    ->Args({100, kFill})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_ColoringFrameNullRenderer)
    ->Args({100, kFill})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_ColoringFrame)
    ->Args({100, kFilling})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);
BENCHMARK(BM_ColoringFrameNullRenderer)
    ->Args({100, kFilling})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);

}  // namespace
}  // namespace hueleaf

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    using hueleaf::gCpuMs, hueleaf::gPeerMs, hueleaf::gFrameMs, hueleaf::gFrameOffMs, hueleaf::gCpuThreadMs,
        hueleaf::gPeerThreadMs;
    for (const auto& [row, cpu] : gCpuMs) {
        const auto peer = gPeerMs.find(row);
        if (peer == gPeerMs.end() || peer->second <= 0.0) continue;
        std::printf(
            "%s (%d colours): whole frame %.1f ms (layer off: %.1f), cpu %.2f ms per frame (target <= "
            "%.0f), null-renderer peer %.2f ms, ratio %.2f; the main thread's own CPU time %.2f ms, peer "
            "%.2f ms\n",
            hueleaf::RowLabel(row.first, row.second), row.first, gFrameMs[row],
            gFrameOffMs.count(row) ? gFrameOffMs[row] : 0.0, cpu, hueleaf::TargetMs(row.second), peer->second,
            cpu / peer->second, gCpuThreadMs[row], gPeerThreadMs[row]);
    }
    return 0;
}
