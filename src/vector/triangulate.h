// Triangulation of simple polygons with holes (ear clipping after bridging the holes into the
// outer ring). Internal to hueleaf_vector; the input is what Clipper gives: simple rings that do
// not cross, holes inside their outer ring, touching at single points at most.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/types.h"

namespace hueleaf::tess {

struct Point {
    double x = 0.0;
    double y = 0.0;
};

// rings[0] is the outer ring, the others are its holes, each without a repeated closing point and
// in any orientation, in integer-valued coordinates (Clipper's), so that orientation tests are
// exact. Appends every ring point times `outputScale` to `vertices` and triangles (three indices
// each, into `vertices`) to `indices`. Degenerate rings (fewer than three points, no area) give
// no triangles.
void TriangulatePolygon(std::vector<std::vector<Point>> rings, double outputScale, std::vector<Vector2>& vertices,
                        std::vector<uint32_t>& indices);

// The same for one convex ring (no holes), cut into triangles that each span only a few rows: the
// ring's two sides from its top to its bottom are zipped together, which suits scanline
// rasterisers better than a fan.
void TriangulateConvex(const std::vector<Point>& ring, double outputScale, std::vector<Vector2>& vertices,
                       std::vector<uint32_t>& indices);

}  // namespace hueleaf::tess
