/*
 * Finds a label spot for each shape of a picture: the point deepest inside the part of it that
 * later shapes leave uncovered, together with its distance to the nearest edge. OfPicture turns
 * the triangles into outlines and uses a grid to collect the later shapes that may cover each one.
 * Search then splits squares of the shape's bounds, most promising first, scoring centres with
 * SignedDistance. List order is drawing order here: a shape is covered only by those after it.
 */
#include "coloring/part_label.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <queue>
#include <vector>

namespace hueleaf {

namespace {

struct Edge {
    Vector2 a, b;
};

// A vertex's position on a 1/64-unit grid, so that repeated vertices compare equal.
uint64_t Quantised(Vector2 p) {
    // 1.5 becomes 96, and -1.5 becomes -96, which wraps to its own unsigned value, so negative
    // coordinates stay distinct. The scaled value has to fit in 32 signed bits.
    const auto q = [](float v) {
        return static_cast<uint32_t>(static_cast<int32_t>(std::lround(v * 64.0f)));
    };
    return (static_cast<uint64_t>(q(p.x)) << 32) | q(p.y);
}

// The edges of exactly one triangle: the outline, holes included.
std::vector<Edge> Outline(const Geometry& g) {
    // The ends are stored smaller first, so two triangles that run along a shared edge in opposite
    // directions produce the same key.
    struct Key {
        uint64_t lo, hi;
        uint32_t a, b;  // vertex indices, for the edge's ends
    };
    std::vector<Key> keys;
    keys.reserve(g.indices.size());
    // An incomplete triple at the end of the indices is ignored.
    for (size_t t = 0; t + 2 < g.indices.size(); t += 3) {
        for (int k = 0; k < 3; ++k) {
            const uint32_t a = g.indices[t + static_cast<size_t>(k)];
            const uint32_t b = g.indices[t + static_cast<size_t>((k + 1) % 3)];
            if (a >= g.vertices.size() || b >= g.vertices.size()) continue;
            const uint64_t qa = Quantised(g.vertices[a]), qb = Quantised(g.vertices[b]);
            // Both ends fall on one grid point, so the edge has no usable length.
            if (qa == qb) continue;
            keys.push_back({std::min(qa, qb), std::max(qa, qb), a, b});
        }
    }
    // Brings equal edges together so that the loop below can count each run. Matching by position,
    // not by index, also joins triangles that have their own copies of a vertex.
    std::sort(keys.begin(), keys.end(),
              [](const Key& x, const Key& y) { return x.lo != y.lo ? x.lo < y.lo : x.hi < y.hi; });
    std::vector<Edge> edges;
    for (size_t i = 0; i < keys.size();) {
        size_t j = i + 1;
        while (j < keys.size() && keys[j].lo == keys[i].lo && keys[j].hi == keys[i].hi) ++j;
        // A square cut into two triangles gives six keys; the diagonal appears twice and is
        // dropped, leaving the four sides.
        if (j - i == 1) edges.push_back({g.vertices[keys[i].a], g.vertices[keys[i].b]});
        i = j;
    }
    return edges;
}

// Projects the point onto the edge and clamps to its ends. For the edge (0,0) to (10,0) and the
// point (13,4), t = 1.3 becomes 1 and the result is 9 + 16 = 25. An edge of no length measures to
// its first end. Squares are enough for comparing, so the root is left to SignedDistance.
float SegmentDistanceSquared(Vector2 p, const Edge& e) {
    const float dx = e.b.x - e.a.x, dy = e.b.y - e.a.y;
    const float length = dx * dx + dy * dy;
    float t = length > 0.0f ? ((p.x - e.a.x) * dx + (p.y - e.a.y) * dy) / length : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    const float x = e.a.x + t * dx - p.x, y = e.a.y + t * dy - p.y;
    return x * x + y * y;
}

// Counts the edges crossed by a ray to the right; an odd count is inside, so a hole is outside.
// Comparing one end with > and the other alike counts a vertex on the ray once, and a horizontal
// edge fails that test before the division by its zero height.
bool InsideEvenOdd(Vector2 p, const std::vector<Edge>& edges) {
    bool inside = false;
    for (const Edge& e : edges)
        if ((e.a.y > p.y) != (e.b.y > p.y) && p.x < (e.b.x - e.a.x) * (p.y - e.a.y) / (e.b.y - e.a.y) + e.a.x)
            inside = !inside;
    return inside;
}

struct Shape {
    std::vector<Edge> edges;
    Rect bounds;
};

// Zero inside or on the rectangle, otherwise the squared distance to its nearest side or corner.
// It cannot exceed the distance to anything within the bounds, which is what lets SignedDistance
// skip whole shapes.
float BoundsDistanceSquared(Vector2 p, const Rect& r) {
    const float dx = std::max({r.x - p.x, 0.0f, p.x - (r.x + r.width)});
    const float dy = std::max({r.y - p.y, 0.0f, p.y - (r.y + r.height)});
    return dx * dx + dy * dy;
}

// The signed distance (negative outside) to the outline of what shows of `own` under `over`.
float SignedDistance(Vector2 p, const Shape& own, const std::vector<const Shape*>& over) {
    bool inside = InsideEvenOdd(p, own.edges);
    // Stays at this huge value if there are no edges; Search returns before that can happen.
    float best = std::numeric_limits<float>::max();
    for (const Edge& e : own.edges) best = std::min(best, SegmentDistanceSquared(p, e));
    for (const Shape* shape : over) {
        const float near = BoundsDistanceSquared(p, shape->bounds);
        if (near >= best) continue;  // neither over the point nor nearer than what was found
        // One covering shape is enough to make the point outside, and later ones never turn it
        // back.
        if (inside && near == 0.0f && InsideEvenOdd(p, shape->edges)) inside = false;
        // A cover's edges count even when the point is not under it, since a label there could
        // still run beneath the cover.
        for (const Edge& e : shape->edges) best = std::min(best, SegmentDistanceSquared(p, e));
    }
    const float d = std::sqrt(best);
    return inside ? d : -d;
}

// A square candidate area. Moving the point changes the distance by at most the length moved, and
// a corner is half x 1.414 away, so Potential is an upper limit for the whole square: distance 3
// with half 10 gives about 17.1.
struct Cell {
    Vector2 centre;
    float half = 0.0f;      // half the side
    float distance = 0.0f;  // signed distance of the centre
    float Potential() const { return distance + half * 1.41421356f; }
};

// Averages the triangles' centres weighted by area; fabs makes the winding irrelevant. Areas 1 and
// 3 with centres at x = 0 and x = 4 give x = 3. Without any area the fallback is returned.
Vector2 Centroid(const Geometry& geometry, Vector2 fallback) {
    double area = 0.0, cx = 0.0, cy = 0.0;
    for (size_t t = 0; t + 2 < geometry.indices.size(); t += 3) {
        const uint32_t i0 = geometry.indices[t], i1 = geometry.indices[t + 1], i2 = geometry.indices[t + 2];
        if (std::max({i0, i1, i2}) >= geometry.vertices.size()) continue;
        const Vector2 p0 = geometry.vertices[i0], p1 = geometry.vertices[i1], p2 = geometry.vertices[i2];
        const double a = std::fabs((p1.x - p0.x) * (p2.y - p0.y) - (p2.x - p0.x) * (p1.y - p0.y)) * 0.5;
        area += a;
        cx += a * (p0.x + p1.x + p2.x) / 3.0;
        cy += a * (p0.y + p1.y + p2.y) / 3.0;
    }
    if (!(area > 0.0)) return fallback;
    return {static_cast<float>(cx / area), static_cast<float>(cy / area)};
}

PartLabel Search(const Geometry& geometry, const Shape& own, const std::vector<const Shape*>& over) {
    const Rect& b = own.bounds;
    const Vector2 middle{b.x + b.width * 0.5f, b.y + b.height * 0.5f};
    if (own.edges.empty()) return {middle, 0.0f};
    // The middle and the centroid are tried first: a good early best lets the search stop sooner.
    Cell best{middle, 0.0f, SignedDistance(middle, own, over)};
    const Vector2 centroid = Centroid(geometry, middle);
    if (const float d = SignedDistance(centroid, own, over); d > best.distance) best = {centroid, 0.0f, d};

    const float side = std::min(b.width, b.height);
    // Flat bounds would give a step of 0, and the loops below could not advance.
    if (!(side > 0.0f)) return {best.centre, 0.0f};
    // A side of 400 accepts an answer within 10 of the best possible; the floor of 0.01 keeps tiny
    // shapes from being split endlessly.
    const float precision = std::max(side / 40.0f, 0.01f);
    const auto lower = [](const Cell& x, const Cell& y) { return x.Potential() < y.Potential(); };
    std::priority_queue<Cell, std::vector<Cell>, decltype(lower)> queue(lower);
    int evaluated = 0;
    const float half = side * 0.5f;
    // Covers the bounds with squares as wide as the shorter side: 300 x 100 starts with three. The
    // last one may stick out, which does no harm because its centre is scored like any other.
    for (float x = b.x; x < b.x + b.width && evaluated < PartLabelLayout::kMaxCells; x += side)
        for (float y = b.y; y < b.y + b.height && evaluated < PartLabelLayout::kMaxCells; y += side) {
            const Vector2 c{x + half, y + half};
            queue.push({c, half, SignedDistance(c, own, over)});
            ++evaluated;
        }
    while (!queue.empty() && evaluated < PartLabelLayout::kMaxCells) {
        const Cell cell = queue.top();
        queue.pop();
        if (cell.distance > best.distance) best = cell;
        // The queue yields the largest potential first, so when this cell cannot beat the best by
        // more than the precision, no remaining cell can.
        if (cell.Potential() - best.distance <= precision) break;
        const float h = cell.half * 0.5f;
        // Four quarters tile the square: half 10 becomes four cells of half 5, centred 5 away on
        // each axis.
        for (const Vector2 d : {Vector2{-h, -h}, Vector2{h, -h}, Vector2{-h, h}, Vector2{h, h}}) {
            const Vector2 c{cell.centre.x + d.x, cell.centre.y + d.y};
            queue.push({c, h, SignedDistance(c, own, over)});
            ++evaluated;
        }
    }
    for (; !queue.empty(); queue.pop())  // the best of what was evaluated but not refined
        if (queue.top().distance > best.distance) best = queue.top();
    // A wholly covered shape has no point with a positive distance and reports 0.
    return {best.centre, std::max(best.distance, 0.0f)};
}

// Touching rectangles count as overlapping; the exact tests come later in SignedDistance.
bool Overlap(const Rect& a, const Rect& b) {
    return a.x <= b.x + b.width && b.x <= a.x + a.width && a.y <= b.y + b.height && b.y <= a.y + a.height;
}

}  // namespace

PartLabel PartLabelLayout::Of(const Geometry& geometry) {
    return OfPicture({&geometry}, {false}).front();
}

// Result i belongs to geometry i. The pointers must not be null; skip may be shorter than the
// list, and shapes beyond its end are not skipped.
std::vector<PartLabel> PartLabelLayout::OfPicture(const std::vector<const Geometry*>& geometries,
                                                  const std::vector<bool>& skip) {
    const size_t n = geometries.size();
    std::vector<Shape> shapes(n);
    Rect all;
    for (size_t i = 0; i < n; ++i) {
        // Skipped shapes get an outline too, because they still cover the shapes before them.
        shapes[i].edges = Outline(*geometries[i]);
        shapes[i].bounds = geometries[i]->unclippedBounds;
        const Rect& r = shapes[i].bounds;
        // Starting from the first shape's bounds keeps the empty rectangle's origin out of the
        // union.
        if (i == 0) {
            all = r;
        } else {
            // The far sides are taken before all.x and all.y move. Joining 0..10 with -5..3 keeps
            // the far side 10, moves x to -5 and makes the width 15.
            const float x1 = std::max(all.x + all.width, r.x + r.width),
                        y1 = std::max(all.y + all.height, r.y + r.height);
            all.x = std::min(all.x, r.x);
            all.y = std::min(all.y, r.y);
            all.width = x1 - all.x;
            all.height = y1 - all.y;
        }
    }
    // A grid of the shapes' bounds finds the later shapes over each one without a pass over all.
    constexpr int kGrid = 64;
    // The floor avoids dividing by zero for a flat or empty picture. A picture 1280 wide has
    // columns of 20, so x = 50 from its left side falls in column 2.
    const float cellW = std::max(all.width / kGrid, 1e-3f), cellH = std::max(all.height / kGrid, 1e-3f);
    const auto column = [&](float x) {
        // The right side itself would land in column 64, so it is pulled back to 63.
        return std::clamp(static_cast<int>((x - all.x) / cellW), 0, kGrid - 1);
    };
    const auto row = [&](float y) { return std::clamp(static_cast<int>((y - all.y) / cellH), 0, kGrid - 1); };
    std::vector<std::vector<uint32_t>> grid(kGrid * kGrid);
    for (size_t i = 0; i < n; ++i) {
        const Rect& r = shapes[i].bounds;
        for (int gy = row(r.y); gy <= row(r.y + r.height); ++gy)
            for (int gx = column(r.x); gx <= column(r.x + r.width); ++gx)
                grid[static_cast<size_t>(gy * kGrid + gx)].push_back(static_cast<uint32_t>(i));
    }
    std::vector<PartLabel> labels(n);
    // seen[j] holds the last shape that collected j, so a shape found in several cells is added
    // once and nothing is cleared between rounds. SIZE_MAX matches no index.
    std::vector<size_t> seen(n, SIZE_MAX);
    std::vector<const Shape*> over;
    for (size_t i = 0; i < n; ++i) {
        const Rect& r = shapes[i].bounds;
        if (i < skip.size() && skip[i]) {
            // The middle of the bounds with distance 0 keeps the results aligned with the input.
            labels[i] = {{r.x + r.width * 0.5f, r.y + r.height * 0.5f}, 0.0f};
            continue;
        }
        over.clear();
        for (int gy = row(r.y); gy <= row(r.y + r.height); ++gy)
            for (int gx = column(r.x); gx <= column(r.x + r.width); ++gx)
                for (uint32_t j : grid[static_cast<size_t>(gy * kGrid + gx)])
                    if (j > i && seen[j] != i && Overlap(r, shapes[j].bounds)) {
                        seen[j] = i;
                        over.push_back(&shapes[j]);
                    }
        labels[i] = Search(*geometries[i], shapes[i], over);
    }
    return labels;
}

}  // namespace hueleaf
