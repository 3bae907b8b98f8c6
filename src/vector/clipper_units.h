// What the tessellator's stages share: Clipper's integer units, the budget's accounts, and the
// small geometry helpers of the outlines. Internal to hueleaf_vector.
#pragma once

#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "vector/triangulate.h"
#include "vector/vector.h"

namespace hueleaf::tess {

// Clipper works on 64-bit integers: drawing units are scaled by this much (1/1024 unit precision).
constexpr double kClipperScale = 1024.0;
constexpr double kInvClipperScale = 1.0 / kClipperScale;
// Regions are resolved (fill rule, union of stroke pieces) and triangulated in boxes of at most
// this many outline points: one sweep over a long path costs the square of its length, boxes of a
// bounded size keep the cost linear. Smaller regions go through in one piece.
constexpr size_t kBoxPoints = 300;
// Points of a stroked path that Clipper offsets in one go; a longer path is offset run by run.
constexpr size_t kRunPoints = 32;

// The budget's accounts, for a tessellation that has one.
inline void Charge(TessellationBudget* budget, uint64_t work) {
    if (budget) budget->Charge(work);
}
inline uint64_t TriangleBytes(const Geometry& g) {
    return g.vertices.size() * sizeof(Vector2) + g.indices.size() * sizeof(uint32_t);
}
// Holds in the budget what `g` grew by since `held` bytes of it were held.
inline void HoldGrowth(TessellationBudget* budget, const Geometry& g, uint64_t& held) {
    const uint64_t now = TriangleBytes(g);
    if (budget && now > held) budget->Hold(now - held);
    held = std::max(held, now);
}

// The curve's own directions at a point of a flattened path, where segments meet.
struct CornerDirections {
    bool known = false;
    double inX = 0, inY = 0, outX = 0, outY = 0;
};

inline std::vector<Point> ToRing(const ClipperLib::Path& path) {
    std::vector<Point> ring;
    ring.reserve(path.size());
    for (const auto& p : path) ring.push_back({static_cast<double>(p.X), static_cast<double>(p.Y)});
    return ring;
}

// Triangulates the region bounded by Clipper's output rings.
inline void TriangulatePaths(const ClipperLib::Paths& paths, Geometry& g) {
    std::vector<std::vector<Point>> rings;
    rings.reserve(paths.size());
    for (const auto& p : paths) rings.push_back(ToRing(p));
    TriangulateRegion(rings, kInvClipperScale, g.vertices, g.indices);
}

// Appends `polygon` turned to a positive orientation, so that a non-zero union of overlapping
// pieces never cancels out.
inline void AddPositive(ClipperLib::Path polygon, ClipperLib::Paths& out) {
    if (polygon.size() < 3) return;
    if (!ClipperLib::Orientation(polygon)) ClipperLib::ReversePath(polygon);
    out.push_back(std::move(polygon));
}

struct Point2d {
    double x, y;
    Point2d operator+(Point2d o) const { return {x + o.x, y + o.y}; }
    Point2d operator-(Point2d o) const { return {x - o.x, y - o.y}; }
    Point2d operator*(double k) const { return {x * k, y * k}; }
};

inline ClipperLib::IntPoint ToInt(Point2d p) {
    return {std::llround(p.x), std::llround(p.y)};
}

inline Point2d Unit(double x, double y) {
    const double len = std::sqrt(x * x + y * y);
    return len > 0 ? Point2d{x / len, y / len} : Point2d{0, 0};
}

}  // namespace hueleaf::tess
