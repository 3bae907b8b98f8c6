#include "vector/benchmark_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace hueleaf {

std::string GenerateBenchmarkDrawing(int shapes, uint32_t seed, int colors) {
    // A fixed generator and hand-rolled distributions: the same text on every platform.
    std::mt19937 rng(seed);
    auto uniform = [&](double lo, double hi) { return lo + (hi - lo) * (rng() / 4294967296.0); };
    std::ostringstream out;
    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
           "width=\"2048\" height=\"2048\" viewBox=\"0 0 2048 2048\">\n<defs>\n"
           "<linearGradient id=\"lin\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\">"
           "<stop offset=\"0\" stop-color=\"#3a7bd5\"/><stop offset=\"1\" "
           "stop-color=\"#00d2ff\"/></linearGradient>\n"
           "<radialGradient id=\"rad\"><stop offset=\"0\" stop-color=\"#fceabb\"/>"
           "<stop offset=\"1\" stop-color=\"#f8b500\"/></radialGradient>\n</defs>\n";
    char buffer[64];
    auto num = [&](double v) {
        std::snprintf(buffer, sizeof buffer, "%.2f", v);
        return std::string(buffer);
    };
    for (int i = 0; i < shapes; ++i) {
        // A closed blob: points around a centre at varying radii, joined by smooth cubics.
        const double cx = uniform(60, 1988), cy = uniform(60, 1988);
        const double radius = uniform(15, 70);
        const int points = 5 + static_cast<int>(rng() % 4);
        std::vector<double> xs(points), ys(points);
        for (int k = 0; k < points; ++k) {
            const double angle = 2 * std::numbers::pi * k / points + uniform(-0.2, 0.2);
            const double r = radius * uniform(0.6, 1.0);
            xs[k] = cx + r * std::cos(angle);
            ys[k] = cy + r * std::sin(angle);
        }
        out << "<path d=\"M" << num((xs[0] + xs[points - 1]) / 2) << ',' << num((ys[0] + ys[points - 1]) / 2);
        for (int k = 0; k < points; ++k) {
            const int n = (k + 1) % points;
            const double mx = (xs[k] + xs[n]) / 2, my = (ys[k] + ys[n]) / 2;
            out << "Q" << num(xs[k]) << ',' << num(ys[k]) << ' ' << num(mx) << ',' << num(my);
        }
        out << "Z\"";
        if (i % 13 == 5) {
            out << " fill=\"url(#" << (i % 2 ? "lin" : "rad") << ")\"";
        } else {
            // The call below is the one the drawing has always been made with (its random values
            // are drawn in the compiler's argument order): kept, so that the text stays the same.
            std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", static_cast<unsigned>(rng() % 256),
                          static_cast<unsigned>(rng() % 256), static_cast<unsigned>(rng() % 256));
            if (colors > 0) {
                // Palette entry k: distinct for every k below 8^3 (three bits per channel).
                const unsigned k = static_cast<unsigned>(i % colors);
                std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", 16 + 32 * (k % 8),
                              16 + 32 * (k / 8 % 8), 16 + 32 * (k / 64 % 8));
            }
            out << " fill=\"" << buffer << "\"";
        }
        if (i % 7 == 3) out << " stroke=\"#000\" stroke-width=\"3\" stroke-linejoin=\"round\"";
        out << "/>\n";
    }
    out << "</svg>\n";
    return out.str();
}

std::string GenerateMapDrawing(int regions, int borderPoints, uint32_t seed) {
    std::mt19937 rng(seed);
    auto uniform = [&](double lo, double hi) { return lo + (hi - lo) * (rng() / 4294967296.0); };
    // A grid of cells as near square as the count allows; every cell border is one jagged line,
    // stored once and walked forwards or backwards by the two cells beside it.
    const int columns = std::max(1, static_cast<int>(std::lround(std::sqrt(static_cast<double>(regions)))));
    const int rows = (regions + columns - 1) / columns;
    const double w = 2048.0 / columns, h = 2048.0 / rows;
    const int perSide = std::max(2, borderPoints / 4);
    // A border wanders off the cell's side as a coastline does: each point a random step from the
    // last one across the side (up to a little more than the spacing, so some corners are sharp),
    // kept within a band, back on the side at both ends.
    auto jagged = [&](double x0, double y0, double x1, double y1, bool outer) {
        std::vector<std::pair<double, double>> line;
        const double dx = x1 - x0, dy = y1 - y0, len = std::hypot(dx, dy);
        const double nx = -dy / len, ny = dx / len, band = 0.12 * std::min(w, h), spacing = len / perSide;
        double off = 0;
        for (int k = 0; k < perSide; ++k) {
            const double t = static_cast<double>(k) / perSide;
            if (k > 0 && !outer) off = std::clamp(off + uniform(-1.2, 1.2) * spacing, -band, band);
            const double o = off * std::sin(3.14159265 * t);
            line.push_back({x0 + dx * t + nx * o, y0 + dy * t + ny * o});
        }
        return line;
    };
    // Horizontal borders: rows + 1 lines of `columns` pieces; vertical: columns + 1 of `rows`.
    std::vector<std::vector<std::pair<double, double>>> horizontal, vertical;
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c < columns; ++c)
            horizontal.push_back(jagged(c * w, r * h, (c + 1) * w, r * h, r == 0 || r == rows));
    for (int c = 0; c <= columns; ++c)
        for (int r = 0; r < rows; ++r)
            vertical.push_back(jagged(c * w, r * h, c * w, (r + 1) * h, c == 0 || c == columns));
    std::ostringstream out;
    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"2048\" height=\"2048\" "
           "viewBox=\"0 0 2048 2048\">\n";
    char buffer[64];
    auto point = [&](char command, const std::pair<double, double>& p) {
        std::snprintf(buffer, sizeof buffer, "%c%.2f %.2f", command, p.first, p.second);
        out << buffer;
    };
    for (int i = 0; i < regions; ++i) {
        const int r = i / columns, c = i % columns;
        const auto& top = horizontal[r * columns + c];
        const auto& bottom = horizontal[(r + 1) * columns + c];
        const auto& left = vertical[c * rows + r];
        const auto& right = vertical[(c + 1) * rows + r];
        // Clockwise from the top-left corner: each line holds its start, not its end.
        out << "<path d=\"";
        point('M', top[0]);
        for (size_t k = 1; k < top.size(); ++k) point('L', top[k]);
        for (const auto& p : right) point('L', p);
        point('L', {(c + 1) * w, (r + 1) * h});
        for (size_t k = bottom.size(); k-- > 0;) point('L', bottom[k]);
        for (size_t k = left.size(); k-- > 1;) point('L', left[k]);
        std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", static_cast<unsigned>(rng() % 256),
                      static_cast<unsigned>(rng() % 256), static_cast<unsigned>(rng() % 256));
        out << "Z\" fill=\"" << buffer
            << "\" stroke=\"#000\" stroke-width=\"0.5\" stroke-linejoin=\"miter\"/>\n";
    }
    out << "</svg>\n";
    return out.str();
}

std::string GenerateQuadChain(int waves) {
    std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(waves * 4 + 20) +
                      "\" height=\"30\"><path fill=\"none\" stroke=\"#000\" stroke-width=\"5\" d=\"M10 10";
    out.reserve(out.size() + waves * 16 + 16);
    for (int i = 0; i < waves; ++i) out += " q 1 1 2 0 t 2 0";
    return out + "\"/></svg>\n";
}

std::string GenerateTangledPath(int points, uint32_t seed, int paths) {
    std::mt19937 rng(seed);
    std::string out =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"2048\" height=\"2048\" viewBox=\"0 0 2048 "
        "2048\">\n";
    char buffer[32];
    for (int path = 0; path < paths; ++path) {
        out += "<path fill=\"#3a7bd5\" d=\"M";
        for (int i = 0; i < points; ++i) {
            std::snprintf(buffer, sizeof buffer, "%s%.1f %.1f", i == 0 ? "" : " L",
                          2048.0 * (rng() / 4294967296.0), 2048.0 * (rng() / 4294967296.0));
            out += buffer;
        }
        out += " Z\"/>\n";
    }
    return out + "</svg>\n";
}

std::string GenerateCoastline(int points, uint32_t seed) {
    std::mt19937 rng(seed);
    points = std::max(points, 16);
    // Waves round a unit circle at every octave up to a quarter of the point count, each with a
    // random phase, their amplitudes falling a little slower than their wavelengths.
    struct Wave {
        double frequency, amplitude, phase;
    };
    std::vector<Wave> waves;
    for (double f = 2; f <= points / 4.0; f *= 2)
        waves.push_back({f, 0.35 * std::pow(f, -0.8), 6.283185307 * (rng() / 4294967296.0)});
    std::vector<std::pair<double, double>> ring(static_cast<size_t>(points));
    for (int i = 0; i < points; ++i) {
        const double a = 6.283185307 * i / points;
        double r = 1;
        for (const Wave& w : waves) r += w.amplitude * std::sin(w.frequency * a + w.phase);
        ring[static_cast<size_t>(i)] = {r * std::cos(a), r * std::sin(a)};
    }
    double length = 0;
    for (size_t i = 0; i < ring.size(); ++i) {
        const auto& [x0, y0] = ring[i];
        const auto& [x1, y1] = ring[(i + 1) % ring.size()];
        length += std::hypot(x1 - x0, y1 - y0);
    }
    const double scale = 0.25 * points / length, size = 2 * 1.6 * scale;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.0f %.0f %.0f %.0f", -size / 2, -size / 2, size, size);
    std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"2048\" height=\"2048\" viewBox=\"" +
                      std::string(buffer) +
                      "\">\n<path fill=\"none\" stroke=\"#203040\" stroke-width=\"2\" "
                      "stroke-linejoin=\"round\" d=\"M";
    out.reserve(out.size() + ring.size() * 18);
    for (size_t i = 0; i < ring.size(); ++i) {
        std::snprintf(buffer, sizeof buffer, "%s%.2f %.2f", i == 0 ? "" : " L", ring[i].first * scale,
                      ring[i].second * scale);
        out += buffer;
    }
    return out + " Z\"/>\n</svg>\n";
}

std::string GenerateMandala(int petals, uint32_t seed) {
    std::mt19937 rng(seed);
    petals = std::max(petals, 1);
    // Rings between radius 40 and 1000, a ring's petal count growing with its radius: about
    // `petals` in all, each ring's petals as long as the rings are apart.
    constexpr double kInner = 40, kOuter = 1000;
    const int rings = std::max(1, static_cast<int>(std::lround(std::sqrt(petals / 8.0))));
    const double gap = (kOuter - kInner) / rings;
    const double perRadius = petals / (rings * (kInner + kOuter) / 2);
    std::string out =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"2048\" height=\"2048\" viewBox=\"0 0 2048 "
        "2048\">\n<rect width=\"2048\" height=\"2048\" fill=\"#fdf6e3\"/>\n";
    char buffer[256];
    for (int ring = 0; ring < rings; ++ring) {
        const double r0 = kInner + ring * gap, r1 = r0 + gap;
        const int count = std::max(3, static_cast<int>(std::lround(perRadius * (r0 + r1) / 2)));
        const double half = std::numbers::pi * r0 / count;  // half a petal's width at its base
        const double phase = 360.0 * (rng() / 4294967296.0);
        // One petal pointing up from the centre, its base on the ring's inner circle.
        std::snprintf(buffer, sizeof buffer,
                      "M%.2f %.2fC%.2f %.2f %.2f %.2f 1024 %.2fC%.2f %.2f %.2f %.2f %.2f %.2fZ", 1024 - half,
                      1024 - r0, 1024 - 1.4 * half, 1024 - r0 - 0.6 * gap, 1024 - 0.6 * half, 1024 - r1,
                      1024 - r1, 1024 + 0.6 * half, 1024 - r1, 1024 + 1.4 * half, 1024 - r0 - 0.6 * gap,
                      1024 + half, 1024 - r0);
        const std::string petal = buffer;
        for (int k = 0; k < count; ++k) {
            const unsigned color = (ring * 5 + k % 3) % 12;
            std::snprintf(
                buffer, sizeof buffer, "<path transform=\"rotate(%.3f 1024 1024)\" fill=\"#%02x%02x%02x\"",
                phase + 360.0 * k / count, 40 + 17 * color, 200 - 13 * color, 90 + 11 * (color % 5));
            out += buffer;
            out += " stroke=\"#000\" stroke-width=\"0.6\" stroke-linejoin=\"round\" d=\"" + petal + "\"/>\n";
        }
    }
    return out + "</svg>\n";
}

}  // namespace hueleaf
