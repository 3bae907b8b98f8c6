// The generated colouring-page scan of sample_scan.h.
#include "catalog/sample_scan.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "vector/png.h"

namespace hueleaf {

namespace {

// A stroke of the drawing: a circle (radius > 0) or a segment from (x0, y0) to (x1, y1).
struct Stroke {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float radius = 0;

    // The distance from a point to the line's centre. For a circle it is the gap to the rim,
    // inside or out. For a segment, t is the point's projection along it, clamped to the ends:
    // from (0, 0) to (10, 0), the point (13, 4) gives t = 1.3, held at 1, and a distance of 5 to
    // the end. The squared length is the divisor, so a segment needs two different ends.
    float Distance(float x, float y) const {
        if (radius > 0) return std::abs(std::hypot(x - x0, y - y0) - radius);
        const float dx = x1 - x0, dy = y1 - y0;
        const float t = std::clamp(((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
        return std::hypot(x - (x0 + t * dx), y - (y0 + t * dy));
    }
};

void AddBox(std::vector<Stroke>& strokes, float left, float top, float right, float bottom) {
    strokes.push_back({left, top, right, top});
    strokes.push_back({right, top, right, bottom});
    strokes.push_back({right, bottom, left, bottom});
    strokes.push_back({left, bottom, left, top});
}

// Lays out the page in pixels: the frame, then one shape per cell, centred. At 2000 by 2000 with 6
// by 6 cells the margin is 100, a cell 300 wide, the first centre (250, 250) and r 114, which
// leaves 72 pixels between neighbouring shapes.
std::vector<Stroke> PageStrokes(const SampleScanSettings& settings) {
    std::vector<Stroke> strokes;
    const float w = static_cast<float>(settings.width), h = static_cast<float>(settings.height);
    const float margin = std::min(w, h) / 20.0f;
    AddBox(strokes, margin, margin, w - margin, h - margin);
    const int columns = std::max(settings.columns, 1), rows = std::max(settings.rows, 1);
    const float cellW = (w - 2 * margin) / static_cast<float>(columns);
    const float cellH = (h - 2 * margin) / static_cast<float>(rows);
    // The shorter cell side sets the size, so shapes stay round or square in oblong cells and do
    // not reach into the next one.
    const float size = std::min(cellW, cellH);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const float cx = margin + (static_cast<float>(column) + 0.5f) * cellW;
            const float cy = margin + (static_cast<float>(row) + 0.5f) * cellH;
            const float r = 0.38f * size;
            // The kinds follow each other in reading order. With 6 columns each row starts with
            // the ring again, so a column holds one kind; with 5 the kinds shift from row to row.
            switch ((row * columns + column) % 3) {
                case 0:  // a ring within a ring
                    strokes.push_back({cx, cy, 0, 0, r});
                    strokes.push_back({cx, cy, 0, 0, 0.5f * r});
                    break;
                case 1:  // a box crossed by its diagonals
                    AddBox(strokes, cx - r, cy - r, cx + r, cy + r);
                    strokes.push_back({cx - r, cy - r, cx + r, cy + r});
                    strokes.push_back({cx - r, cy + r, cx + r, cy - r});
                    break;
                default:  // a circle quartered by two diameters
                    strokes.push_back({cx, cy, 0, 0, r});
                    strokes.push_back({cx - r, cy, cx + r, cy});
                    strokes.push_back({cx, cy - r, cx, cy + r});
                    break;
            }
        }
    }
    return strokes;
}

// xorshift32: the same sequence everywhere.
struct Random {
    // Must not be 0: shifts and xors of 0 give 0 for good.
    uint32_t state;
    uint32_t Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    // A number from 0 to bound - 1. A bound below 1 counts as 1, which avoids a division by zero
    // and gives 0.
    int Below(int bound) { return static_cast<int>(Next() % static_cast<uint32_t>(std::max(bound, 1))); }
};

}  // namespace

GreyImage DrawSampleScan(const SampleScanSettings& settings) {
    GreyImage image;
    image.width = std::max(settings.width, 1);
    image.height = std::max(settings.height, 1);
    // For a shorter side of 2000 the default is 6 pixels; for 600 the quotient is 2 and the
    // minimum of 3 applies.
    const float lineWidth =
        settings.lineWidth > 0
            ? static_cast<float>(settings.lineWidth)
            : std::max(3.0f, std::floor(static_cast<float>(std::min(image.width, image.height)) / 300.0f));
    std::vector<float> coverage(static_cast<size_t>(image.width) * image.height, 0.0f);
    // Coverage reaches 0 half a pixel beyond the line's edge, so one pixel of widening leaves no
    // partly covered pixel outside the visited box.
    const float reach = lineWidth / 2.0f + 1.0f;
    for (const Stroke& stroke : PageStrokes(settings)) {
        // Only the stroke's bounding box, widened by the line, is visited.
        const float left = stroke.radius > 0 ? stroke.x0 - stroke.radius : std::min(stroke.x0, stroke.x1);
        const float right = stroke.radius > 0 ? stroke.x0 + stroke.radius : std::max(stroke.x0, stroke.x1);
        const float top = stroke.radius > 0 ? stroke.y0 - stroke.radius : std::min(stroke.y0, stroke.y1);
        const float bottom = stroke.radius > 0 ? stroke.y0 + stroke.radius : std::max(stroke.y0, stroke.y1);
        const int x0 = std::max(0, static_cast<int>(std::floor(left - reach)));
        const int x1 = std::min(image.width - 1, static_cast<int>(std::ceil(right + reach)));
        const int y0 = std::max(0, static_cast<int>(std::floor(top - reach)));
        const int y1 = std::min(image.height - 1, static_cast<int>(std::ceil(bottom + reach)));
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                // Measured from the pixel's centre, hence the halves.
                const float d = stroke.Distance(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
                // For a 6 pixel line, coverage is 1 up to a distance of 2.5, 0.5 at 3 and 0 from
                // 3.5 on.
                const float c = std::clamp(lineWidth / 2.0f + 0.5f - d, 0.0f, 1.0f);
                float& cell = coverage[static_cast<size_t>(y) * image.width + x];
                // The larger coverage wins instead of the sum, so crossings get no darker fringe
                // and the order of the strokes does not matter.
                cell = std::max(cell, c);
            }
        }
    }

    // The product wraps at 32 bits. The added 1 gives seed 0 a state other than 0.
    Random random{settings.seed * 2654435761u + 1u};
    const int grain = std::max(settings.grain, 0);
    image.pixels.resize(coverage.size());
    for (size_t i = 0; i < coverage.size(); ++i) {
        // With paper 240 and ink 30, half coverage gives 240 - 105 = 135.
        float value = static_cast<float>(settings.paper) +
                      static_cast<float>(settings.ink - settings.paper) * coverage[i];
        // Two draws from 0 to grain, less grain, lie between -grain and +grain with small shifts
        // the likeliest. Grain and dust share one sequence, so changing the grain also moves the
        // specks.
        if (grain > 0) value += static_cast<float>(random.Below(grain + 1) + random.Below(grain + 1) - grain);
        image.pixels[i] = static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L));
    }
    for (int speck = 0; speck < settings.dust; ++speck) {
        const int x = random.Below(image.width), y = random.Below(image.height);
        const int across = 1 + random.Below(3);
        // A speck starts at its top left pixel and is cut off at the right and bottom edges. It
        // overwrites the grain with plain ink.
        for (int dy = 0; dy < across && y + dy < image.height; ++dy)
            for (int dx = 0; dx < across && x + dx < image.width; ++dx)
                image.pixels[static_cast<size_t>(y + dy) * image.width + x + dx] =
                    static_cast<uint8_t>(settings.ink);
    }
    return image;
}

// Flood fills each component of paper in turn with a stack of its own, so a large region cannot
// exhaust the call stack. A pixel goes from 1 to 2 when it is pushed, not when it is popped, so
// none is stacked twice.
int CountEnclosedRegions(const GreyImage& image) {
    InkMask paper = ThresholdInk(image, 127);
    for (uint8_t& pixel : paper.ink) pixel ^= 1;  // 1 now marks paper
    const int width = image.width, height = image.height;
    std::vector<uint32_t> stack;
    int regions = 0;
    for (size_t start = 0; start < paper.ink.size(); ++start) {
        if (paper.ink[start] != 1) continue;
        paper.ink[start] = 2;
        stack.assign(1, static_cast<uint32_t>(start));
        bool border = false;
        while (!stack.empty()) {
            const uint32_t at = stack.back();
            stack.pop_back();
            const int x = static_cast<int>(at % width), y = static_cast<int>(at / width);
            // The fill goes on after the border is met: pixels left at 1 would be taken for a new
            // region by the outer loop.
            border = border || x == 0 || y == 0 || x == width - 1 || y == height - 1;
            // Diagonal neighbours are left out, so a line one pixel thin that runs diagonally
            // still separates two regions.
            const int neighbours[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto& [nx, ny] : neighbours) {
                if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
                const size_t next = static_cast<size_t>(ny) * width + nx;
                if (paper.ink[next] != 1) continue;
                paper.ink[next] = 2;
                stack.push_back(static_cast<uint32_t>(next));
            }
        }
        if (!border) ++regions;
    }
    return regions;
}

std::vector<uint8_t> EncodeGreyJpeg(const GreyImage& image, int quality, bool progressive) {
    struct Destroy {
        void operator()(void* handle) const { tjDestroy(handle); }
    };
    std::unique_ptr<void, Destroy> handle(tjInitCompress());
    // The encoder reads width times height bytes from a bare pointer, so the sizes must agree
    // first.
    if (!handle || image.pixels.size() != static_cast<size_t>(image.width) * image.height) return {};
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    // The rows are packed, so the pitch equals the width. The null `jpeg` lets the library
    // allocate the output, which is copied and then released with tjFree, also after a failure.
    const int status = tjCompress2(handle.get(), image.pixels.data(), image.width, image.width, image.height,
                                   TJPF_GRAY, &jpeg, &size, TJSAMP_GRAY, std::clamp(quality, 1, 100),
                                   progressive ? TJFLAG_PROGRESSIVE : 0);
    std::vector<uint8_t> bytes;
    if (status == 0) bytes.assign(jpeg, jpeg + size);
    tjFree(jpeg);
    return bytes;
}

std::vector<uint8_t> EncodeGreyPng(const GreyImage& image) {
    if (image.pixels.size() != static_cast<size_t>(image.width) * image.height) return {};
    Texture texture(image.width, image.height);
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        // The grey level goes to red, green and blue alike: pixel 2 fills bytes 8 to 10, and byte
        // 11 is its alpha.
        std::fill_n(texture.rgba.begin() + static_cast<std::ptrdiff_t>(i * 4), 3, image.pixels[i]);
        texture.rgba[i * 4 + 3] = 255;
    }
    return EncodePng(texture);
}

}  // namespace hueleaf
