// Triangulation of filled regions. Internal to hueleaf_vector; the input is what Clipper gives:
// the boundary rings of a region whose fill rule is already resolved (outer rings and holes,
// which never cross and touch at single points at most), in integer-valued coordinates.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/types.h"

namespace hueleaf::tess {

struct Point {
    double x = 0.0;
    double y = 0.0;
};

// Cuts the region bounded by `rings` (inside: between the first and second boundary met along a
// horizontal line, the third and fourth, ...) into trapezoids between the rings' vertex heights,
// each as one or two triangles, and appends them: corners (times `outputScale`) to `vertices`,
// three indices per triangle to `indices`. A trapezoid runs down as long as the same two edges
// bound it, so the count stays proportional to the vertices. Touching rings, holes and pinched
// outlines need no extra care; horizontal edges and empty rings add nothing. Adjacent
// trapezoids meet exactly (same corner coordinates), so no pixel is covered twice.
void TriangulateRegion(const std::vector<std::vector<Point>>& rings, double outputScale,
                       std::vector<Vector2>& vertices, std::vector<uint32_t>& indices);

// One convex ring (no holes), cut into triangles that each span only a few rows: the ring's two
// sides from its top to its bottom are zipped together, which suits scanline rasterisers better
// than a fan.
void TriangulateConvex(const std::vector<Point>& ring, double outputScale, std::vector<Vector2>& vertices,
                       std::vector<uint32_t>& indices);

}  // namespace hueleaf::tess
