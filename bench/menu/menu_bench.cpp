// The menu's grid at 720 x 1280 with a category of 100 pictures, drawn by the GPU renderer on an
// offscreen surface (llvmpipe without a GPU):
//   build/cached     ChangeCategory to the 100 pictures with every white thumbnail already loaded
//                    (the items keep them), and the frame that lays out and draws the new grid;
//   build/uncached   peer: the same with the thumbnails' caches emptied first, so every button
//                    loads its PNG from the data folder (a menu's first showing);
//   scroll/moving    cpu_ms of one frame while a drag scrolls the grid, the pointer moving every
//                    frame: the engine's update and the draw submission, the offscreen swap (where
//                    llvmpipe rasterises) left out;
//   scroll/still     peer: the same frames with the grid at rest.
// The times are the main thread's CPU time (the engine, the game's components and the driver's
// work on that thread); llvmpipe rasterises on threads of its own, whose work a GPU would do, so
// the wall time (wall_ms) mostly waits for them.
// Targets: build/cached at most 50 ms, scroll/moving at most 4 ms.
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_report.h"
#include "catalog/catalog_storage.h"
#include "catalog/colorings_manager.h"
#include "catalog/file_manager.h"
#include "catalog/save_manager.h"
#include "engine/engine.h"
#include "menu/menu_controller.h"
#include "offscreen_gl.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/preferences.h"
#include "scenes/scenes.h"
#include "session/game_session.h"
#include "session/scene_id.h"

namespace hueleaf {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPictures = 100;
constexpr float kFrame = 1.0f / 60.0f;

// The calling thread's CPU time, seconds.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Times the offscreen swap, which the scroll rows leave out.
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
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    void SetTitle(const std::string& title) override { inner_.SetTitle(title); }
    double seconds = 0.0;

  private:
    IWindow& inner_;
};

struct Menu {
    OffscreenGl gl;
    std::unique_ptr<TimedWindow> window;
    std::unique_ptr<Engine> engine;
    std::shared_ptr<GameSession> session;
    std::shared_ptr<CatalogStorage> storage = std::make_shared<CatalogStorage>();
    std::filesystem::path folder;
    std::vector<std::shared_ptr<ColoringItem>> items;

    bool ok() const { return engine != nullptr; }

    Menu() {
        if (!gl.renderer) return;
        folder = std::filesystem::temp_directory_path() / ("hueleaf_menu_bench_" + std::to_string(getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        storage->SetDataFolder(folder.string());
        storage->SetStore(std::make_shared<MemoryPreferenceStore>());
        SaveManager::SetPpAccepted(*storage, true);
        // The bundled pictures' white images and drawings, repeated up to 100 pictures of one
        // category (a second category to switch from).
        const std::string bucket = std::string(HUELEAF_SOURCE_DIR) + "/assets/bucket/colorings";
        const std::vector<std::string> names = {"leaf",   "owl",   "house", "cat",
                                                "teapot", "snail", "fish",  "flower"};
        for (int i = 0; i <= kPictures; ++i) {
            const std::string& name = names[static_cast<size_t>(i) % names.size()];
            const std::string id = "p" + std::to_string(i);
            Files::WriteAtomic(FileManager::PathWhitePNG(*storage) + id,
                               *Files::ReadText(bucket + "/png_white/" + name + ".png"));
            Files::WriteAtomic(FileManager::PathSVG(*storage) + id,
                               *Files::ReadText(bucket + "/svg/" + name + ".svg"));
            SaveManager::SetPngDownloaded(*storage, id, true);
            SaveManager::SetSvgDownloaded(*storage, id, true);
            items.push_back(std::make_shared<ColoringItem>(
                ColoringItemData(id, i == kPictures ? "Другое" : "Все", "", false, false)));
        }
        window = std::make_unique<TimedWindow>(*gl.window);
        engine = std::make_unique<Engine>(EngineSettings{}, window.get(), gl.renderer.get());
        session = ProvideFreshSession();
        ProvideService(storage);
        SceneSettings settings;
        settings.soundsFolder = std::string(HUELEAF_SOURCE_DIR) + "/assets/sounds";
        settings.uiFolder = std::string(HUELEAF_SOURCE_DIR) + "/assets/ui";
        RegisterScenes(settings);
        auto* manager = GameObject::Create("Run")->AddComponent<ColoringsManager>();
        manager->isDebugItems = true;
        manager->debugColoringItems = items;
        manager->coloringItems = items;
        LoadScene(SceneId::Menu);
        engine->StepFrames(2, kFrame);
        engine->StepFrames(3, kFrame);
    }
    ~Menu() {
        engine.reset();
        std::filesystem::remove_all(folder);
    }
};

Menu& Shared() {
    static Menu menu;
    return menu;
}

void Build(benchmark::State& state, bool cached) {
    Menu& m = Shared();
    MenuController* menu = MenuController::Instance();
    if (!m.ok() || !menu) {
        state.SkipWithError("no GL context or no menu");
        return;
    }
    double wall = 0.0;
    for (auto _ : state) {
        menu->ChangeCategory("Другое");
        m.engine->StepFrames(2, kFrame);  // the old buttons are gone
        for (const auto& item : m.items) {
            if (cached)
                item->WhiteSprite(*m.storage);
            else
                item->ClearWhiteSprite(*m.storage),
                    Files::WriteAtomic(FileManager::PathWhitePNG(*m.storage) + item->data.id,
                                       *Files::ReadText(m.folder.string() + "/keep"));
        }
        const double cpu0 = ThreadSeconds();
        const auto t0 = Clock::now();
        menu->ChangeCategory("Все");
        m.engine->Step(kFrame);
        state.SetIterationTime(ThreadSeconds() - cpu0);
        wall += std::chrono::duration<double>(Clock::now() - t0).count();
    }
    state.counters["buttons"] = static_cast<double>(menu->buttons.size());
    state.counters["wall_ms"] = 1e3 * wall / static_cast<double>(state.iterations());
}

void Scroll(benchmark::State& state, bool moving) {
    Menu& m = Shared();
    MenuController* menu = MenuController::Instance();
    if (!m.ok() || !menu) {
        state.SkipWithError("no GL context or no menu");
        return;
    }
    menu->ChangeCategory("Все");
    m.engine->StepFrames(3, kFrame);
    const Vector2 start{360.0f, 300.0f};
    auto push = [&](InputEvent::Type type, Vector2 p) {
        InputEvent e;
        e.type = type;
        e.position = p;
        m.engine->PushEvent(e);
    };
    if (moving) push(InputEvent::Type::PointerDown, start);
    m.engine->Step(kFrame);
    float y = start.y, dy = 6.0f;
    double wall = 0.0, travel = 0.0;
    RectTransform* content = menu->coloringButtonsContainer->gameObject().rectTransform();
    for (auto _ : state) {
        const float before = content->anchoredPosition.y;
        if (moving) {
            if (y < 290.0f || y > 1000.0f) dy = -dy;  // up and down, never out of the grid
            y += dy;
            push(InputEvent::Type::PointerMove, {start.x, y});
        }
        m.window->seconds = 0.0;
        const double cpu0 = ThreadSeconds();
        const auto t0 = Clock::now();
        m.engine->Step(kFrame);
        const double cpu = ThreadSeconds() - cpu0;
        wall += std::chrono::duration<double>(Clock::now() - t0).count() - m.window->seconds;
        state.SetIterationTime(cpu);
        travel += std::abs(content->anchoredPosition.y - before);
    }
    state.counters["scrolled"] = travel;  // canvas units the grid moved
    state.counters["wall_ms"] = 1e3 * wall / static_cast<double>(state.iterations());
    if (moving) push(InputEvent::Type::PointerUp, {start.x, y});
    m.engine->Step(kFrame);
}

}  // namespace
}  // namespace hueleaf

int main(int argc, char** argv) {
    using namespace hueleaf;
    benchmark::Initialize(&argc, argv);
    Menu& m = Shared();
    if (m.ok()) {
        // An untouched copy of one white image, for the uncached rows to put back.
        Files::WriteAtomic(m.folder.string() + "/keep",
                           *Files::ReadText(FileManager::PathWhitePNG(*m.storage) + "p0"));
    }
    auto reg = [](const char* name, auto fn, bool flag, int iterations) {
        auto* b = benchmark::RegisterBenchmark(name, fn, flag)
                      ->Unit(benchmark::kMillisecond)
                      ->Repetitions(5)
                      ->ReportAggregatesOnly(true);
        b->UseManualTime()->Iterations(iterations);
    };
    reg("build/cached", Build, true, 5);
    reg("build/uncached", Build, false, 5);
    reg("scroll/moving", Scroll, true, 120);
    reg("scroll/still", Scroll, false, 120);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto line = [&](const char* ours, const char* peer, double target) {
        const auto a = reporter.Median(ours), b = reporter.Median(peer);
        if (a && b)
            std::printf("%s %.2f ms (target <= %.0f), %s %.2f ms, ratio %.2f\n", ours, *a, target, peer, *b,
                        *a / *b);
    };
    line("build/cached", "build/uncached", 50.0);
    line("scroll/moving", "scroll/still", 4.0);
    benchmark::Shutdown();
    return 0;
}
