#include "catalog/part_label.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/parallel_for.h"

namespace hueleaf {

namespace {

constexpr size_t kBandRows = 16;              // grid rows a task takes
constexpr size_t kTrianglesPerPiece = 16384;  // triangles a painting task takes

// The grid lines first .. last whose centres lie in [low, high] (grid units), within 0 .. limit - 1;
// first > last when there is none. Rounds by conversion, not by ceil and floor, which are calls
// into the maths library on a plain x86-64 build: this runs for every triangle.
struct RowSpan {
    int first = 0, last = -1;
};
inline RowSpan CentresBetween(float low, float high, int limit) {
    // Clamped first, so that far or non-finite ends convert well; NaN gives no span.
    low = std::max(low, -1.0f);
    high = std::min(high, static_cast<float>(limit));
    if (!(low <= high)) return {};
    int first = static_cast<int>(low), last = static_cast<int>(high);  // towards zero
    if (static_cast<float>(first) < low) ++first;
    if (static_cast<float>(last) > high) --last;
    return {std::max(first, 0), std::min(last, limit - 1)};
}

// The cells first .. last of a row whose centres a triangle covers, and its geometry's index
// plus one.
struct Run {
    int row, first, last;
    uint32_t painted;
};

// Adds to `byBand` the runs of cells of rows firstRow .. lastRow whose centres the triangle
// covers. The corners are in grid units: cell (x, y) has its centre at (x, y).
inline void AddRuns(const Vector2 (&corners)[3], int firstRow, int lastRow, uint32_t painted, int columns,
                    std::vector<std::vector<Run>>& byBand) {
    for (int row = firstRow; row <= lastRow; ++row) {
        const float y = static_cast<float>(row);
        float left = std::numeric_limits<float>::max(), right = std::numeric_limits<float>::lowest();
        for (int k = 0; k < 3; ++k) {
            const Vector2 p = corners[k], q = corners[k == 2 ? 0 : k + 1];
            if ((p.y > y) == (q.y > y) && p.y != y) continue;
            if (p.y == q.y) {
                left = std::min(left, std::min(p.x, q.x));
                right = std::max(right, std::max(p.x, q.x));
                continue;
            }
            const float x = p.x + (q.x - p.x) * (y - p.y) / (q.y - p.y);
            left = std::min(left, x);
            right = std::max(right, x);
        }
        const RowSpan span = CentresBetween(left, right, columns);
        if (span.first > span.last) continue;
        byBand[static_cast<size_t>(row) / kBandRows].push_back({row, span.first, span.last, painted});
    }
}

Rect Union(const Rect& a, const Rect& b) {
    const float x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
    const float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

PartLabel PartLabelLayout::Of(const Geometry& geometry) {
    return OfPicture({&geometry}, {false}).front();
}

std::vector<PartLabel> PartLabelLayout::OfPicture(const std::vector<const Geometry*>& geometries,
                                                  const std::vector<bool>& skip, TaskSystem* tasks) {
    const size_t n = geometries.size();
    std::vector<PartLabel> labels(n);
    if (n == 0) return labels;
    Rect area = geometries[0]->unclippedBounds;
    for (size_t i = 0; i < n; ++i) {
        const Rect& r = geometries[i]->unclippedBounds;
        labels[i] = {{r.x + r.width * 0.5f, r.y + r.height * 0.5f}, 0.0f};
        area = Union(area, r);
    }
    // Shapes reaching far past the drawing are laid out within reach of the camera only.
    const float x0 = std::max(area.x, kReach.x), y0 = std::max(area.y, kReach.x);
    const float x1 = std::min(area.x + area.width, kReach.y), y1 = std::min(area.y + area.height, kReach.y);
    if (!(x1 > x0 && y1 > y0)) return labels;
    area = {x0, y0, x1 - x0, y1 - y0};
    const float extent = std::max(area.width, area.height);
    if (!(extent > 0.0f) || !std::isfinite(extent)) return labels;
    // One cell past every side, so that the picture's edge is an outline too.
    const float cell = extent / static_cast<float>(kGridCells);
    area = {area.x - cell, area.y - cell, area.width + 2.0f * cell, area.height + 2.0f * cell};
    const int columns = static_cast<int>(std::ceil(area.width / cell)) + 1;
    const int rows = static_cast<int>(std::ceil(area.height / cell)) + 1;
    const float perCell = 1.0f / cell;
    const auto gridX = [&](float x) { return (x - area.x) * perCell - 0.5f; };
    const auto gridY = [&](float y) { return (y - area.y) * perCell - 0.5f; };

    // The runs of cells whose centres the triangles cover, sorted into bands of rows, a fixed run
    // of the picture's triangles a task. A part too small to cover a centre is passed by whole,
    // and most small triangles after a look at their corners' heights.
    std::vector<size_t> firstTriangle(n + 1, 0);  // the picture's triangles before geometry i
    for (size_t i = 0; i < n; ++i) {
        const Geometry& g = *geometries[i];
        const Rect& r = g.unclippedBounds;  // the bounds of its vertices
        const RowSpan across = CentresBetween(gridX(r.x), gridX(r.x + r.width), columns);
        const RowSpan down = CentresBetween(gridY(r.y), gridY(r.y + r.height), rows);
        const bool covers = across.first <= across.last && down.first <= down.last;
        firstTriangle[i + 1] = firstTriangle[i] + (covers ? g.indices.size() / 3 : 0);
    }
    const size_t bands = (static_cast<size_t>(rows) + kBandRows - 1) / kBandRows;
    const size_t pieces = (firstTriangle[n] + kTrianglesPerPiece - 1) / kTrianglesPerPiece;
    std::vector<std::vector<std::vector<Run>>> sorted(pieces);  // [piece][band]
    ParallelFor(tasks, pieces, [&](size_t piece) {
        std::vector<std::vector<Run>>& byBand = sorted[piece];
        byBand.resize(bands);
        const size_t begin = piece * kTrianglesPerPiece;
        const size_t end = std::min(firstTriangle[n], begin + kTrianglesPerPiece);
        size_t i = static_cast<size_t>(std::upper_bound(firstTriangle.begin(), firstTriangle.end(), begin) -
                                       firstTriangle.begin()) -
                   1;
        for (size_t k = begin; k < end; ++i) {
            const Geometry& g = *geometries[i];
            const size_t count = g.vertices.size();
            const uint32_t painted = static_cast<uint32_t>(i) + 1;
            for (const size_t stop = std::min(end, firstTriangle[i + 1]); k < stop; ++k) {
                const size_t t = (k - firstTriangle[i]) * 3;
                const uint32_t i0 = g.indices[t], i1 = g.indices[t + 1], i2 = g.indices[t + 2];
                if (i0 >= count || i1 >= count || i2 >= count) continue;
                const float ya = gridY(g.vertices[i0].y), yb = gridY(g.vertices[i1].y),
                            yc = gridY(g.vertices[i2].y);
                const RowSpan down =
                    CentresBetween(std::min(ya, std::min(yb, yc)), std::max(ya, std::max(yb, yc)), rows);
                if (down.first > down.last) continue;
                const Vector2 corners[3] = {{gridX(g.vertices[i0].x), ya},
                                            {gridX(g.vertices[i1].x), yb},
                                            {gridX(g.vertices[i2].x), yc}};
                AddRuns(corners, down.first, down.last, painted, columns, byBand);
            }
        }
    });

    // Painted in drawing order, a band of rows a task: each cell ends up with the geometry that
    // shows there (its index plus one; 0: none), whatever the pieces, the bands or the threads.
    const size_t cells = static_cast<size_t>(columns) * static_cast<size_t>(rows);
    std::vector<uint32_t> owner(cells, 0);
    ParallelFor(tasks, bands, [&](size_t band) {
        for (const std::vector<std::vector<Run>>& byBand : sorted)
            for (const Run& run : byBand[band]) {
                uint32_t* line = owner.data() + static_cast<size_t>(run.row) * static_cast<size_t>(columns);
                std::fill(line + run.first, line + run.last + 1, run.painted);
            }
    });
    const auto at = [columns](int x, int y) {
        return static_cast<size_t>(y) * static_cast<size_t>(columns) + x;
    };
    const auto border = [&](int x, int y) {
        const uint32_t id = owner[at(x, y)];
        return x == 0 || y == 0 || x == columns - 1 || y == rows - 1 || owner[at(x - 1, y)] != id ||
               owner[at(x + 1, y)] != id || owner[at(x, y - 1)] != id || owner[at(x, y + 1)] != id;
    };

    // Distance, in cells, to the nearest cell beside another owner, plus half a cell: exact
    // Euclidean distances, in two passes that each split over the tasks. First each column's
    // distance down or up to its nearest border cell (the grid's edge rows are border, so every
    // column has one), a block of columns a task.
    std::vector<float> distance(cells);
    const size_t blocks = (static_cast<size_t>(columns) + kBandRows - 1) / kBandRows;
    ParallelFor(tasks, blocks, [&](size_t block) {
        const int firstColumn = static_cast<int>(block * kBandRows);
        const int lastColumn = std::min(columns - 1, firstColumn + static_cast<int>(kBandRows) - 1);
        for (int x = firstColumn; x <= lastColumn; ++x) distance[at(x, 0)] = 0.0f;
        for (int y = 1; y < rows; ++y)
            for (int x = firstColumn; x <= lastColumn; ++x)
                distance[at(x, y)] = border(x, y) ? 0.0f : distance[at(x, y - 1)] + 1.0f;
        for (int y = rows - 2; y >= 0; --y)
            for (int x = firstColumn; x <= lastColumn; ++x)
                distance[at(x, y)] = std::min(distance[at(x, y)], distance[at(x, y + 1)] + 1.0f);
    });
    // Then along each row, the lower envelope of the parabolas (x - c)^2 + down(c)^2 over its
    // cells c, a band of rows a task.
    ParallelFor(tasks, bands, [&](size_t band) {
        const int firstRow = static_cast<int>(band * kBandRows);
        const int lastRow = std::min(rows - 1, firstRow + static_cast<int>(kBandRows) - 1);
        std::vector<float> height(static_cast<size_t>(columns)), from(static_cast<size_t>(columns) + 1);
        std::vector<int> apex(static_cast<size_t>(columns));
        for (int y = firstRow; y <= lastRow; ++y) {
            float* line = distance.data() + at(0, y);
            for (int x = 0; x < columns; ++x) height[x] = line[x] * line[x];
            // apex[0 .. k]: the parabolas of the envelope, left to right; from[j]: where the
            // j-th starts being the lowest.
            int k = 0;
            apex[0] = 0;
            from[0] = -std::numeric_limits<float>::infinity();
            from[1] = std::numeric_limits<float>::infinity();
            const auto start = [&](int c, int p) {
                const float fc = static_cast<float>(c), fp = static_cast<float>(p);
                return (height[c] + fc * fc - (height[p] + fp * fp)) / (2.0f * (fc - fp));
            };
            for (int c = 1; c < columns; ++c) {
                float s = start(c, apex[k]);
                while (s <= from[k]) s = start(c, apex[--k]);
                ++k;
                apex[k] = c;
                from[k] = s;
                from[k + 1] = std::numeric_limits<float>::infinity();
            }
            for (int x = 0, j = 0; x < columns; ++x) {
                while (from[j + 1] < static_cast<float>(x)) ++j;
                const float dx = static_cast<float>(x - apex[j]);
                line[x] = 0.5f + std::sqrt(dx * dx + height[apex[j]]);
            }
        }
    });

    // Each geometry's farthest cell inside what shows of it.
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x) {
            if (owner[at(x, y)] == 0) continue;
            const uint32_t id = owner[at(x, y)] - 1;
            if (id < skip.size() && skip[id]) continue;
            const float radius = distance[at(x, y)] * cell;
            if (radius <= labels[id].radius) continue;
            labels[id] = {{area.x + (static_cast<float>(x) + 0.5f) * cell,
                           area.y + (static_cast<float>(y) + 0.5f) * cell},
                          radius};
        }
    return labels;
}

}  // namespace hueleaf
