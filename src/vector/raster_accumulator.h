// The CPU sprite rasteriser's coverage stage (rasterizer.cpp): a layer's edges summed into
// per-cell cover and area, read back row by row and painted.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/prefetch.h"
#include "vector/raster_pixels.h"

namespace hueleaf::raster {

// Per-cell sums of one layer over a window of the target (the layer's bounds), kept zero
// between layers; small windows stay in the cache.
class Accumulator {
  public:
    // Sets the window: pixels x0 .. x0 + width - 1, y0 .. y0 + height - 1 of the target. Edges
    // left of it must lie left of the target too (the target's left border is the window's).
    // The pixels (RGBA rows of `stride` pixels) the sums are painted into, fetched ahead.
    void Target(const uint8_t* pixels, int stride) { pixels_ = pixels, stride_ = stride; }

    void Start(int x0, int y0, int width, int height) {
        originX_ = x0, originY_ = y0, width_ = width, height_ = height;
        const size_t cells = static_cast<size_t>(width) * height;
        if (cover_.size() < cells) {
            cover_.resize(cells, 0);
            area_.resize(cells, 0);
            touched_.resize(cells, 0);
        }
        if (cells_.size() < static_cast<size_t>(height)) cells_.resize(static_cast<size_t>(height));
        top_ = height_;
        bottom_ = -1;
    }

    // Adds the directed edge a -> b (target coordinates) of a triangle whose inside lies to its
    // right (y down).
    void AddEdge(FixedPoint a, FixedPoint b) {
        if (a.y == b.y) return;
        a.x -= originX_ * kSub, b.x -= originX_ * kSub;
        a.y -= originY_ * kSub, b.y -= originY_ * kSub;
        // Walked from top to bottom whatever its direction, so that an edge shared by two
        // triangles is split at the same points both times and cancels exactly.
        int sign = -1;
        if (a.y > b.y) {
            std::swap(a, b);
            sign = 1;
        }
        const int64_t top = std::max<int64_t>(a.y, 0), bottom = std::min<int64_t>(b.y, height_ * kSub);
        if (top >= bottom) return;
        // Floating-point steps, the same for both triangles that share the edge.
        const double slope = static_cast<double>(b.x - a.x) / static_cast<double>(b.y - a.y);
        const double rise = b.x != a.x ? 1.0 / slope : 0.0;  // y per x
        auto xAt = [&](int64_t y) {
            return y == b.y ? b.x : a.x + FloorToInt(slope * static_cast<double>(y - a.y));
        };
        for (int64_t row = top / kSub; row * kSub < bottom; ++row) {
            const int64_t y0 = std::max(top, row * kSub), y1 = std::min(bottom, (row + 1) * kSub);
            RowPiece(static_cast<int>(row), xAt(y0), y0 - row * kSub, xAt(y1), y1 - row * kSub, sign, rise);
        }
        top_ = std::min(top_, static_cast<int>(top / kSub));
        bottom_ = std::max(bottom_, static_cast<int>((bottom - 1) / kSub));
    }

    // Calls paint(x, y, coverage) for every covered pixel of the layer and clears the sums. Only
    // the cells that edges touched are read; between them the coverage stays the same.
    template <class Paint>
    void Resolve(Paint&& paint) {
        Resolve(paint, [&](int x0, int x1, int y, int64_t coverage) {
            for (int x = x0; x < x1; ++x) paint(x, y, coverage);
        });
    }

    // The same, with `span(x0, x1, y, coverage)` painting runs of pixels x0 .. x1 - 1 that have
    // one coverage.
    template <class Paint, class Span>
    void Resolve(Paint&& paint, Span&& span) {
        for (int row = top_; row <= bottom_; ++row) {
            std::vector<int>& cells = cells_[row];
            if (cells.empty()) continue;
            std::sort(cells.begin(), cells.end());
            const size_t rowStart = static_cast<size_t>(row) * width_;
            int64_t running = 0;
            int next = 0;  // the first pixel not painted yet
            for (const int x : cells) {
                const int64_t between = running * 2 * kSub;
                if (between > 0 && next < x) span(originX_ + next, originX_ + x, originY_ + row, between);
                const size_t i = rowStart + x;
                running += cover_[i];
                const int64_t coverage = running * 2 * kSub - static_cast<int32_t>(area_[i]);
                cover_[i] = 0;
                area_[i] = 0;
                touched_[i] = 0;
                if (coverage > 0) paint(originX_ + x, originY_ + row, coverage);
                next = x + 1;
            }
            // Edges right of the target were dropped: what they close stays covered to its end.
            const int64_t beyond = running * 2 * kSub;
            if (beyond > 0 && next < width_) span(originX_ + next, originX_ + width_, originY_ + row, beyond);
            cells.clear();
        }
        top_ = height_;
        bottom_ = -1;
    }

  private:
    void Cell(int row, int64_t column, int64_t fx0, int64_t fx1, int64_t dy, int sign) {
        const auto x = static_cast<int>(column);
        const size_t i = static_cast<size_t>(row) * width_ + x;
        cover_[i] += static_cast<int32_t>(sign * dy);
        // Wrapping sums: the area of a cell is small once all its edges are in.
        area_[i] += static_cast<uint32_t>(sign * dy * (fx0 + fx1));
        if (!touched_[i]) {
            touched_[i] = 1;
            cells_[row].push_back(x);
            // The pixel will be blended: fetched now, it is at hand when the layer is painted.
            if (pixels_)
                PrefetchForWrite(pixels_ +
                                 (static_cast<size_t>(originY_ + row) * stride_ + originX_ + x) * 4);
        }
    }

    // The part of an edge within one row, from (x0, y0) to (x1, y1), y local to the row (y0 < y1).
    // Parts left of the target count at its left border (they cover everything to their right);
    // parts right of it are dropped.
    // `rise` is the edge's change of y per unit of x.
    void RowPiece(int row, int64_t x0, int64_t y0, int64_t x1, int64_t y1, int sign, double rise) {
        const int64_t right = static_cast<int64_t>(width_) * kSub;
        if (x0 <= 0 && x1 <= 0) return Cell(row, 0, 0, 0, y1 - y0, sign);
        if (x0 >= right && x1 >= right) return;
        if (x0 == x1) {
            const int64_t column = x0 / kSub;
            return Cell(row, column, x0 - column * kSub, x0 - column * kSub, y1 - y0, sign);
        }
        const int64_t dx = x1 - x0;
        auto yAt = [&](int64_t x) {
            return std::clamp(y0 + FloorToInt(rise * static_cast<double>(x - x0)), y0, y1);
        };
        int64_t x = x0, y = y0;
        if (x < 0 || x > right) {  // enter the target's columns
            const int64_t border = x < 0 ? 0 : right;
            const int64_t yb = yAt(border);
            if (x < 0) Cell(row, 0, 0, 0, yb - y, sign);
            x = border, y = yb;
        }
        const int step = dx > 0 ? 1 : -1;
        while (true) {
            // The column being crossed, and its far boundary in the walking direction.
            const int64_t column = step > 0 ? FloorDiv(x, kSub) : FloorDiv(x + kSub - 1, kSub) - 1;
            if (column < 0) {  // left of the target: the rest counts at its border
                Cell(row, 0, 0, 0, y1 - y, sign);
                return;
            }
            if (column >= width_) return;
            const int64_t boundary = step > 0 ? (column + 1) * kSub : column * kSub;
            const bool last = step > 0 ? x1 <= boundary : x1 >= boundary;
            const int64_t nx = last ? x1 : boundary, ny = last ? y1 : yAt(boundary);
            const int64_t base = column * kSub;
            Cell(row, column, x - base, nx - base, ny - y, sign);
            if (last) return;
            x = nx, y = ny;
        }
    }

    int originX_ = 0, originY_ = 0, width_ = 0, height_ = 0;
    const uint8_t* pixels_ = nullptr;
    int stride_ = 0;
    std::vector<int32_t> cover_;
    std::vector<uint32_t> area_;
    std::vector<uint8_t> touched_;
    std::vector<std::vector<int>> cells_;  // per row, the cells touched (once each)
    int top_ = 1 << 30, bottom_ = -1;      // the rows touched
};

}  // namespace hueleaf::raster
