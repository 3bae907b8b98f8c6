// The CPU sprite rasteriser's planning stage (rasterizer.cpp): a sprite's triangles cut into
// layers painted alike, with their edges on the fixed-point grid.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "vector/raster_pixels.h"
#include "vector/vector.h"

namespace hueleaf::raster {

// What one vertex carries into the pixels.
struct Attributes {
    float v[6];  // r, g, b, a, u, v
};

inline Attributes AttributesOf(const SpriteVertex& vertex) {
    return {{vertex.color.r, vertex.color.g, vertex.color.b, vertex.color.a, vertex.uv.x, vertex.uv.y}};
}

// Attributes as an affine function of the pixel position, fitted to one triangle.
struct AffineAttributes {
    Vector2 origin;
    Attributes base, perX, perY;
    float area = 0;  // of the triangle it came from, pixels squared (its reliability)

    static bool Fit(const Vector2 p[3], const Attributes a[3], AffineAttributes& out) {
        const float e1x = p[1].x - p[0].x, e1y = p[1].y - p[0].y;
        const float e2x = p[2].x - p[0].x, e2y = p[2].y - p[0].y;
        const float det = e1x * e2y - e2x * e1y;
        if (!(std::fabs(det) > 0.0f) || !std::isfinite(det)) return false;
        out.origin = p[0];
        out.base = a[0];
        for (int k = 0; k < 6; ++k) {
            const float d1 = a[1].v[k] - a[0].v[k], d2 = a[2].v[k] - a[0].v[k];
            out.perX.v[k] = (d1 * e2y - d2 * e1y) / det;
            out.perY.v[k] = (d2 * e1x - d1 * e2x) / det;
        }
        out.area = std::fabs(det) * 0.5f;
        return true;
    }

    float At(int k, float x, float y) const {
        return base.v[k] + perX.v[k] * (x - origin.x) + perY.v[k] * (y - origin.y);
    }

    // Whether the function gives the attributes at the three points within the tolerances.
    bool Predicts(const Vector2 p[3], const Attributes a[3], float uTolerance, float vTolerance) const {
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 6; ++k) {
                const float tolerance = k < 4 ? kAttributeTolerance : k == 4 ? uTolerance : vTolerance;
                if (!(std::fabs(At(k, p[i].x, p[i].y) - a[i].v[k]) <= tolerance)) return false;
            }
        return true;
    }
};

struct Layer {
    enum class Kind { None, Flat, Affine } kind = Kind::None;
    Color color;  // Flat: the vertices' colour
    bool textured = false;
    AffineAttributes affine;                       // Affine: fitted to the layer's largest triangle
    Vector2 points[3];                             // Affine: that triangle's corners
    Attributes attributes[3];                      // and their attributes
    float uMin = 0, uMax = 0, vMin = 0, vMax = 0;  // Affine: the texture coordinates used
};

// Edges in 1/256 pixels (coordinates stay within +-2^28).
struct Edge {
    int32_t ax, ay, bx, by;
};

// A layer as the plan keeps it: how it is painted, its edges and their bounds (1/256 pixels).
struct PlannedLayer {
    Layer layer;
    uint32_t piece = 0;  // the plan's piece of edges that holds them
    uint32_t firstEdge = 0, edgeCount = 0;
    int64_t minX = 0, minY = 0, maxX = 0, maxY = 0;
};

// A vertex in 1/256 pixels, as the plan keeps it (well within int32).
struct StoredPoint {
    int32_t x, y;
};

// Beyond this the mesh is far off the target; clamping keeps the integer maths in range.
constexpr float kPixelLimit = 1 << 20;

// Vertex i of the sprite in pixels (clamped, non-finite coordinates at 0).
inline Vector2 PixelOf(const Sprite& sprite, const Affine2D& spriteToPixel, size_t i) {
    Vector2 p = spriteToPixel.Apply(sprite.vertices[i].position);
    if (!std::isfinite(p.x)) p.x = 0;
    if (!std::isfinite(p.y)) p.y = 0;
    return {std::clamp(p.x, -kPixelLimit, kPixelLimit), std::clamp(p.y, -kPixelLimit, kPixelLimit)};
}

// What the planner reads of a sprite placed on the grid.
struct PlanInput {
    const Sprite& sprite;
    const Affine2D& spriteToPixel;
    const std::vector<StoredPoint>& fixed;  // the vertices in 1/256 pixels
    const Texture* texture;                 // the sprite's, when usable
    float uTolerance, vTolerance;
    int width, height;

    Vector2 PixelOf(size_t i) const { return raster::PixelOf(sprite, spriteToPixel, i); }
    FixedPoint FixedOf(size_t i) const { return {fixed[i].x, fixed[i].y}; }
};

// Cuts triangles first .. last - 1 into layers, starting with no layer open, appending them to
// `layers` and their edges to `edges`.
void PlanTriangles(const PlanInput& in, size_t first, size_t last, std::vector<PlannedLayer>& layers,
                   std::vector<Edge>& edges);

// The flat colour of triangle t when it is drawn with one (it is valid, not degenerate and not
// textured, its corners of one colour); null otherwise. `valid` tells whether it is drawn at all.
const Color* FlatColorOf(const PlanInput& in, size_t t, bool& valid);

// A triangle at or after `from` (and before `limit`) where the planner surely starts a new
// layer from nothing: it is flat, and the last triangle drawn before it is flat in another
// colour (that layer ends, and its held edges go with it). `limit` when there is none.
size_t LayerStartFrom(const PlanInput& in, size_t from, size_t limit);

}  // namespace hueleaf::raster
