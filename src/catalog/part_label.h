// Where a part's number is written: the point of what shows of its shape that lies farthest from
// the outline of what shows (the pole of inaccessibility), with that distance, found once per
// picture.
//
// What shows of a shape is the shape less every later geometry drawn over it (later fills and
// the black strokes). The picture is painted in drawing order onto a grid of kGridCells cells
// along its longer side, each cell keeping the geometry that shows at its centre; an exact
// Euclidean distance transform gives each cell its distance to the nearest cell beside another
// geometry, and a geometry's label is its cell farthest from one. Cost and memory grow with the
// grid and the triangles, not with how many shapes overlap; the point and the room are good to
// about a cell (a 512th of the picture: 4 units of a 2048-unit drawing), which is what a label
// needs. The triangles are sorted into bands of rows and the bands painted, and both passes of
// the transform split, over a task system: the same labels on any number of threads.
#pragma once

#include <vector>

#include "platform/task_system.h"
#include "platform/types.h"
#include "vector/vector.h"

namespace hueleaf {

struct PartLabel {
    Vector2 point;        // drawing units, y down
    float radius = 0.0f;  // distance from `point` to the outline, drawing units; 0: no room
};

class PartLabelLayout {
  public:
    static constexpr int kGridCells = 512;  // cells along the picture's longer side
    // The drawing units, on both axes, the grid covers at most: the 2048-unit drawing and a
    // margin the camera can show beside it.
    static constexpr Vector2 kReach{-256.0f, 2304.0f};

    // The label of one geometry alone; a geometry without triangles gets its bounds' centre and 0.
    static PartLabel Of(const Geometry& geometry);
    // The labels of a picture's geometries in drawing order, each less the later ones over it;
    // geometries `skip` says need none (black outlines) get their bounds' centre and 0. Spread
    // over `tasks` (null: this thread alone); the labels do not depend on its threads.
    static std::vector<PartLabel> OfPicture(const std::vector<const Geometry*>& geometries,
                                            const std::vector<bool>& skip, TaskSystem* tasks = nullptr);
};

}  // namespace hueleaf
