// Stroke outlining on long paths, in the same run as rsvg-convert:
//   map/import_tessellate   a generated map of 3,000 regions with jagged borders of 500+ points,
//                           each outlined 0.5 units wide with miter joins: SVG text -> geometries
//   map/rsvg-convert_2048   rsvg-convert rendering the same file to a 2048 x 2048 PNG (the whole
//                           process: start-up, parse, render, PNG write)
//   quad_chain/N            one open wavy path of N waves (`q 1 1 2 0 t 2 0`) stroked 5 units
//                           wide: SVG text -> geometries
//   coastline/N             a fractal coastline of N points 0.25 units apart stroked 2 units wide
//                           (round joins): SVG text -> geometries
//   coastline/rsvg-convert  rsvg-convert rendering the largest coastline to a 2048 x 2048 PNG
//   tangled/import_tessellate  one filled path through 1,500 random points (about 220,000
//                           self-crossings): SVG text -> geometries
//   tangled/rsvg-convert_2048  rsvg-convert rendering it to a 2048 x 2048 PNG
// At the end: the map's ratio (target: at most 0.5, goal 0.2) and the quad chain's time per
// flattened point at each N, with the largest over the smallest (target: at most 1.5); the same
// for the coastline (target: 100k within 1.5 of 10k, 300k under 2 s) and its ratio to the peer;
// the tangled path's ratio (target: at most 2).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "bench_report.h"
#include "platform/log.h"
#include "rsvg_convert.h"
#include "vector/benchmark_drawing.h"
#include "vector/vector.h"

namespace hueleaf {
namespace {

constexpr int kRegions = 3000;
constexpr int kBorderPoints = 520;
constexpr int kSize = 2048;
constexpr int kWaves[] = {1000, 2000, 4000};
constexpr int kCoastPoints[] = {10'000, 100'000, 300'000};

struct Map {
    std::filesystem::path folder, svgPath;
    std::string svg;
};

const Map& MapData() {
    static const Map map = [] {
        Map m;
        m.folder =
            std::filesystem::temp_directory_path() / ("hueleaf_stroke_bench_" + std::to_string(getpid()));
        std::filesystem::create_directories(m.folder);
        m.svg = GenerateMapDrawing(kRegions, kBorderPoints, 1);
        m.svgPath = m.folder / "map.svg";
        std::ofstream(m.svgPath) << m.svg;
        return m;
    }();
    return map;
}

size_t FlattenedPoints(const std::vector<Geometry>& geometries) {
    size_t n = 0;
    for (const Geometry& g : geometries) n += g.vertices.size();
    return n;
}

void ImportTessellate(benchmark::State& state, const std::string& svg) {
    for (auto _ : state) {
        SvgImportResult imported = ImportSvg(svg);
        std::vector<Geometry> geometries = TessellateScene(imported.scene, TessellationOptions{});
        benchmark::DoNotOptimize(geometries.data());
    }
}

void Peer(benchmark::State& state, const std::filesystem::path& svg) {
    const Map& m = MapData();
    if (!bench::RsvgConvertInstalled()) {
        state.SkipWithError("rsvg-convert is not installed");
        return;
    }
    for (auto _ : state) {
        if (!bench::RunRsvgConvert(svg, m.folder / "peer.png", kSize, kSize)) {
            state.SkipWithError("rsvg-convert failed");
            return;
        }
    }
}

}  // namespace
}  // namespace hueleaf

int main(int argc, char** argv) {
    using namespace hueleaf;
    Log::SetPrintLevel(LogLevel::Warning);
    benchmark::Initialize(&argc, argv);
    const std::string& mapSvg = MapData().svg;
    auto timed = [](benchmark::internal::Benchmark* b, int iterations) {
        bench::WallMilliseconds(b, iterations, 5);
    };
    timed(benchmark::RegisterBenchmark("map/import_tessellate",
                                       [&](benchmark::State& s) { ImportTessellate(s, mapSvg); }),
          2);
    timed(benchmark::RegisterBenchmark("map/rsvg-convert_2048",
                                       [&](benchmark::State& s) { Peer(s, MapData().svgPath); }),
          2);
    std::map<int, std::string> chains;
    for (int n : kWaves) chains[n] = GenerateQuadChain(n);
    for (int n : kWaves)
        timed(benchmark::RegisterBenchmark(("quad_chain/" + std::to_string(n)).c_str(),
                                           [&, n](benchmark::State& s) { ImportTessellate(s, chains[n]); }),
              3);
    std::map<int, std::string> coasts;
    for (int n : kCoastPoints) coasts[n] = GenerateCoastline(n, 1);
    const std::filesystem::path coastPath = MapData().folder / "coastline.svg";
    std::ofstream(coastPath) << coasts.rbegin()->second;
    for (int n : kCoastPoints)
        timed(benchmark::RegisterBenchmark(("coastline/" + std::to_string(n)).c_str(),
                                           [&, n](benchmark::State& s) { ImportTessellate(s, coasts[n]); }),
              1);
    timed(benchmark::RegisterBenchmark("coastline/rsvg-convert",
                                       [&](benchmark::State& s) { Peer(s, coastPath); }),
          1);
    const std::string tangled = GenerateTangledPath(1500, 1);
    const std::filesystem::path tangledPath = MapData().folder / "tangled.svg";
    std::ofstream(tangledPath) << tangled;
    timed(benchmark::RegisterBenchmark("tangled/import_tessellate",
                                       [&](benchmark::State& s) { ImportTessellate(s, tangled); }),
          1);
    timed(benchmark::RegisterBenchmark("tangled/rsvg-convert_2048",
                                       [&](benchmark::State& s) { Peer(s, tangledPath); }),
          1);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (auto ratio = reporter.Ratio("map/import_tessellate", "map/rsvg-convert_2048"))
        std::printf(
            "map: import + tessellation %.1f ms, rsvg-convert %.1f ms, ratio %.3f (target <= 0.5, goal "
            "0.2)\n",
            *reporter.Median("map/import_tessellate"), *reporter.Median("map/rsvg-convert_2048"), *ratio);
    double lo = 0, hi = 0;
    for (int n : kWaves) {
        const auto ms = reporter.Median("quad_chain/" + std::to_string(n));
        if (!ms) continue;
        // Flattened points: the geometry's vertices grow with them; the curve segments are 2 per wave.
        SvgImportResult imported = ImportSvg(chains[n]);
        const std::vector<Geometry> g = TessellateScene(imported.scene, TessellationOptions{});
        const double perPoint = *ms * 1e6 / static_cast<double>(2 * n);
        std::printf("quad_chain/%d: %.1f ms, %.0f ns per segment, %zu output vertices\n", n, *ms, perPoint,
                    FlattenedPoints(g));
        lo = lo == 0 ? perPoint : std::min(lo, perPoint);
        hi = std::max(hi, perPoint);
    }
    if (lo > 0)
        std::printf("quad_chain: largest time per point over smallest %.2f (target <= 1.5)\n", hi / lo);
    double first = 0;
    for (int n : kCoastPoints) {
        const auto ms = reporter.Median("coastline/" + std::to_string(n));
        if (!ms) continue;
        const double perPoint = *ms * 1e6 / n;
        first = first == 0 ? perPoint : first;
        std::printf("coastline/%d: %.1f ms, %.0f ns per point, %.2f of the smallest's\n", n, *ms, perPoint,
                    perPoint / first);
    }
    if (auto ratio = reporter.Ratio("coastline/300000", "coastline/rsvg-convert"))
        std::printf("coastline/300000: %.3f of rsvg-convert's %.1f ms (target: under 2 s)\n", *ratio,
                    *reporter.Median("coastline/rsvg-convert"));
    if (auto ratio = reporter.Ratio("tangled/import_tessellate", "tangled/rsvg-convert_2048"))
        std::printf(
            "tangled/1500: import + tessellation %.1f ms, rsvg-convert %.1f ms, ratio %.3f (target <= 2)\n",
            *reporter.Median("tangled/import_tessellate"), *reporter.Median("tangled/rsvg-convert_2048"),
            *ratio);
    std::filesystem::remove_all(MapData().folder);
    benchmark::Shutdown();
    return 0;
}
