#include "vector/benchmark_drawing.h"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <sstream>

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

}  // namespace hueleaf
