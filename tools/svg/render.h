// The pictures hueleaf-svg renders, as a library: the catalog tool makes the bucket's white images
// with the same code, so an image it writes is the one `hueleaf-svg render` gives for the file.
//
//     std::vector<Geometry> parts = ...;          // a drawing imported and tessellated
//     WhitenGeometries(parts);                    // --white
//     Texture image = RenderSpriteImage(parts, {.scale = 0.2f});   // --sprite --scale 0.2
#pragma once

#include <string>
#include <vector>

#include "vector/vector.h"

namespace hueleaf {

// "#rrggbb", with the alpha byte appended when it is not opaque.
std::string HexColor(const Color& color);

struct ImageSize {
    int width = 0;  // both 0: the size follows from `scale`
    int height = 0;
    float scale = 1.0f;  // pixels per drawing unit when no size is given
};

// What the colouring scene shows before any colour: black shapes stay black, every other shape
// (gradients included) becomes white.
void WhitenGeometries(std::vector<Geometry>& geometries);

// The game's sprite of the geometries (their bounds, pixel size `scale` x the bounds' size when
// no size is given, rounded down).
Texture RenderSpriteImage(const std::vector<Geometry>& geometries, const ImageSize& size);

// The drawing's viewBox as a browser shows it: the root's size (or the viewBox's) times `scale`
// when no size is given, the viewBox fitted whole and centred unless the drawing asks for
// stretching; transparent where nothing is drawn. Without a usable viewBox, the geometries' bounds.
Texture RenderViewBoxImage(const SvgScene& scene, const std::vector<Geometry>& geometries,
                           const ImageSize& size);

}  // namespace hueleaf
