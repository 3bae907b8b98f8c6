// Strokes drawn as triangles straight away: a quad per segment and a wedge per corner where no
// two pieces overlap, Clipper outlining only the tight spots. Internal to hueleaf_vector.
#pragma once

#include <polyclipping/clipper.hpp>

#include <vector>

#include "vector/svg_syntax.h"
#include "vector/vector.h"

namespace hueleaf::tess {

// Rounds of attempts a strip takes at most (the budget charges each).
constexpr int kStripRounds = 4;

// The stroke as StrokeStripAttempt draws it, the segments around overlapping neighbours given to
// Clipper with the tight spots, a few rounds at most. False (and `g` untouched) where it cannot.
// Round joins take as many steps for an angle as Clipper's offset with `arcTolerance` would.
bool StrokeStrip(const ClipperLib::Paths& paths, const std::vector<bool>& closed, const SvgShape& shape,
                 double d, double arcTolerance, Geometry& g);

}  // namespace hueleaf::tess
