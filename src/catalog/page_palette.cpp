// The page's palette and its assignment. Candidates are soft colours (CIELCh: lightness 60 to 90,
// chroma 30 to 60) chosen one by one, each the farthest from those chosen so far as seen with
// normal colour vision and simulated deuteranopia and protanopia (the full-severity linear-RGB
// matrices of Machado, Oliveira and Fernandes, 2009). Regions are coloured greedily in the
// reverse of a smallest-degree-first removal order, which on a map of outlines (a planar graph)
// always leaves a colour its neighbours do not have when there are six or more.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numeric>

#include "catalog/page_stages.h"

namespace hueleaf::page {

namespace {

struct Lab {
    double l, a, b;
};
using Linear = std::array<double, 3>;

double ToLinear(double v) {
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}
double FromLinear(double v) {
    return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
}

Linear LinearOf(uint32_t rgb) {
    return {ToLinear(((rgb >> 16) & 255) / 255.0), ToLinear(((rgb >> 8) & 255) / 255.0),
            ToLinear((rgb & 255) / 255.0)};
}

Lab LabOf(const Linear& c) {
    const double x = (0.4124 * c[0] + 0.3576 * c[1] + 0.1805 * c[2]) / 0.95047;
    const double y = 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
    const double z = (0.0193 * c[0] + 0.1192 * c[1] + 0.9505 * c[2]) / 1.08883;
    auto f = [](double t) {
        return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0;
    };
    const double fx = f(x), fy = f(y), fz = f(z);
    return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

// CIELAB to linear sRGB; false when the colour lies outside the sRGB gamut.
bool LinearOfLab(const Lab& lab, Linear& out) {
    const double fy = (lab.l + 16.0) / 116.0, fx = fy + lab.a / 500.0, fz = fy - lab.b / 200.0;
    auto inv = [](double t) {
        return t * t * t > 216.0 / 24389.0 ? t * t * t : (116.0 * t - 16.0) * 27.0 / 24389.0;
    };
    const double x = inv(fx) * 0.95047, y = inv(fy), z = inv(fz) * 1.08883;
    out = {3.2406 * x - 1.5372 * y - 0.4986 * z, -0.9689 * x + 1.8758 * y + 0.0415 * z,
           0.0557 * x - 0.2040 * y + 1.0570 * z};
    return std::all_of(out.begin(), out.end(), [](double v) { return v >= 0.0 && v <= 1.0; });
}

uint32_t RgbOf(const Linear& c) {
    uint32_t rgb = 0;
    for (double v : c)
        rgb = (rgb << 8) | static_cast<uint32_t>(std::clamp(std::lround(FromLinear(v) * 255.0), 0L, 255L));
    return rgb;
}

using Matrix = std::array<std::array<double, 3>, 3>;
constexpr Matrix kProtanopia{
    {{0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}}};
constexpr Matrix kDeuteranopia{
    {{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}}};

Linear Apply(const Matrix& m, const Linear& c) {
    Linear out{};
    for (int i = 0; i < 3; ++i)
        out[i] = std::clamp(m[i][0] * c[0] + m[i][1] * c[1] + m[i][2] * c[2], 0.0, 1.0);
    return out;
}

double Distance(const Lab& p, const Lab& q) {
    return std::sqrt((p.l - q.l) * (p.l - q.l) + (p.a - q.a) * (p.a - q.a) + (p.b - q.b) * (p.b - q.b));
}

// A colour as the three viewers see it.
struct Seen {
    uint32_t rgb = 0;
    std::array<Lab, 3> views{};
};

Seen SeenOf(uint32_t rgb) {
    const Linear c = LinearOf(rgb);
    return {rgb, {LabOf(c), LabOf(Apply(kDeuteranopia, c)), LabOf(Apply(kProtanopia, c))}};
}

double SeenDistance(const Seen& a, const Seen& b) {
    double d = Distance(a.views[0], b.views[0]);
    for (int v = 1; v < 3; ++v) d = std::min(d, Distance(a.views[v], b.views[v]));
    return d;
}

// splitmix64: the same numbers on every platform for a seed.
uint64_t NextRandom(uint64_t& state) {
    uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

}  // namespace

uint32_t ToRgb(const Color& color) {
    auto channel = [](float v) {
        return static_cast<uint32_t>(std::clamp(std::lround(v * 255.0f), 0L, 255L));
    };
    return (channel(color.r) << 16) | (channel(color.g) << 8) | channel(color.b);
}

std::string Hex(uint32_t rgb) {
    char text[8];
    std::snprintf(text, sizeof text, "#%06x", rgb & 0xffffffu);
    return text;
}

double Lightness(uint32_t rgb) {
    return LabOf(LinearOf(rgb)).l;
}

double ColorDifference(uint32_t a, uint32_t b) {
    return Distance(LabOf(LinearOf(a)), LabOf(LinearOf(b)));
}

double SmallestDifference(const std::vector<uint32_t>& colors) {
    double smallest = 1e9;
    for (size_t i = 0; i < colors.size(); ++i)
        for (size_t j = i + 1; j < colors.size(); ++j)
            smallest = std::min(smallest, SeenDistance(SeenOf(colors[i]), SeenOf(colors[j])));
    return smallest;
}

std::vector<uint32_t> MakePalette(int count, uint32_t seed) {
    uint64_t state = seed;
    // The hue wheel turned by the seed, so that seeds differ in more than the first pick.
    const double turn = static_cast<double>(NextRandom(state) % 20);
    std::vector<Seen> candidates;
    for (double l : {60.0, 68.0, 76.0, 84.0, 90.0})
        for (double c : {30.0, 45.0, 60.0})
            for (double h = 0.0; h < 360.0; h += 20.0) {
                const double rad = (h + turn) * 3.14159265358979 / 180.0;
                Linear linear;
                if (LinearOfLab({l, c * std::cos(rad), c * std::sin(rad)}, linear))
                    candidates.push_back(SeenOf(RgbOf(linear)));
            }
    std::vector<Seen> chosen;
    std::vector<double> nearest(candidates.size(), 1e9);
    size_t pick = NextRandom(state) % candidates.size();
    while (static_cast<int>(chosen.size()) < count && !candidates.empty()) {
        chosen.push_back(candidates[pick]);
        nearest[pick] = -1.0;
        size_t best = 0;
        for (size_t i = 0; i < candidates.size(); ++i) {
            if (nearest[i] < 0.0) continue;
            nearest[i] = std::min(nearest[i], SeenDistance(candidates[i], chosen.back()));
            if (nearest[best] < 0.0 || nearest[i] > nearest[best]) best = i;
        }
        if (nearest[best] < 0.0) break;
        pick = best;
    }
    std::vector<uint32_t> palette;
    for (const Seen& s : chosen) palette.push_back(s.rgb);
    std::stable_sort(palette.begin(), palette.end(),
                     [](uint32_t a, uint32_t b) { return Lightness(a) > Lightness(b); });
    return palette;
}

int PaletteSizeFor(const std::vector<Region>& regions, double pageArea) {
    const auto sizable = std::count_if(regions.begin(), regions.end(),
                                       [&](const Region& r) { return r.area >= pageArea * 0.005; });
    const double spread = std::sqrt(static_cast<double>(sizable) + static_cast<double>(regions.size()) / 4.0);
    const int size = std::clamp(static_cast<int>(std::lround(4.0 + 1.2 * spread)), 6, 16);
    return std::min(size, static_cast<int>(regions.size()));
}

size_t AssignColors(std::vector<Region>& regions, const std::vector<uint32_t>& palette) {
    const size_t n = regions.size();
    if (n == 0 || palette.empty()) return 0;
    // Smallest degree first (the earliest region among equals), coloured in reverse.
    std::vector<size_t> degree(n), order;
    std::vector<bool> removed(n, false);
    for (size_t i = 0; i < n; ++i) degree[i] = regions[i].neighbours.size();
    order.reserve(n);
    for (size_t step = 0; step < n; ++step) {
        size_t next = n;
        for (size_t i = 0; i < n; ++i)
            if (!removed[i] && (next == n || degree[i] < degree[next])) next = i;
        removed[next] = true;
        order.push_back(next);
        for (size_t j : regions[next].neighbours)
            if (!removed[j]) --degree[j];
    }
    // Colour classes first, each colour taken by the least used one a region may have; then the
    // classes holding the largest regions get the lightest colours (the palette is lightest first).
    std::vector<int> colorOf(n, -1);
    std::vector<size_t> used(palette.size(), 0);
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        std::vector<size_t> clashes(palette.size(), 0);
        for (size_t j : regions[*it].neighbours)
            if (colorOf[j] >= 0) ++clashes[static_cast<size_t>(colorOf[j])];
        size_t best = 0;
        for (size_t c = 1; c < palette.size(); ++c)
            if (clashes[c] < clashes[best] || (clashes[c] == clashes[best] && used[c] < used[best])) best = c;
        colorOf[*it] = static_cast<int>(best);
        ++used[best];
    }
    // Regions come largest first: a class's first region is its largest.
    std::vector<size_t> classes(palette.size()), firstOf(palette.size(), n);
    for (size_t i = n; i-- > 0;) firstOf[static_cast<size_t>(colorOf[i])] = i;
    std::iota(classes.begin(), classes.end(), size_t{0});
    std::stable_sort(classes.begin(), classes.end(),
                     [&](size_t a, size_t b) { return firstOf[a] < firstOf[b]; });
    std::vector<size_t> shade(palette.size());
    for (size_t rank = 0; rank < classes.size(); ++rank) shade[classes[rank]] = rank;
    for (int& c : colorOf) c = static_cast<int>(shade[static_cast<size_t>(c)]);
    size_t conflicts = 0;
    for (size_t i = 0; i < n; ++i) {
        regions[i].color = palette[static_cast<size_t>(colorOf[i])];
        for (size_t j : regions[i].neighbours)
            if (j > i && colorOf[j] == colorOf[i]) ++conflicts;
    }
    return conflicts;
}

}  // namespace hueleaf::page
