#include "platform/vector.h"

namespace hueleaf {

std::vector<Geometry> TessellateScene(const SvgScene&, const TessellationOptions&) { return {}; }

Rect GeometryBounds(const std::vector<Geometry>&) { return {}; }

}  // namespace hueleaf
