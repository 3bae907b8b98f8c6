// The pictures hueleaf-svg renders, as a library: the catalog tool makes the bucket's white images
// with the same code, so an image it writes is the one `hueleaf-svg render` gives for the file.
//
//     std::vector<Geometry> parts = ...;          // a drawing imported and tessellated
//     WhitenGeometries(parts);                    // --white
//     Texture image = RenderSpriteImage(parts, {.scale = 0.2f});   // --sprite --scale 0.2
#pragma once

#include <optional>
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
// when no size is given, the viewBox fitted as the root's preserveAspectRatio asks (whole and
// centred by default); transparent where nothing is drawn. Without a usable viewBox, the geometries' bounds.
Texture RenderViewBoxImage(const SvgScene& scene, const std::vector<Geometry>& geometries,
                           const ImageSize& size);

// The tessellation options for the browser's view of `scene` at `size`: curves flattened in even
// pieces (TessellationOptions::evenPieces) within kViewBoxChordPixels of the image's pixels (about
// as close as browsers draw them), step distances scaled alike, so that an image needs no more
// points than its pixels show. The defaults without a usable viewBox.
inline constexpr float kViewBoxChordPixels = 0.1f;
TessellationOptions ViewBoxTessellationOptions(const SvgScene& scene, const ImageSize& size);

// The same two pictures as rasters to be drawn a band of rows at a time (their size is the
// raster's). They take the geometries and free them once the sprite is built; of the scene only
// its frame (viewBox, size, stretching) is read, so its shapes may already be gone.
// The browser's view of the scene (RenderViewBoxImage of its TessellateBrowserView with
// ViewBoxTessellationOptions), made a fixed
// run of kShapesPerPart shapes at a time, a run per thread (0: one per hardware thread), each
// taken out of the scene, tessellated, built and cut into layers on its own, then drawn over the
// image in painting order: the drawing is never held whole in any form. --white whitens each run.
// Each run is its own sprite, so pixels can differ from RenderViewBoxImage's by rounding, but
// never with the threads. Nothing (the scene untouched) when the frame needs the geometries
// (no usable viewBox) or the drawing might reach the tessellator's point budget.
inline constexpr size_t kShapesPerPart = 32;
std::optional<Texture> RenderViewBoxInParts(SvgScene&& scene, const ImageSize& size, bool white,
                                            int threads = 0);

SpriteRaster SpriteImageRaster(std::vector<Geometry>&& geometries, const ImageSize& size);
SpriteRaster ViewBoxImageRaster(const SvgScene& scene, std::vector<Geometry>&& geometries,
                                const ImageSize& size);

}  // namespace hueleaf
