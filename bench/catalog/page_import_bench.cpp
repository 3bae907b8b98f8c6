// Page import of a typical line-art page (about 5,000 path segments: wavy lines across the page,
// circles and ten-sided stars in black outline; target under 1 s on 2 cores), median, beside
// rsvg-convert rendering the same page to a 2048-wide PNG in the same run.
// zigzag/N: a page 200,020 units square, framed by a thick border, with one zigzag polyline of N
// points across its middle (points 1 unit apart, 5 units up and down, 3 units wide; the page fits
// it into 2048 units, where its teeth are a twentieth of a unit), at three sizes to show the cost
// per point staying flat, beside rsvg-convert rendering the largest (195,000 points: at 200,000 the
// frame's segments take the page past the import's outline point limit, and it is refused).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench_report.h"
#include "catalog/page_import.h"
#include "platform/files.h"
#include "platform/log.h"
#include "rsvg_convert.h"

namespace hueleaf {
namespace {

// The page: 10 wavy lines of 200 segments, 200 circles (4 each), 200 stars (10 each).
std::string LineArtPage() {
    std::string svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 2048 2048\">\n"
        "<g fill=\"none\" stroke=\"#111\" stroke-width=\"5\">\n";
    char text[160];
    for (int line = 0; line < 10; ++line) {
        svg += "<path d=\"M0 " + std::to_string(100 + line * 190);
        for (int i = 1; i <= 200; ++i) {
            std::snprintf(text, sizeof text, " L%.1f %.1f", i * 2048.0 / 200,
                          100 + line * 190 + 40 * std::sin(i * 0.21 + line));
            svg += text;
        }
        svg += "\"/>\n";
    }
    for (int i = 0; i < 200; ++i) {
        std::snprintf(text, sizeof text, "<circle cx=\"%d\" cy=\"%d\" r=\"%d\"/>\n", 60 + (i % 20) * 100,
                      140 + (i / 20) * 190, 22 + (i * 7) % 15);
        svg += text;
    }
    for (int i = 0; i < 200; ++i) {
        const double cx = 110 + (i % 20) * 100, cy = 60 + (i / 20) * 190;
        svg += "<path d=\"";
        for (int k = 0; k < 10; ++k) {
            const double r = k % 2 ? 12 : 28, a = k * 3.14159265 / 5;
            std::snprintf(text, sizeof text, "%c%.1f %.1f", k ? 'L' : 'M', cx + r * std::cos(a),
                          cy + r * std::sin(a));
            svg += text;
        }
        svg += "Z\"/>\n";
    }
    return svg + "</g>\n</svg>\n";
}

const std::string& Page() {
    static const std::string page = LineArtPage();
    return page;
}

void BM_ImportPage(benchmark::State& state) {
    for (auto _ : state) {
        const PageImportResult result = ImportPage(Page());
        if (!result.ok) {
            state.SkipWithError(result.error.c_str());
            return;
        }
        state.counters["regions"] = static_cast<double>(result.regions);
        benchmark::DoNotOptimize(result.svgText.data());
    }
}
BENCHMARK(BM_ImportPage)
    ->Name("import/hueleaf")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->Iterations(1);

constexpr int kZigzagPoints[] = {50'000, 100'000, 195'000};

std::string ZigzagPage(int points) {
    const int side = 200'020;
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + std::to_string(side) +
                      " " + std::to_string(side) + "\">\n<rect x=\"0\" y=\"0\" width=\"" +
                      std::to_string(side) + "\" height=\"" + std::to_string(side) +
                      "\" fill=\"none\" stroke=\"#000\" stroke-width=\"" + std::to_string(side / 100) +
                      "\"/>\n<polyline fill=\"none\" stroke=\"#000\" stroke-width=\"3\" points=\"";
    char text[48];
    for (int i = 0; i < points; ++i) {
        std::snprintf(text, sizeof text, "%d,%d ", 10 + i, side / 2 + (i % 2 ? 5 : -5));
        svg += text;
    }
    return svg + "\"/>\n</svg>\n";
}

void BM_ImportZigzag(benchmark::State& state) {
    const std::string page = ZigzagPage(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const PageImportResult result = ImportPage(page);
        if (!result.ok) {
            state.SkipWithError(result.error.c_str());
            return;
        }
        state.counters["regions"] = static_cast<double>(result.regions);
        benchmark::DoNotOptimize(result.svgText.data());
    }
}
BENCHMARK(BM_ImportZigzag)
    ->Name("zigzag")
    ->Arg(kZigzagPoints[0])
    ->Arg(kZigzagPoints[1])
    ->Arg(kZigzagPoints[2])
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->Iterations(1);

// rsvg-convert rendering `text` to a 2048 x 2048 PNG.
void RsvgConvert(benchmark::State& state, const std::string& text) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    const std::filesystem::path svg = folder / ("hueleaf_page_bench_" + std::to_string(getpid()) + ".svg");
    const std::filesystem::path png = folder / ("hueleaf_page_bench_" + std::to_string(getpid()) + ".png");
    if (!bench::RsvgConvertInstalled() || !Files::WriteAtomic(svg.string(), text)) {
        state.SkipWithError("rsvg-convert is not installed, or the page cannot be written");
        return;
    }
    for (auto _ : state)
        if (!bench::RunRsvgConvert(svg, png, 2048, 2048)) state.SkipWithError("rsvg-convert failed");
    std::filesystem::remove(svg);
    std::filesystem::remove(png);
}
void BM_RsvgConvert(benchmark::State& state) {
    RsvgConvert(state, Page());
}
BENCHMARK(BM_RsvgConvert)
    ->Name("import/rsvg-convert")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->Iterations(1);

void BM_RsvgConvertZigzag(benchmark::State& state) {
    RsvgConvert(state, ZigzagPage(kZigzagPoints[2]));
}
BENCHMARK(BM_RsvgConvertZigzag)
    ->Name("zigzag/rsvg-convert")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->Iterations(1);

}  // namespace
}  // namespace hueleaf

int main(int argc, char** argv) {
    hueleaf::Log::SetQuiet(true);
    benchmark::Initialize(&argc, argv);
    hueleaf::bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (auto ratio = reporter.Ratio("import/hueleaf", "import/rsvg-convert"))
        std::printf("page import / rsvg-convert render: %.2f\n", *ratio);
    for (int n : hueleaf::kZigzagPoints) {
        const std::string name = "zigzag/" + std::to_string(n);
        if (auto ms = reporter.Median(name))
            std::printf("%s: %.1f ms, %.0f ns per point\n", name.c_str(), *ms, *ms * 1e6 / n);
    }
    if (auto ratio = reporter.Ratio("zigzag/195000", "zigzag/rsvg-convert"))
        std::printf("zigzag/195000 import / rsvg-convert render: %.2f\n", *ratio);
    return 0;
}
