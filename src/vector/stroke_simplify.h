// Dense strokes made light: runs of segments much shorter than the stroke is wide merged into
// fewer, longer ones that stay within a tolerance of every point they replace, so that outlining
// the stroke costs what its shape needs rather than what its points number. Clipper units.
// Internal to hueleaf_vector.
#pragma once

#include <polyclipping/clipper.hpp>

#include <vector>

#include "vector/clipper_units.h"

namespace hueleaf::tess {

// Paths of at least this many points are simplified before they are stroked; shorter ones are
// cheap to outline as they are (and small drawings keep their exact outlines).
inline constexpr size_t kSimplifyPoints = 512;

// Replaces `path` (and its `corners`, one per point) by a path through some of its points where
// consecutive segments shorter than `shortLength` merge into one while every point dropped lies
// within `tolerance` of the segment that replaces it and the path goes on forwards along it. Kept
// points in the middle of a merged run lose their curve directions (the chords meet there now);
// the ends of the path, and a closed path's first point, stay. A run also stops before the path
// has turned by more than `maxTurn` (radians) at the points it drops: with miter and bevel joins
// the corners left must stay as blunt as those they replace (pi or more: no such limit, for round
// joins, whose outline moves no farther than the path). Linear in the points.
void SimplifyShortSegments(ClipperLib::Path& path, std::vector<CornerDirections>& corners, bool closed,
                           double shortLength, double tolerance, double maxTurn);

}  // namespace hueleaf::tess
