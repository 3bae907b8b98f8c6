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

// Flips every component of `value` pixels with fewer than `limit` pixels to the other value;
// with `keepBorder`, components touching the image's edge stay. Returns {components, pixels}
// flipped. Components are walked with an explicit stack (a page can be one component).
std::pair<int, int> FlipSmallComponents(InkMask& mask, uint8_t value, bool eightConnected, int limit,
                                        bool keepBorder) {
    constexpr uint8_t kSeen = 2;
    const int width = mask.width, height = mask.height;
    std::vector<uint8_t>& ink = mask.ink;
    std::vector<uint32_t> stack;
    std::vector<uint32_t> members;  // the component's pixels while it is still small
    int components = 0, pixels = 0;
    for (size_t start = 0; start < ink.size(); ++start) {
        if (ink[start] != value) continue;
        ink[start] = value | kSeen;
        stack.assign(1, static_cast<uint32_t>(start));
        members.clear();
        size_t size = 0;
        bool border = false;
        while (!stack.empty()) {
            const uint32_t at = stack.back();
            stack.pop_back();
            ++size;
            if (size < static_cast<size_t>(limit)) members.push_back(at);
            const int x = static_cast<int>(at % width), y = static_cast<int>(at / width);
            border = border || x == 0 || y == 0 || x == width - 1 || y == height - 1;
            for (int dy = -1; dy <= 1; ++dy) {
                const int ny = y + dy;
                if (ny < 0 || ny >= height) continue;
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx;
                    if (nx < 0 || nx >= width || (dx == 0 && dy == 0)) continue;
                    if (!eightConnected && dx != 0 && dy != 0) continue;
                    const size_t next = static_cast<size_t>(ny) * width + nx;
                    if (ink[next] != value) continue;
                    ink[next] = value | kSeen;
                    stack.push_back(static_cast<uint32_t>(next));
                }
            }
        }
        if (size < static_cast<size_t>(limit) && !(keepBorder && border)) {
            for (uint32_t at : members) ink[at] = value ^ 1;
            ++components;
            pixels += static_cast<int>(size);
        }
    }
    for (uint8_t& pixel : ink) pixel &= 1;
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

}  // namespace hueleaf
