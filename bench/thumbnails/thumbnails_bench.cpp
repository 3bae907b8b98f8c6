// Thumbnail rendering: ImageBuilder's current sprite (a fifth) and coloured sprite (full size)
// of the generated 3,000-shape drawing, each against rsvg-convert rendering the same file to a
// PNG of the same size, measured in the same run. Our builds take the geometry as the game does:
// the open picture's (the rows without a suffix), the tessellation cache file (_cache_file) or
// the SVG text itself (_from_text: import and tessellation); rsvg-convert's time is the whole process
// (start-up, parse, render, PNG), the way it would be used. Ours runs on every hardware thread
// (the game's setting) and, for comparison, on one.
//
// As in the game, our builds run with the background writer installed: a build from the text
// hands the tessellation cache file to it (encoded and written on its thread) and the timing ends
// when the thumbnail is ready; the writer is waited for outside the timing, before the next
// build removes the file again.
//
// The menu's refresh after a picture was coloured is ColoringItem::UpdateCurrentSprite: the
// current sprite built as above, then written as the current-state PNG (update_current).
//
// Prints the medians and, at the end, our median over the peer's (target: at most 0.5).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench_report.h"
#include "catalog/background_writer.h"
#include "catalog/catalog_storage.h"
#include "catalog/coloring_item.h"
#include "catalog/file_manager.h"
#include "catalog/image_builder.h"
#include "catalog/save_manager.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/preferences.h"
#include "vector/benchmark_drawing.h"
#include "vector/vector.h"

extern char** environ;

namespace hueleaf {
namespace {

constexpr const char* kRsvgConvert = "/usr/bin/rsvg-convert";
constexpr int kShapes = 3000;
constexpr uint32_t kSeed = 1;

struct Fixture {
    std::shared_ptr<CatalogStorage> storage = std::make_shared<CatalogStorage>();
    std::filesystem::path folder;
    std::filesystem::path svgPath;
    std::unique_ptr<ColoringItem> item;
    int width = 0;  // the coloured sprite's size; the current sprite is a fifth of it
    int height = 0;
};

Fixture& Shared() {
    static Fixture fixture = [] {
        Fixture f;
        f.folder =
            std::filesystem::temp_directory_path() / ("hueleaf_thumbnails_bench_" + std::to_string(getpid()));
        std::filesystem::create_directories(f.folder);
        f.storage->SetDataFolder(f.folder.string());
        f.storage->SetStore(std::make_shared<MemoryPreferenceStore>());

        const std::string svg = GenerateBenchmarkDrawing(kShapes, kSeed);
        f.svgPath = f.folder / "drawing.svg";
        Files::WriteAtomic(f.svgPath.string(), svg);

        // A picture half coloured: every other part done.
        f.item = std::make_unique<ColoringItem>(ColoringItemData("bench", "A", "", false, false));
        f.item->textAsset = svg;
        const auto imported = ImportSvg(svg, ColoringImportSettings());
        const size_t parts = TessellateScene(imported.scene, ColoringTessellationOptions()).size();
        SaveData record{"bench", {}};
        for (size_t i = 0; i < parts; ++i) record.filledColors.push_back(i % 2 == 0);
        FileManager::SaveState(*f.storage, record, "bench");

        if (const auto colored = ImageBuilder::BuildColoredSprite(*f.storage, *f.item);
            colored && colored->texture) {
            f.width = colored->texture->width;
            f.height = colored->texture->height;
        }
        std::printf("drawing: %d shapes, %zu parts, coloured %d x %d, current %d x %d\n", kShapes, parts,
                    f.width, f.height, f.width / 5, f.height / 5);
        return f;
    }();
    return fixture;
}

// One rsvg-convert run; false when it could not be run or failed.
bool RunRsvgConvert(const std::filesystem::path& svg, int width, int height,
                    const std::filesystem::path& png) {
    const std::string w = std::to_string(width), h = std::to_string(height);
    const std::string out = png.string(), in = svg.string();
    std::vector<char*> argv = {
        const_cast<char*>("rsvg-convert"), const_cast<char*>("-w"),       const_cast<char*>(w.c_str()),
        const_cast<char*>("-h"),           const_cast<char*>(h.c_str()),  const_cast<char*>("-o"),
        const_cast<char*>(out.c_str()),    const_cast<char*>(in.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, kRsvgConvert, nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Where a build takes the drawing's geometry from.
enum class Source {
    Open,       // the picture is open: the scene holds its geometry (the game, leaving a picture)
    CacheFile,  // the tessellation cache file beside the drawing (a picture not open)
    Text,       // the SVG text: import and tessellation (the first time, or a changed drawing)
};

// `threads` 0: every hardware thread (the game's setting).
void Ours(benchmark::State& state, bool current, int threads, Source source) {
    Fixture& f = Shared();
    if (f.width == 0) {
        state.SkipWithError("the drawing did not render");
        return;
    }
    f.storage->SetImageSettings({.threads = threads});
    std::shared_ptr<const PictureLoadResult> held;
    if (source == Source::Open) held = f.item->LoadedPicture(*f.storage, "bench", threads);
    BackgroundWriter writer;
    const CatalogStorage::WriterScope writing(*f.storage, writer);
    for (auto _ : state) {
        if (source == Source::Text)
            std::filesystem::remove(FileManager::PathGeometry(*f.storage) + f.item->data.id);
        auto sprite = current ? ImageBuilder::BuildCurrentSprite(*f.storage, *f.item)
                              : ImageBuilder::BuildColoredSprite(*f.storage, *f.item);
        benchmark::DoNotOptimize(sprite);
        // The cache file written, and the writer's hold on the picture let go, before the next
        // build: it must import the text again.
        state.PauseTiming();
        writer.Flush();
        state.ResumeTiming();
    }
    f.storage->SetImageSettings({});
}

void Update(benchmark::State& state) {
    Fixture& f = Shared();
    if (f.width == 0) {
        state.SkipWithError("the drawing did not render");
        return;
    }
    // As in the game: the picture is open, and its image is encoded and written by the
    // background writer, waited for outside the timing.
    const auto held = f.item->LoadedPicture(*f.storage, "bench");
    BackgroundWriter writer;
    const CatalogStorage::WriterScope writing(*f.storage, writer);
    for (auto _ : state) {
        f.item->UpdateCurrentSprite(*f.storage);
        state.PauseTiming();
        writer.Flush();
        state.ResumeTiming();
    }
    if (!FileManager::IsCurrentTextureExists(*f.storage, f.item->data.id))
        state.SkipWithError("no current-state image written");
}

void Peer(benchmark::State& state, bool current) {
    Fixture& f = Shared();
    const int divisor = current ? 5 : 1;
    const auto out = f.folder / "rsvg.png";
    if (f.width == 0 || !std::filesystem::exists(kRsvgConvert)) {
        state.SkipWithError("rsvg-convert or the drawing is missing");
        return;
    }
    for (auto _ : state) {
        if (!RunRsvgConvert(f.svgPath, f.width / divisor, f.height / divisor, out)) {
            state.SkipWithError("rsvg-convert failed");
            return;
        }
    }
}

template <class... Args>
void Register(const char* name, void (*fn)(benchmark::State&, Args...), Args... args) {
    bench::WallMilliseconds(benchmark::RegisterBenchmark(name, fn, args...), 3, 5);
}

}  // namespace
}  // namespace hueleaf

int main(int argc, char** argv) {
    using namespace hueleaf;
    Log::SetPrintLevel(LogLevel::Warning);
    benchmark::Initialize(&argc, argv);
    std::printf("hardware threads: %u (rsvg-convert renders on one)\n", std::thread::hardware_concurrency());
    Register("current_fifth/hueleaf", Ours, true, 0, Source::Open);
    Register("current_fifth/hueleaf_1thread", Ours, true, 1, Source::Open);
    Register("current_fifth/hueleaf_cache_file", Ours, true, 0, Source::CacheFile);
    Register("current_fifth/hueleaf_from_text", Ours, true, 0, Source::Text);
    Register("current_fifth/rsvg-convert", Peer, true);
    Register("update_current/hueleaf", Update);
    Register("colored_full/hueleaf", Ours, false, 0, Source::Open);
    Register("colored_full/hueleaf_1thread", Ours, false, 1, Source::Open);
    Register("colored_full/hueleaf_from_text", Ours, false, 0, Source::Text);
    Register("colored_full/rsvg-convert", Peer, false);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (const auto ratio = reporter.Ratio("update_current/hueleaf", "current_fifth/rsvg-convert"))
        std::printf(
            "update_current: UpdateCurrentSprite %.1f ms, rsvg-convert %.1f ms, ratio %.2f (target <= "
            "0.50)\n",
            *reporter.Median("update_current/hueleaf"), *reporter.Median("current_fifth/rsvg-convert"),
            *ratio);
    for (const char* kind : {"current_fifth", "colored_full"}) {
        const std::string peer = std::string(kind) + "/rsvg-convert";
        for (const char* variant :
             {"hueleaf", "hueleaf_1thread", "hueleaf_cache_file", "hueleaf_from_text"}) {
            const std::string ours = std::string(kind) + "/" + variant;
            const auto ratio = reporter.Ratio(ours, peer);
            if (!ratio) continue;
            std::printf("%s: %s %.1f ms, rsvg-convert %.1f ms, ratio %.2f (target <= 0.50)\n", kind, variant,
                        *reporter.Median(ours), *reporter.Median(peer), *ratio);
        }
    }
    std::filesystem::remove_all(Shared().folder);
    benchmark::Shutdown();
    return 0;
}
