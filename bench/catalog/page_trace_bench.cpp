// A 2,000 x 2,000 scanned page traced to line art (target: under 2 s on 2 cores), medians, each
// beside potrace's own program measured in the same run. Two pages of src/catalog/sample_scan.h,
// both with paper grain and dust and saved as JPEG at quality 75: `scan` (a 6 x 6 grid of shapes)
// and `dense` (20 x 20, about 2,000 outlines and holes).
//   PAGE/hueleaf        TraceRasterPage on the JPEG's bytes, in this process: decoding, Otsu,
//                       despeckling, tracing, the SVG text
//   PAGE/hueleaf_tool   `hueleaf-catalog trace page.jpg out.svg`, the whole process
//   PAGE/potrace        peer: `potrace -s -o out.svg page.pgm`, the whole process, on the page
//                       already decoded to grey (potrace reads no JPEG; it thresholds at half
//                       grey itself and neither despeckles nor picks a threshold)
// Pin to two cores for the target's figure: taskset -c 0,1 build/bench/catalog/page_trace_bench
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench_report.h"
#include "catalog/page_trace.h"
#include "catalog/sample_scan.h"
#include "platform/log.h"

extern char** environ;

namespace hueleaf {
namespace {

constexpr const char* kPotracePath = "/usr/bin/potrace";

struct Page {
    std::vector<uint8_t> jpeg;
    std::filesystem::path jpegPath;
    std::filesystem::path pgmPath;
};

struct Fixture {
    std::filesystem::path folder;
    std::map<std::string, Page> pages;
};

void WriteFile(const std::filesystem::path& path, const void* data, size_t size) {
    std::ofstream(path, std::ios::binary)
        .write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

Fixture& Shared() {
    static Fixture fixture = [] {
        Fixture f;
        f.folder =
            std::filesystem::temp_directory_path() / ("hueleaf_page_trace_bench_" + std::to_string(getpid()));
        std::filesystem::create_directories(f.folder);
        const std::pair<const char*, int> grids[] = {{"scan", 6}, {"dense", 20}};
        for (const auto& [name, cells] : grids) {
            const GreyImage image =
                DrawSampleScan({.columns = cells, .rows = cells, .grain = 24, .dust = 60, .seed = 3});
            Page page;
            page.jpeg = EncodeGreyJpeg(image, 75);
            page.jpegPath = f.folder / (std::string(name) + ".jpg");
            page.pgmPath = f.folder / (std::string(name) + ".pgm");
            WriteFile(page.jpegPath, page.jpeg.data(), page.jpeg.size());
            const std::string header =
                "P5\n" + std::to_string(image.width) + " " + std::to_string(image.height) + "\n255\n";
            std::ofstream pgm(page.pgmPath, std::ios::binary);
            pgm << header;
            pgm.write(reinterpret_cast<const char*>(image.pixels.data()),
                      static_cast<std::streamsize>(image.pixels.size()));
            f.pages[name] = std::move(page);
        }
        return f;
    }();
    return fixture;
}

bool Spawn(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The programs' own lines (the tool's notes) would bury the benchmark's.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int status = 0;
    const bool spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    return spawned && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void TraceOurs(benchmark::State& state, std::string name) {
    const Page& page = Shared().pages.at(name);
    for (auto _ : state) {
        PageTraceResult traced = TraceRasterPage(page.jpeg, {});
        if (!traced.ok) state.SkipWithError(traced.error.c_str());
        benchmark::DoNotOptimize(traced.svgText.data());
    }
}

void TraceTool(benchmark::State& state, std::string name) {
    const Page& page = Shared().pages.at(name);
    const std::string out = (Shared().folder / (name + "_ours.svg")).string();
    for (auto _ : state) {
        if (!Spawn({HUELEAF_CATALOG_TOOL, "trace", page.jpegPath.string(), out}))
            state.SkipWithError("hueleaf-catalog trace failed");
    }
}

void TracePotrace(benchmark::State& state, std::string name) {
    const Page& page = Shared().pages.at(name);
    const std::string out = (Shared().folder / (name + "_potrace.svg")).string();
    if (!std::filesystem::exists(kPotracePath)) {
        state.SkipWithError("potrace is not installed");
        return;
    }
    for (auto _ : state) {
        if (!Spawn({kPotracePath, "-s", "-o", out, page.pgmPath.string()}))
            state.SkipWithError("potrace failed");
    }
}

void Register(const std::string& name, void (*fn)(benchmark::State&, std::string), const std::string& page) {
    bench::WallMilliseconds(benchmark::RegisterBenchmark(name.c_str(), fn, page), 1, 7);
}

}  // namespace
}  // namespace hueleaf

int main(int argc, char** argv) {
    using namespace hueleaf;
    Log::SetPrintLevel(LogLevel::Warning);
    benchmark::Initialize(&argc, argv);
    for (const char* page : {"scan", "dense"}) {
        const std::string prefix = std::string(page) + "/";
        Register(prefix + "hueleaf", TraceOurs, page);
        Register(prefix + "hueleaf_tool", TraceTool, page);
        Register(prefix + "potrace", TracePotrace, page);
    }
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* page : {"scan", "dense"}) {
        const std::string prefix = std::string(page) + "/";
        const auto ours = reporter.Median(prefix + "hueleaf");
        const auto tool = reporter.Median(prefix + "hueleaf_tool");
        const auto peer = reporter.Median(prefix + "potrace");
        if (!ours || !tool || !peer) continue;
        std::printf(
            "%s 2000 x 2000: hueleaf %.0f ms (target < 2000 ms), hueleaf-catalog trace %.0f ms, "
            "potrace %.0f ms; ratios %.2f and %.2f\n",
            page, *ours, *tool, *peer, *ours / *peer, *tool / *peer);
    }
    std::filesystem::remove_all(Shared().folder);
    benchmark::Shutdown();
    return 0;
}
