#include "catalog/part_label.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace hueleaf {

namespace {

constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();

// Grid cells whose centres a triangle covers get `id`, row by row (later triangles overwrite).
// The corners are in grid units: cell (x, y) has its centre at (x, y).
void FillTriangle(Vector2 a, Vector2 b, Vector2 c, uint32_t id, int columns, int rows, uint32_t* grid) {
    const float top = std::min(a.y, std::min(b.y, c.y)), bottom = std::max(a.y, std::max(b.y, c.y));
    const int firstRow = std::max(0, static_cast<int>(std::ceil(top)));
    const int lastRow = std::min(rows - 1, static_cast<int>(std::floor(bottom)));
    if (firstRow > lastRow) return;  // most small triangles cover no cell centre
    const Vector2 corners[3] = {a, b, c};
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
        const int first = std::max(0, static_cast<int>(std::ceil(left)));
        const int last = std::min(columns - 1, static_cast<int>(std::floor(right)));
        if (first > last) continue;
        uint32_t* line = grid + static_cast<size_t>(row) * static_cast<size_t>(columns);
        std::fill(line + first, line + last + 1, id);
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
                                                  const std::vector<bool>& skip) {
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

    // Painted in drawing order: each cell ends up with the geometry that shows there.
    std::vector<uint32_t> owner(static_cast<size_t>(columns) * static_cast<size_t>(rows), kNone);
    const float perCell = 1.0f / cell;
    std::vector<Vector2> corners;  // the geometry's vertices in grid units, reused
    for (size_t i = 0; i < n; ++i) {
        const Geometry& g = *geometries[i];
        corners.resize(g.vertices.size());
        for (size_t v = 0; v < g.vertices.size(); ++v)
            corners[v] = {(g.vertices[v].x - area.x) * perCell - 0.5f,
                          (g.vertices[v].y - area.y) * perCell - 0.5f};
        for (size_t t = 0; t + 2 < g.indices.size(); t += 3) {
            const uint32_t i0 = g.indices[t], i1 = g.indices[t + 1], i2 = g.indices[t + 2];
            if (i0 >= corners.size() || i1 >= corners.size() || i2 >= corners.size()) continue;
            FillTriangle(corners[i0], corners[i1], corners[i2], static_cast<uint32_t>(i), columns, rows,
                         owner.data());
        }
    }

    // Distance, in cells, to the nearest cell of another owner: zero beside a border, then two
    // chamfer passes (steps of 1 and sqrt 2).
    std::vector<float> distance(owner.size());
    const auto at = [columns](int x, int y) {
        return static_cast<size_t>(y) * static_cast<size_t>(columns) + x;
    };
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x) {
            const uint32_t id = owner[at(x, y)];
            const bool border = x == 0 || y == 0 || x == columns - 1 || y == rows - 1 ||
                                owner[at(x - 1, y)] != id || owner[at(x + 1, y)] != id ||
                                owner[at(x, y - 1)] != id || owner[at(x, y + 1)] != id;
            distance[at(x, y)] = border ? 0.5f : std::numeric_limits<float>::max();
        }
    constexpr float kDiagonal = 1.41421356f;
    for (int y = 1; y < rows; ++y)
        for (int x = 1; x < columns - 1; ++x) {
            float& d = distance[at(x, y)];
            d = std::min({d, distance[at(x - 1, y)] + 1.0f, distance[at(x, y - 1)] + 1.0f,
                          distance[at(x - 1, y - 1)] + kDiagonal, distance[at(x + 1, y - 1)] + kDiagonal});
        }
    for (int y = rows - 2; y >= 0; --y)
        for (int x = columns - 2; x >= 1; --x) {
            float& d = distance[at(x, y)];
            d = std::min({d, distance[at(x + 1, y)] + 1.0f, distance[at(x, y + 1)] + 1.0f,
                          distance[at(x + 1, y + 1)] + kDiagonal, distance[at(x - 1, y + 1)] + kDiagonal});
        }

    // Each geometry's farthest cell inside what shows of it.
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x) {
            const uint32_t id = owner[at(x, y)];
            if (id == kNone || (id < skip.size() && skip[id])) continue;
            const float radius = distance[at(x, y)] * cell;
            if (radius <= labels[id].radius) continue;
            labels[id] = {{area.x + (static_cast<float>(x) + 0.5f) * cell,
                           area.y + (static_cast<float>(y) + 0.5f) * cell},
                          radius};
        }
    return labels;
}

}  // namespace hueleaf
