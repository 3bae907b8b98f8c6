// ImageBuilder: renders a catalog picture's drawing into raster sprites, outside the colouring
// scene's shape objects.
//
//   BuildColoredSprite(item)  the whole picture in its own colours, one texel per drawing unit:
//                             the finished page and the shared image
//   BuildCurrentSprite(item)  the player's progress at a fifth of that size: shapes recorded as
//                             done keep their colours, black shapes stay black, the rest is white;
//                             the menu's thumbnail, which ColoringItem writes as a PNG
//
// Both take the drawing's geometry as the colouring scene does (ColoringItem::LoadedPicture: the
// open picture's own, or the tessellation cache beside the drawing, or the picture loader), so
// geometry i is part i of the progress record. A drawing with no colourable shape still renders,
// as the scene still shows it. Every call renders anew, with the storage's image settings
// (CatalogStorage::ImageSettings) and its progress records. Main thread only.
//
// A build spreads its work over worker threads that end before it returns: the loader tessellates
// the shapes in fixed runs, each run is built into one sprite and cut into its layers, and the
// texture is rasterised in bands of rows, each band drawn from every run in painting order. A band
// gets exactly the pixels the whole texture would, so the pixels depend neither on the number of
// threads nor on the cut.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "catalog/picture_loader.h"
#include "platform/graphics.h"
#include "vector/vector.h"

namespace hueleaf {

class CatalogStorage;
class ColoringItem;
struct SaveData;

struct ImageBuilderSettings {
    // Threads a build may use (the calling one included); 0: one per hardware thread. The pixels
    // do not depend on it: the work is always cut into the same pieces.
    int threads = 0;
    // Largest texture a build makes, in pixels (default 8192 x 8192). A drawing whose bounds need
    // more is refused with a log line instead of exhausting memory.
    int64_t maxPixels = int64_t{1} << 26;
    // Largest width or height of a thumbnail image decoded from the data folder (the white and the
    // current-state images), in pixels. A grid cell never shows more than this; a larger image
    // (a broken or hostile download) is refused with a log line before its pixels are allocated,
    // and its card shows white.
    int maxThumbnailSide = 4096;
};

class ImageBuilder {
  public:
    // The coloured picture: a (int) width x (int) height texture of the built sprite's bounds,
    // named "RasterColoredSprite_" + id. Null (logged) when the drawing does not import (Load is
    // neither Ok nor NoColorableShape), or its texture would exceed the settings' maxPixels.
    static std::shared_ptr<Sprite> BuildColoredSprite(CatalogStorage& storage, ColoringItem& item);
    // The progress picture: ((int) width) / 5 x ((int) height) / 5, named "RasterWhiteSprite_" + id.
    // Its texture is empty when the drawing is under 5 units in either direction.
    static std::shared_ptr<Sprite> BuildCurrentSprite(CatalogStorage& storage, ColoringItem& item);

    // Whitens what the player has not coloured yet: a geometry stays as it is when its colour
    // equals black (approximate colour equality) or its flag in `record` is set; otherwise a
    // gradient fill becomes an empty gradient and the colour becomes white. `firstIndex` is the
    // part index of geometries[0]. Flags missing from a short record read as not set; no record
    // leaves only black shapes unchanged.
    static void WhitenUncoloured(std::span<Geometry> geometries, const std::optional<SaveData>& record,
                                 size_t firstIndex = 0);

    // The item's drawing as both builds take it (a copy of ColoringItem::LoadedPicture, loaded on
    // this builder's threads if it must be, its log line naming "Picture " + id).
    static PictureLoadResult Load(CatalogStorage& storage, ColoringItem& item);

    // The material both builds render with: vertex colours and gradients, unlit.
    static Material VectorGradientMaterial();

    // Changes the copies of a run's geometries before its sprite is built; the second argument
    // is the part index of the run's first geometry.
    using Recolour = std::function<void(std::span<Geometry>, size_t)>;

    // Builds the runs' sprites (from copies changed by `recolour` when given) and renders them,
    // in order, into one texture of the drawing's bounds divided by `divisor` (truncated to whole
    // pixels). Null (logged) when that would exceed the settings' maxPixels.
    static std::shared_ptr<Sprite> Render(const ImageBuilderSettings& settings,
                                          const std::vector<std::vector<Geometry>>& runs, float divisor,
                                          std::string name, const std::string& id,
                                          const Recolour* recolour = nullptr);
};

}  // namespace hueleaf
