// Fill resolution: the fill rule resolved over a shape's rings (or the union of a stroke's
// pieces) and the region triangulated, and the tests that let a ring skip it. Clipper units.
// Internal to hueleaf_vector.
#pragma once

#include <polyclipping/clipper.hpp>

#include <cstdint>

#include "vector/vector.h"

namespace hueleaf::tess {

// Resolves the fill rule over `rings` (Clipper units) and triangulates the region into `g`, at a
// cost that grows about linearly with the rings' points.
void ResolveRegion(ClipperLib::Paths rings, ClipperLib::PolyFillType rule, Geometry& g,
                   TessellationBudget* budget, uint64_t& held);

// A convex contour needs no clipping: one ring that turns one way, once around.
bool IsConvex(const ClipperLib::Path& path);

// Whether a ring is simple: no two of its edges cross or touch, but for neighbours at their shared
// corner (without doubling back along each other). Edges are paired by overlapping heights, at
// most `maxTests` pairs: beyond that the answer is no, for Clipper to sort out.
bool IsSimpleRing(const ClipperLib::Path& ring, size_t maxTests);

}  // namespace hueleaf::tess
