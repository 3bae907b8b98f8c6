// The colouring scene's two costly moments, each beside a peer measured in the same run:
//
//   BM_SetUp3000Parts      the scene's start frame on a generated 3,000-shape drawing: SVG text to
//                          the last part and palette button built
//   BM_ImportTessellate    peer: importing and tessellating the same text alone
//   BM_Tap10000Parts       one tap on a 10,000-part, 100-colour picture: ColorInPoint with its
//                          UpdateButtons and UpdateFill (target: median at most 1 ms)
//   BM_TapPlainScans       peer: the same tap's work with the plain scans over every part that the
//                          per-colour counts replace
//   BM_DragColourFrame     one whole frame (engine step) of a colouring drag over the 10,000-part
//                          picture, the pointer 40 pixels further each frame: a stroke of ten
//                          frames colours 50 parts (target: median at most 4 ms)
//   BM_DragPanFrame        peer: the same frames of a drag begun off the picture, which pans
//   BM_LabelLayout10000    the number labels of a generated 10,000-shape drawing, laid out once
//                          over a job system of the process's cores (target: median at most 20 ms)
//   BM_LabelLayoutOneThread  peer: the same layout on the calling thread alone
//   BM_Tessellate10000     peer: importing and tessellating the same drawing
#include <benchmark/benchmark.h>

#include <cstdio>

#include <memory>
#include <string>

#include "bench_report.h"
#include "catalog/catalog_storage.h"
#include "catalog/colorings_manager.h"
#include "catalog/file_manager.h"
#include "catalog/image_builder.h"
#include "catalog/part_label.h"
#include "catalog/save_manager.h"
#include "coloring/color_selection_button.h"
#include "coloring/svg_controller.h"
#include "engine/engine.h"
#include "platform/application.h"
#include "platform/job_system.h"
#include "platform/log.h"
#include "platform/preferences.h"
#include "scenes/scenes.h"
#include "session/game_session.h"
#include "session/scene_id.h"
#include "vector/benchmark_drawing.h"
#include "vector/vector.h"

namespace hueleaf {
namespace {

// 10,000 squares in a 100 x 100 grid, 100 colours spread over the grid.
std::string GridDrawing() {
    std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 2048 2048">)";
    for (int i = 0; i < 10000; ++i) {
        const int colour = (i * 37) % 100;
        char fill[8];
        std::snprintf(fill, sizeof fill, "#%02x%02x%02x", 20 + colour * 2, 200 - colour, 60 + colour);
        svg += "<rect x=\"" + std::to_string(i % 100 * 20 + 24) + "\" y=\"" +
               std::to_string(i / 100 * 20 + 24) + "\" width=\"18\" height=\"18\" fill=\"" + fill + "\"/>";
    }
    return svg + "</svg>";
}

// A headless colouring scene opened on one drawing.
struct Scene {
    HeadlessApplication app;
    ScriptedWindow window;
    std::unique_ptr<Engine> engine;
    std::shared_ptr<CatalogStorage> storage = std::make_shared<CatalogStorage>();

    explicit Scene(const std::string& svg) {
        Log::SetQuiet(true);
        Application::Set(&app);
        storage->SetDataFolder("/tmp/hueleaf-coloring-bench");
        storage->SetStore(std::make_shared<MemoryPreferenceStore>());
        SceneSettings scenes;
        scenes.soundsFolder = std::string(HUELEAF_SOURCE_DIR) + "/assets/sounds";
        scenes.uiFolder = std::string(HUELEAF_SOURCE_DIR) + "/assets/ui";
        RegisterScenes(scenes);
        engine = std::make_unique<Engine>(EngineSettings{}, &window);
        ProvideFreshSession();
        ProvideService(storage);
        Open(svg);
    }
    ~Scene() {
        engine.reset();
        Application::Set(nullptr);
    }
    void Open(const std::string& svg) {
        auto item = std::make_shared<ColoringItem>(ColoringItemData("bench", "Bench", "", false, false));
        item->textAsset = svg;
        Session().picture.currentColoringItem = item;
        LoadScene(SceneId::Coloring);
        engine->Step(1.0f / 60.0f);
    }
    SVGController& Svg() const { return *FindObjectOfType<SVGController>(); }
};

void BM_SetUp3000Parts(benchmark::State& state) {
    const std::string svg = GenerateBenchmarkDrawing(3000, 7);
    Scene scene(svg);
    for (auto _ : state) {
        scene.Open(svg);  // the old scene goes and the new one is built, all in this frame
        benchmark::DoNotOptimize(scene.Svg().imageParts->size());
    }
    state.counters["parts"] = static_cast<double>(scene.Svg().imageParts->size());
}
BENCHMARK(BM_SetUp3000Parts)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_ImportTessellate(benchmark::State& state) {
    const std::string svg = GenerateBenchmarkDrawing(3000, 7);
    for (auto _ : state) {
        SvgImportResult imported = ImportSvg(svg, ColoringImportSettings());
        benchmark::DoNotOptimize(TessellateScene(imported.scene, ColoringTessellationOptions()).size());
    }
}
BENCHMARK(BM_ImportTessellate)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Taps, one per iteration, on the uncoloured parts of the selected colour in turn. Between rounds
// (untimed) the picture is reset and a frame runs so that finished reveals go.
template <bool kPlainScans>
void TapBench(benchmark::State& state) {
    Scene scene(GridDrawing());
    SVGController& svg = scene.Svg();
    scene.engine->StepFrames(70, 1.0f / 60.0f);  // the set-up's second step
    Camera* camera = svg.cam.get();
    std::vector<ImagePart*> parts;
    size_t colour = 0;
    size_t next = 0;
    auto selectNext = [&] {
        colour = (colour + 1) % svg.colors.size();
        svg.ChangeColorToPaint(svg.colors[colour]);
        parts.clear();
        for (const auto& p : *svg.imageParts)
            if (p->originalColor.ExactlyEquals(svg.colors[colour])) parts.push_back(p.get());
        next = 0;
    };
    selectNext();
    for (auto _ : state) {
        if (next + 1 >= parts.size()) {
            // Keep the picture from finishing: never colour a colour's last part.
            state.PauseTiming();
            svg.ResetColors();
            scene.engine->StepFrames(60, 1.0f / 60.0f);
            selectNext();
            state.ResumeTiming();
        }
        ImagePart* part = parts[next++];
        Input::mousePosition = camera->WorldToScreenPoint(part->ImagePos());
        Input::mousePosition.z = 0.0f;
        if constexpr (!kPlainScans) {
            svg.ColorInPoint();
        } else {
            part->ColorMe(part->ImagePos());
            float sum = 0.0f;
            for (const Color& c : svg.colors) sum += svg.ScanFilledColorPercentage(c);
            benchmark::DoNotOptimize(sum + svg.ScanFillAmount());
        }
    }
}

void BM_Tap10000Parts(benchmark::State& state) {
    TapBench<false>(state);
}
BENCHMARK(BM_Tap10000Parts)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_TapPlainScans(benchmark::State& state) {
    TapBench<true>(state);
}
BENCHMARK(BM_TapPlainScans)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Strokes of ten frames, 40 pixels a frame, down a column of the grid (8 pixels a square at the
// overview, every square of a column one colour): each frame is timed whole. A colouring stroke
// starts on the column's 25th square and colours 50; the peer's starts beside the picture and pans.
template <bool kColouring>
void DragBench(benchmark::State& state) {
    Scene scene(GridDrawing());
    SVGController& svg = scene.Svg();
    scene.engine->StepFrames(70, 1.0f / 60.0f);
    Camera* camera = svg.cam.get();
    const float dt = 1.0f / 60.0f;
    int frame = 10;
    int stroke = 0;
    int coloured = 0;
    Vector2 at;
    for (auto _ : state) {
        if (frame == 10) {
            state.PauseTiming();
            scene.window.PointerUp(at);
            scene.engine->Step(dt);
            for (const auto& part : *svg.imageParts) coloured += part->isColored() ? 1 : 0;
            svg.ResetColors();
            camera->transform().SetPosition({0.0f, 0.0f, -10.0f});
            camera->orthographicSize = 2400.0f;
            // Down a column of the grid (one colour a column), from its 25th square: 50 squares.
            const int column = 20 + (stroke++ % 60);
            ImagePart* first = (*svg.imageParts)[static_cast<size_t>(25 * 100 + column)].get();
            svg.ChangeColorToPaint(first->originalColor);
            at = camera->WorldToScreenPoint(first->ImagePos()).XY();
            if (!kColouring) at.x = 5.0f;  // beside the picture: the drag pans
            scene.window.PointerDown(at);
            scene.engine->Step(dt);
            frame = 0;
            state.ResumeTiming();
        }
        at.y -= 40.0f;
        scene.window.PointerMove(at);
        scene.engine->Step(dt);
        ++frame;
    }
    state.counters["coloured per stroke"] = stroke > 1 ? static_cast<double>(coloured) / (stroke - 1) : 0.0;
}

void BM_DragColourFrame(benchmark::State& state) {
    DragBench<true>(state);
}
BENCHMARK(BM_DragColourFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_DragPanFrame(benchmark::State& state) {
    DragBench<false>(state);
}
BENCHMARK(BM_DragPanFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The 10,000-shape drawing's labels, over a job system of `workers` besides the caller's thread.
void LabelBench(benchmark::State& state, int workers) {
    SvgImportResult imported = ImportSvg(GenerateBenchmarkDrawing(10000, 7), ColoringImportSettings());
    const std::vector<Geometry> geometries = TessellateScene(imported.scene, ColoringTessellationOptions());
    std::vector<const Geometry*> pointers;
    std::vector<bool> skip;
    for (const Geometry& g : geometries) {
        pointers.push_back(&g);
        skip.push_back(g.PaletteColor().Equals(Color::Black()) || g.PaletteColor().Equals(Color::White()));
    }
    JobSystem jobs(workers);
    for (auto _ : state) benchmark::DoNotOptimize(PartLabelLayout::OfPicture(pointers, skip, &jobs).size());
    state.counters["geometries"] = static_cast<double>(geometries.size());
    state.counters["threads"] = static_cast<double>(jobs.Concurrency());
    size_t triangles = 0;
    for (const Geometry& g : geometries) triangles += g.indices.size() / 3;
    state.counters["triangles"] = static_cast<double>(triangles);
}

void BM_LabelLayout10000(benchmark::State& state) {
    LabelBench(state, JobSystem::WorkersForThisProcess());
}
BENCHMARK(BM_LabelLayout10000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_LabelLayoutOneThread(benchmark::State& state) {
    LabelBench(state, 0);
}
BENCHMARK(BM_LabelLayoutOneThread)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_Tessellate10000(benchmark::State& state) {
    const std::string svg = GenerateBenchmarkDrawing(10000, 7);
    for (auto _ : state) {
        SvgImportResult imported = ImportSvg(svg, ColoringImportSettings());
        benchmark::DoNotOptimize(TessellateScene(imported.scene, ColoringTessellationOptions()).size());
    }
}
BENCHMARK(BM_Tessellate10000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace hueleaf

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    hueleaf::bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (auto tap = reporter.Median("BM_Tap10000Parts"))
        std::printf("tap on 10,000 parts: median %.1f us (target at most 1000 us): %s\n", *tap,
                    *tap <= 1000.0 ? "met" : "MISSED");
    if (auto ratio = reporter.Ratio("BM_Tap10000Parts", "BM_TapPlainScans"))
        std::printf("tap with per-colour counts / with plain scans: %.3f\n", *ratio);
    if (auto ratio = reporter.Ratio("BM_SetUp3000Parts", "BM_ImportTessellate"))
        std::printf("set-up of 3,000 parts / import and tessellation alone: %.2f\n", *ratio);
    if (auto drag = reporter.Median("BM_DragColourFrame"))
        std::printf("colouring drag frame on 10,000 parts: median %.1f us (target at most 4000 us): %s\n",
                    *drag, *drag <= 4000.0 ? "met" : "MISSED");
    if (auto ratio = reporter.Ratio("BM_DragColourFrame", "BM_DragPanFrame"))
        std::printf("colouring drag frame / panning drag frame: %.2f\n", *ratio);
    if (auto layout = reporter.Median("BM_LabelLayout10000"))
        std::printf("number labels of 10,000 shapes: median %.1f ms (target at most 20 ms): %s\n", *layout,
                    *layout <= 20.0 ? "met" : "MISSED");
    if (auto ratio = reporter.Ratio("BM_LabelLayout10000", "BM_Tessellate10000"))
        std::printf("label layout / import and tessellation: %.2f\n", *ratio);
    if (auto ratio = reporter.Ratio("BM_LabelLayout10000", "BM_LabelLayoutOneThread"))
        std::printf("label layout over the job system / on one thread: %.2f\n", *ratio);
    return 0;
}
