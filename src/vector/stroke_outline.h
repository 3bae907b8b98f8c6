// Stroke outlines: the region a stroke covers as pieces for Clipper's union, from Clipper's own
// offsets (round joins, miters within the limit) or built here (bevels, miters past the limit).
// Clipper units. Internal to hueleaf_vector.
#pragma once

#include <polyclipping/clipper.hpp>

#include <vector>

#include "vector/clipper_units.h"
#include "vector/svg_syntax.h"
#include "vector/vector.h"

namespace hueleaf::tess {

// Each segment's unit direction along a path (a closed one's last from its end back to its start).
std::vector<Point2d> SegmentDirections(const ClipperLib::Path& path, bool closed);

// Whether joins built on the flattened chords' directions give the stroke's corners within
// `tolerance`: miters where Clipper's fit, bevels where no curves meet.
bool ChordJoinsFit(const ClipperLib::Paths& paths, const std::vector<std::vector<CornerDirections>>& corners,
                   const std::vector<bool>& closed, const SvgShape& shape, double delta, double tolerance);

// Pieces whose non-zero union is the region a stroke covers, from its flattened contours (Clipper
// units; `delta` is half the stroke width in them). `resolved` tells whether they are that region
// already: the outline of one contour in one offset.
ClipperLib::Paths StrokeOutlinePieces(const ClipperLib::Paths& paths,
                                      const std::vector<std::vector<CornerDirections>>& corners,
                                      const std::vector<bool>& closed, const SvgShape& shape, double delta,
                                      double arcTolerance, double tipTolerance, bool& resolved,
                                      TessellationBudget* budget);

// The arc tolerance of round joins and caps, in Clipper units, for a half width of `delta` in them:
// never finer than 1/500 of the half width, or a huge stroke would get hundreds of thousands of
// points per round join or cap.
double ArcTolerance(const TessellationOptions& options, double delta);

}  // namespace hueleaf::tess
