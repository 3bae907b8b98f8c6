// `hueleaf-svg render` as a whole process (start-up, import, tessellation, rendering, PNG write)
// against rsvg-convert rendering the same file at the same size, in the same run, on the drawings
// of src/vector/benchmark_drawing.h:
//   shapes_3000, shapes_30000  the generated drawing (the one vector_bench uses) at 3,000 and
//                              30,000 shapes, each to a 2048 x 2048 PNG and to a 409 x 409 thumbnail;
//   map_3000                   a map of 3,000 regions with borders of 520 points, each outlined;
//   mandala_30000              a mandala of 30,000 outlined petals, each turned by its transform;
//   zigzag_200000              one open path of 200,000 points zigzagging in rows, stroked.
// The two processes take turns, several runs each; a run's peak memory is the child's ru_maxrss
// as wait4 reports it (what /usr/bin/time -v calls the maximum resident set size).
//
//     render_tool_bench [RUNS] [NAME...]     (default 5 runs, every drawing; NAME picks drawings)
//
// Prints per drawing and size the medians of wall time and peak memory, and ours over
// rsvg-convert's (targets: time at most 0.5, memory at most 3).
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "rsvg_convert.h"
#include "vector/benchmark_drawing.h"

namespace {

constexpr uint32_t kSeed = 1;

struct Drawing {
    std::string name;
    std::string (*make)();
    std::vector<int> sizes;  // pixels a side
};

// One open polyline of 200,000 points in 100 rows of 2,000, going back and forth: each point
// 1 unit on from the last and 6 units up or down (a saw tooth), stroked 2 units wide, miter joins.
std::string Zigzag() {
    std::string out =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"2048\" height=\"2048\" viewBox=\"0 0 2048 "
        "2048\">\n<path fill=\"none\" stroke=\"#203040\" stroke-width=\"2\" d=\"M";
    char buffer[32];
    constexpr int kRows = 100, kPerRow = 2000;
    for (int row = 0; row < kRows; ++row)
        for (int i = 0; i < kPerRow; ++i) {
            const int x = row % 2 == 0 ? 24 + i : 24 + kPerRow - 1 - i;
            const double y = 24 + row * 20 + (i % 2 == 0 ? -3.0 : 3.0);
            std::snprintf(buffer, sizeof buffer, "%s%d %.0f", row == 0 && i == 0 ? "" : " L", x, y);
            out += buffer;
        }
    return out + "\"/>\n</svg>\n";
}

const Drawing kDrawings[] = {
    {"shapes_3000", [] { return hueleaf::GenerateBenchmarkDrawing(3000, kSeed); }, {2048, 409}},
    {"shapes_30000", [] { return hueleaf::GenerateBenchmarkDrawing(30000, kSeed); }, {2048, 409}},
    {"map_3000", [] { return hueleaf::GenerateMapDrawing(3000, 520, kSeed); }, {2048}},
    {"mandala_30000", [] { return hueleaf::GenerateMandala(30000, kSeed); }, {409, 2048}},
    {"zigzag_200000", Zigzag, {2048}},
};

struct Run {
    double milliseconds = 0;
    double megabytes = 0;  // peak resident set
};

// Runs `argv` to its end; nothing when it could not start or did not exit with 0.
std::optional<Run> Measure(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return std::nullopt;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return std::nullopt;
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return Run{std::chrono::duration<double, std::milli>(end - start).count(),
               static_cast<double>(usage.ru_maxrss) / 1024.0};
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::vector<std::string> picked(argv + std::min(argc, 2), argv + argc);
    if (!hueleaf::bench::RsvgConvertInstalled()) {
        std::fprintf(stderr, "rsvg-convert is not installed\n");
        return 1;
    }
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("hueleaf_render_tool_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    int failures = 0;
    std::printf("%-14s %-6s %-14s %10s %10s\n", "drawing", "px", "program", "ms", "peak MB");
    for (const Drawing& drawing : kDrawings) {
        if (!picked.empty() && std::find(picked.begin(), picked.end(), drawing.name) == picked.end())
            continue;
        const std::filesystem::path svg = folder / (drawing.name + ".svg");
        std::ofstream(svg) << drawing.make();
        for (const int pixels : drawing.sizes) {
            const std::string size = std::to_string(pixels);
            const char* name = drawing.name.c_str();
            const std::vector<std::string> ours = {HUELEAF_SVG_TOOL, "render",
                                                   svg.string(),     (folder / "ours.png").string(),
                                                   "--size",         size + "x" + size};
            const std::vector<std::string> peer = {
                hueleaf::bench::kRsvgConvertPath, "-w",        size, "-h", size, "-o",
                (folder / "peer.png").string(),   svg.string()};
            std::vector<double> ourTime, ourMemory, peerTime, peerMemory;
            for (int i = 0; i < runs; ++i) {
                if (const auto run = Measure(ours)) {
                    ourTime.push_back(run->milliseconds), ourMemory.push_back(run->megabytes);
                }
                if (const auto run = Measure(peer)) {
                    peerTime.push_back(run->milliseconds), peerMemory.push_back(run->megabytes);
                }
            }
            if (ourTime.empty() || peerTime.empty()) {
                std::printf("%s at %d px: %s failed\n", name, pixels,
                            ourTime.empty() ? "hueleaf-svg" : "rsvg-convert");
                ++failures;
                continue;
            }
            const double t = Median(ourTime), m = Median(ourMemory);
            const double pt = Median(peerTime), pm = Median(peerMemory);
            std::printf("%-14s %-6d %-14s %10.1f %10.1f\n", name, pixels, "hueleaf-svg", t, m);
            std::printf("%-14s %-6d %-14s %10.1f %10.1f\n", name, pixels, "rsvg-convert", pt, pm);
            std::printf("%s at %d px: time ratio %.2f (target <= 0.5), memory ratio %.2f (target <= 3)\n",
                        name, pixels, t / pt, m / pm);
            std::fflush(stdout);
        }
    }
    std::filesystem::remove_all(folder);
    return failures == 0 ? 0 : 1;
}
