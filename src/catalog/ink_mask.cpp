// The ink of a grey page: Otsu's threshold, then specks and pinholes removed.
#include <algorithm>
#include <array>
#include <tuple>

#include "catalog/ink_mask.h"

namespace hueleaf {

namespace {

// The two classes of a split must differ by at least this much in mean grey level: a blank page's
// paper grain or a flat tint is never split into ink and paper.
constexpr double kMinContrast = 48.0;

}  // namespace

int OtsuThreshold(const GreyImage& image) {
    std::array<uint64_t, 256> histogram{};
    for (uint8_t value : image.pixels) ++histogram[value];
    const double total = static_cast<double>(image.pixels.size());
    double sumAll = 0.0;
    for (int level = 0; level < 256; ++level) sumAll += static_cast<double>(level) * histogram[level];

    // The largest between-class variance is often a plateau over the empty levels between the
    // paper's and the ink's peaks: its middle is taken, not its dark end.
    double best = -1.0;
    int first = 0, last = 0;
    double weightDark = 0.0, sumDark = 0.0;
    for (int level = 0; level < 255; ++level) {
        weightDark += static_cast<double>(histogram[level]);
        sumDark += static_cast<double>(level) * histogram[level];
        const double weightLight = total - weightDark;
        if (weightDark == 0.0) continue;
        if (weightLight == 0.0) break;
        const double meanDark = sumDark / weightDark;
        const double meanLight = (sumAll - sumDark) / weightLight;
        const double variance = weightDark * weightLight * (meanLight - meanDark) * (meanLight - meanDark);
        if (variance > best) {
            best = variance;
            first = last = level;
        } else if (variance == best) {
            last = level;
        }
    }
    int threshold = (first + last) / 2;
    if (best >= 0.0) {
        double dark = 0.0, darkSum = 0.0;
        for (int level = 0; level <= threshold; ++level) {
            dark += static_cast<double>(histogram[level]);
            darkSum += static_cast<double>(level) * histogram[level];
        }
        const double meanDark = darkSum / dark;
        const double meanLight = (sumAll - darkSum) / (total - dark);
        if (meanLight - meanDark >= kMinContrast) return threshold;
    }
    // One class only: all paper when the page is light on the whole, all ink when it is dark.
    const double mean = total > 0.0 ? sumAll / total : 255.0;
    return mean >= 128.0 ? -1 : 255;
}

InkMask ThresholdInk(const GreyImage& image, int threshold) {
    InkMask mask{image.width, image.height, std::vector<uint8_t>(image.pixels.size())};
    for (size_t i = 0; i < image.pixels.size(); ++i) mask.ink[i] = image.pixels[i] <= threshold ? 1 : 0;
    return mask;
}

namespace {

// A horizontal run of equal pixels: row `y`, columns [x0, x1).
struct Run {
    int x0, x1, y;
};

uint32_t Root(std::vector<uint32_t>& parent, uint32_t at) {
    while (parent[at] != at) {
        parent[at] = parent[parent[at]];
        at = parent[at];
    }
    return at;
}

// Flips every component of `value` pixels with fewer than `limit` pixels to the other value;
// with `keepBorder`, components touching the image's edge stay. Returns {components, pixels}
// flipped. Components are joined a run of pixels at a time, not a pixel at a time: a page's
// paper is one component of millions of pixels but only a few thousand runs.
std::pair<int, int> FlipSmallComponents(InkMask& mask, uint8_t value, bool eightConnected, int limit,
                                        bool keepBorder) {
    const int width = mask.width, height = mask.height;
    std::vector<uint8_t>& ink = mask.ink;
    std::vector<Run> runs;
    std::vector<size_t> rowStart(static_cast<size_t>(height) + 1, 0);
    for (int y = 0; y < height; ++y) {
        rowStart[y] = runs.size();
        const uint8_t* row = ink.data() + static_cast<size_t>(y) * width;
        for (int x = 0; x < width;) {
            if (row[x] != value) {
                ++x;
                continue;
            }
            const int x0 = x;
            while (x < width && row[x] == value) ++x;
            runs.push_back({x0, x, y});
        }
    }
    rowStart[height] = runs.size();

    // Runs of neighbouring rows touch when their columns overlap (4-connected) or meet at a
    // corner too (8-connected). The lower index becomes the root, so the result is the same
    // whatever the order of the joins.
    std::vector<uint32_t> parent(runs.size());
    for (uint32_t i = 0; i < parent.size(); ++i) parent[i] = i;
    const int reach = eightConnected ? 1 : 0;
    for (int y = 1; y < height; ++y) {
        size_t above = rowStart[y - 1], here = rowStart[y];
        while (above < rowStart[y] && here < rowStart[y + 1]) {
            const Run& a = runs[above];
            const Run& b = runs[here];
            if (a.x0 < b.x1 + reach && b.x0 < a.x1 + reach) {
                const uint32_t ra = Root(parent, static_cast<uint32_t>(above));
                const uint32_t rb = Root(parent, static_cast<uint32_t>(here));
                if (ra != rb) parent[std::max(ra, rb)] = std::min(ra, rb);
            }
            if (a.x1 < b.x1)
                ++above;
            else
                ++here;
        }
    }

    std::vector<uint64_t> area(runs.size(), 0);
    std::vector<uint8_t> border(runs.size(), 0);
    for (uint32_t i = 0; i < runs.size(); ++i) {
        const Run& run = runs[i];
        const uint32_t root = Root(parent, i);
        area[root] += static_cast<uint64_t>(run.x1 - run.x0);
        if (run.y == 0 || run.y == height - 1 || run.x0 == 0 || run.x1 == width) border[root] = 1;
    }
    int components = 0, pixels = 0;
    for (uint32_t i = 0; i < runs.size(); ++i) {
        const uint32_t root = Root(parent, i);
        if (area[root] >= static_cast<uint64_t>(limit) || (keepBorder && border[root])) continue;
        const Run& run = runs[i];
        std::fill(ink.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(run.y) * width + run.x0),
                  ink.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(run.y) * width + run.x1),
                  static_cast<uint8_t>(value ^ 1));
        pixels += run.x1 - run.x0;
        if (root == i) ++components;
    }
    return {components, pixels};
}

}  // namespace

DespeckleCounts Despeckle(InkMask& mask, int speckPixels, int holePixels) {
    DespeckleCounts counts;
    if (mask.width <= 0 || mask.height <= 0) return counts;
    if (speckPixels > 1)
        std::tie(counts.specks, counts.speckPixels) = FlipSmallComponents(mask, 1, true, speckPixels, false);
    if (holePixels > 1)
        std::tie(counts.holes, counts.holePixels) = FlipSmallComponents(mask, 0, false, holePixels, true);
    return counts;
}

uint64_t InkOutlineLength(const InkMask& mask) {
    uint64_t edges = 0;
    const int width = mask.width, height = mask.height;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = mask.ink.data() + static_cast<size_t>(y) * width;
        const uint8_t* above = y > 0 ? row - width : nullptr;
        uint8_t left = 0;
        for (int x = 0; x < width; ++x) {
            edges += row[x] ^ left;
            edges += row[x] ^ (above ? above[x] : uint8_t{0});
            left = row[x];
        }
        edges += left;  // against the right edge
    }
    if (height > 0) {
        const uint8_t* last = mask.ink.data() + static_cast<size_t>(height - 1) * width;
        for (int x = 0; x < width; ++x) edges += last[x];  // against the bottom edge
    }
    return edges;
}

}  // namespace hueleaf
