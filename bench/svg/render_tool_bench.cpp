// `hueleaf-svg render` as a whole process (start-up, import, tessellation, rendering, PNG write)
// against rsvg-convert rendering the same file at the same size, in the same run: the generated
// drawing of src/vector/benchmark_drawing.h at 3,000 shapes (the one vector_bench uses) and at
// 30,000, each to a 2048 x 2048 PNG and to a 409 x 409 thumbnail. The two processes take turns, several runs
// each; a run's peak memory is the child's ru_maxrss as wait4 reports it.
//
//     render_tool_bench [RUNS]     (default 5)
//
// Prints per drawing the medians of wall time and peak memory, ours over rsvg-convert's
// (targets: time at most 0.5, memory at most 1.5).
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

constexpr int kSizes[] = {2048, 409};
constexpr int kShapes[] = {3000, 30000};
constexpr uint32_t kSeed = 1;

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
    if (!hueleaf::bench::RsvgConvertInstalled()) {
        std::fprintf(stderr, "rsvg-convert is not installed\n");
        return 1;
    }
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("hueleaf_render_tool_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    int failures = 0;
    std::printf("%-8s %-6s %-14s %10s %10s\n", "shapes", "px", "program", "ms", "peak MB");
    for (const int shapes : kShapes)
        for (const int pixels : kSizes) {
            const std::string size = std::to_string(pixels);
            const std::filesystem::path svg = folder / ("drawing_" + std::to_string(shapes) + ".svg");
            std::ofstream(svg) << hueleaf::GenerateBenchmarkDrawing(shapes, kSeed);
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
                std::printf("%d shapes at %d px: %s failed\n", shapes, pixels,
                            ourTime.empty() ? "hueleaf-svg" : "rsvg-convert");
                ++failures;
                continue;
            }
            const double t = Median(ourTime), m = Median(ourMemory);
            const double pt = Median(peerTime), pm = Median(peerMemory);
            std::printf("%-8d %-6d %-14s %10.1f %10.1f\n", shapes, pixels, "hueleaf-svg", t, m);
            std::printf("%-8d %-6d %-14s %10.1f %10.1f\n", shapes, pixels, "rsvg-convert", pt, pm);
            std::printf(
                "%d shapes at %d px: time ratio %.2f (target <= 0.5), memory ratio %.2f (target <= 1.5)\n",
                shapes, pixels, t / pt, m / pm);
            std::fflush(stdout);
        }
    std::filesystem::remove_all(folder);
    return failures == 0 ? 0 : 1;
}
