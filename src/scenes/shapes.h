// Plain shapes drawn by code for the scenes: discs and rings as sprite meshes, white, so an
// image's or renderer's colour tints them.
#pragma once

#include <memory>

#include "platform/graphics.h"

namespace hueleaf::shapes {

// A disc of `radius` around the pivot, `segments` triangles.
std::shared_ptr<Sprite> Disc(float radius, int segments = 48);
// A ring between `innerRadius` and `outerRadius` around the pivot. Its bounds are the square of
// `frameRadius` (at least the outer radius), so rings of one frame drawn in one rectangle nest.
std::shared_ptr<Sprite> Ring(float innerRadius, float outerRadius, float frameRadius = 0.0f,
                             int segments = 48);

// A rectangle of `size` with corners rounded by `radius` (at most half the shorter side), around
// the pivot; `cornerSegments` triangles per corner. Drawn in a rectangle of the same size its
// corners stay round.
std::shared_ptr<Sprite> RoundedRect(Vector2 size, float radius, int cornerSegments = 12);

}  // namespace hueleaf::shapes
