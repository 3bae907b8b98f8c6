// Where a part's number is written: the point of what shows of its shape that lies farthest from
// the outline of what shows (the pole of inaccessibility), with that distance, found once per
// picture from the triangles.
//
// A shape's outline is its triangles' edges that belong to one triangle only (vertices matched
// by position, so meshes that repeat vertices give the same outline). What shows of a shape is
// the shape less every later geometry that overlaps its bounds (drawn over it: later fills and
// the black strokes); its outline is the union of theirs. The search splits the bounds into
// square cells and refines the cells that could still hold a point farther inside than the best
// found, to a precision of a fortieth of the shape's smaller side, evaluating at most kMaxCells
// cells: a label needs room, not exactness.
#pragma once

#include <vector>

#include "platform/types.h"
#include "vector/vector.h"

namespace hueleaf {

struct PartLabel {
    Vector2 point;        // drawing units, y down
    float radius = 0.0f;  // distance from `point` to the outline, drawing units; 0: no room
};

class PartLabelLayout {
  public:
    static constexpr int kMaxCells = 160;  // distance evaluations per shape at most

    // The label of one geometry alone; a geometry without triangles gets its bounds' centre and 0.
    static PartLabel Of(const Geometry& geometry);
    // The labels of a picture's geometries in drawing order, each less the later ones over it;
    // geometries `skip` says need none (black outlines) get their bounds' centre and 0.
    static std::vector<PartLabel> OfPicture(const std::vector<const Geometry*>& geometries,
                                            const std::vector<bool>& skip);
};

}  // namespace hueleaf
