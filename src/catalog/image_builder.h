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
//
// A build spreads its work over worker threads that end before it returns: the shapes are
// tessellated and built into sprites in fixed runs of shapes, and the texture is rasterised in
// fixed bands of rows, each run's sprite drawn in painting order. The pieces never depend on the
// number of threads, so neither do the pixels.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "vector/vector.h"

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
// The vector sprite settings of picture parts and of the thumbnails' source: one drawing unit per
// unit, pivot at the bounds centre, gradients at resolution 128, y flipped.
SpriteSettings ColoringSpriteSettings(std::string name = {});

struct ImageBuilderSettings {
    // Threads a build may use (the calling one included); 0: one per hardware thread. The pixels
    // do not depend on it: the work is always cut into the same pieces.
    int threads = 0;
    // Largest texture a build makes, in pixels (default 8192 x 8192). A drawing whose bounds need
    // more is refused with a log line instead of exhausting memory.
    int64_t maxPixels = int64_t{1} << 26;
};

class ImageBuilder {
  public:
    // The coloured picture: a (int) width x (int) height texture of the built sprite's bounds,
    // named "RasterColoredSprite_" + id. Null (logged) when the drawing is missing or broken, or
    // its texture would exceed the settings' maxPixels.
    static std::shared_ptr<Sprite> BuildColoredSprite(ColoringItem& item);
    // The progress picture: ((int) width) / 5 x ((int) height) / 5, named "RasterWhiteSprite_" + id.
    // Its texture is empty when the drawing is under 5 units in either direction.
    static std::shared_ptr<Sprite> BuildCurrentSprite(ColoringItem& item);

    // Whitens what the player has not coloured yet: a geometry stays as it is when its colour
    // equals black (approximate colour equality) or its flag in `record` is set; otherwise a
    // gradient fill becomes an empty gradient and the colour becomes white. `firstIndex` is the
    // part index of geometries[0]. Flags missing from a short record read as not set; no record
    // leaves only black shapes unchanged.
    static void WhitenUncoloured(std::span<Geometry> geometries, const std::optional<SaveData>& record,
                                 size_t firstIndex = 0);

    // The scene's geometries in runs of whole shapes (kShapesPerRun at most), tessellated on the
    // worker threads. Joined in order they are exactly TessellateScene(scene, options). A drawing
    // large enough to reach the tessellator's point budget per drawing comes as one run,
    // tessellated at once, so that it is cut off where the colouring scene's is. The shapes are
    // borrowed while it runs and put back.
    static std::vector<std::vector<Geometry>> TessellateRuns(SvgScene& scene,
                                                             const TessellationOptions& options);
    static constexpr size_t kShapesPerRun = 64;

    // The material both builds render with: vertex colours and gradients, unlit.
    static Material VectorGradientMaterial();

    static void SetSettings(const ImageBuilderSettings& settings);
    static ImageBuilderSettings Settings();

    static TessellationOptions tessOptions;  // filled by InitSettings before every build
    static SvgScene sceneInfo;               // the scene last imported; overwritten by every build

  private:
    static void InitSettings();
    // Imports `assetToLoad` into sceneInfo. False (logged, naming `id`) when there is no text or
    // the import fails.
    static bool LoadSVG(const std::optional<std::string>& assetToLoad, const std::string& id);
    // Imports and tessellates the item's drawing; none when it cannot be imported.
    static std::optional<std::vector<std::vector<Geometry>>> Geometries(ColoringItem& item);
    // Builds the runs' sprites and renders them, in order, into one texture of the drawing's
    // bounds divided by `divisor`.
    static std::shared_ptr<Sprite> Render(const std::vector<std::vector<Geometry>>& runs, int divisor,
                                          std::string name, const std::string& id);
};

}  // namespace hueleaf
