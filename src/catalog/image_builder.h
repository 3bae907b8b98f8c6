// ImageBuilder: renders a catalog picture's drawing into raster sprites, outside the colouring
// scene's shape objects.
//
//   BuildColoredSprite(item)  the whole picture in its own colours, one texel per drawing unit:
//                             the finished page and the shared image
//   BuildCurrentSprite(item)  the player's progress at a fifth of that size: shapes recorded as
//                             done keep their colours, black shapes stay black, the rest is white;
//                             the menu's thumbnail, which ColoringItem writes as a PNG
//
// Both import and tessellate the drawing exactly as the colouring scene does (the functions
// below are that one shared set-up), so geometry i is part i of the progress record. Nothing is
// cached: every call renders from the drawing again. Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "platform/vector.h"

namespace hueleaf {

class ColoringItem;
struct SaveData;

// The import settings of every picture drawing: dpi 0 (the importer's default), one pixel per
// unit, no window, no viewport clipping.
SvgImportSettings ColoringImportSettings();
// The tessellation options of every picture drawing: step distance 100, max cord deviation 0.5,
// max tangent-angle deviation 0.1, sampling step 0.02. The colouring scene and the thumbnails
// must use the same ones: the geometry list they give is what progress flags index.
TessellationOptions ColoringTessellationOptions();

class ImageBuilder {
  public:
    // The coloured picture: a (int) width x (int) height texture of the built sprite's bounds,
    // named "RasterColoredSprite_" + id. Null (logged) when the drawing is missing or broken.
    static std::shared_ptr<Sprite> BuildColoredSprite(ColoringItem& item);
    // The progress picture: ((int) width) / 5 x ((int) height) / 5, named "RasterWhiteSprite_" + id.
    // Its texture is empty when the drawing is under 5 units in either direction.
    static std::shared_ptr<Sprite> BuildCurrentSprite(ColoringItem& item);

    // Whitens what the player has not coloured yet: a geometry stays as it is when its colour
    // equals black (approximate colour equality) or its flag in `record` is set; otherwise a
    // gradient fill becomes an empty gradient and the colour becomes white. Flags missing from a
    // short record read as not set; no record leaves only black shapes unchanged.
    static void WhitenUncoloured(std::vector<Geometry>& geometries, const std::optional<SaveData>& record);

    // The material both builds render with: vertex colours and gradients, unlit.
    static Material VectorGradientMaterial();

    static TessellationOptions tessOptions;  // filled by InitSettings before every build
    static SvgScene sceneInfo;               // the scene last imported; overwritten by every build

  private:
    static void InitSettings();
    // Imports `assetToLoad` into sceneInfo. False (logged, naming `id`) when there is no text or
    // the import fails.
    static bool LoadSVG(const std::optional<std::string>& assetToLoad, const std::string& id);
    // Import and tessellate the item's drawing; none when it cannot be imported.
    static std::optional<std::vector<Geometry>> Geometries(ColoringItem& item);
    static std::shared_ptr<Sprite> Render(const std::vector<Geometry>& geometries, int divisor,
                                          std::string name);
};

}  // namespace hueleaf
