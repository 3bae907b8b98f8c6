#include "catalog/image_builder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "catalog/catalog_storage.h"
#include "catalog/coloring_item.h"
#include "catalog/file_manager.h"
#include "catalog/save_data.h"
#include "platform/log.h"
#include "platform/parallel_for.h"

namespace hueleaf {

Material ImageBuilder::VectorGradientMaterial() {
    Material material;
    material.name = "Unlit_VectorGradientUI";
    material.mode = MaterialMode::VertexColors;
    material.tint = Color::White();
    return material;
}

namespace {

int ThreadCount(const ImageBuilderSettings& settings) {
    return ResolveThreads(settings.threads);
}

// The bounds of the vertices, in drawing units, as the sprite builder measures them.
struct VertexBounds {
    bool any = false;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;

    void Add(float x, float y) {
        if (!any) {
            x0 = x1 = x, y0 = y1 = y;
            any = true;
        }
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    void Add(const VertexBounds& o) {
        if (!o.any) return;
        Add(o.x0, o.y0);
        Add(o.x1, o.y1);
    }
    static VertexBounds Of(const std::vector<Geometry>& geometries) {
        VertexBounds b;
        for (const Geometry& g : geometries)
            for (const Vector2& v : g.vertices) b.Add(v.x, v.y);
        return b;
    }
};

}  // namespace

PictureLoadResult ImageBuilder::Load(CatalogStorage& storage, ColoringItem& item) {
    return *item.LoadedPicture(storage, "Picture " + item.data.id, ThreadCount(storage.ImageSettings()));
}

std::shared_ptr<Sprite> ImageBuilder::Render(const ImageBuilderSettings& builder,
                                             const std::vector<std::vector<Geometry>>& runs, float divisor,
                                             std::string name, const std::string& id,
                                             const Recolour* recolour) {
    const int threads = ThreadCount(builder);
    std::vector<VertexBounds> runBounds(runs.size());
    for (size_t r = 0; r < runs.size(); ++r) runBounds[r] = VertexBounds::Of(runs[r]);
    VertexBounds whole;
    for (const VertexBounds& b : runBounds) whole.Add(b);

    // The size of the one sprite all geometries would make; (int) truncates toward zero, and so
    // does the integer division.
    const float boundsWidth = whole.x1 - whole.x0, boundsHeight = whole.y1 - whole.y0;
    constexpr float kLongestSide = 1 << 24;  // keeps the (int) conversions defined
    if (!(boundsWidth <= kLongestSide && boundsHeight <= kLongestSide) ||
        static_cast<int64_t>(boundsWidth / divisor) * static_cast<int64_t>(boundsHeight / divisor) >
            builder.maxPixels) {
        Log::Error("Picture " + id + ": drawing of " + std::to_string(boundsWidth) + " x " +
                   std::to_string(boundsHeight) + " units is too large to render");
        return nullptr;
    }
    // Whole units, then divided and truncated (an integer divisor divides as integers do).
    const int width = static_cast<int>(static_cast<float>(static_cast<int>(boundsWidth)) / divisor);
    const int height = static_cast<int>(static_cast<float>(static_cast<int>(boundsHeight)) / divisor);
    auto texture = std::make_shared<Texture>(std::max(0, width), std::max(0, height));
    texture->name = name;

    if (width > 0 && height > 0 && boundsWidth > 0 && boundsHeight > 0) {
        const float sx = width / boundsWidth, sy = height / boundsHeight;
        // Per run: its sprite (built from a whitened copy when asked), placed where its geometries
        // lie in the drawing (sprite point w is drawing (run.x0 + w.x - bounds.x, run.y0 +
        // bounds.yMax - w.y), world y up) and cut into its layers; the sprite goes at once.
        std::vector<size_t> firstPart(runs.size());
        for (size_t r = 1; r < runs.size(); ++r) firstPart[r] = firstPart[r - 1] + runs[r - 1].size();
        const Material material = VectorGradientMaterial();
        // Gradient tiles with as many texels per pixel as the full size has: a fifth needs a
        // fifth of them (never under 16), which is most of the cost of building its sprites.
        SpriteSettings settings = ColoringSpriteSettings();
        settings.gradientResolution =
            std::max(16, static_cast<int>(static_cast<float>(settings.gradientResolution) / divisor));
        settings.gradientTexelsPerUnit /= divisor;
        // Made and drawn in one pipeline on the builder's threads, a band of rows at a time, each
        // band in painting order straight into the texture. How the rows are cut changes no pixel.
        DrawPartsInOrder(
            *texture, runs.size(),
            [&](size_t r) -> std::optional<SpriteRaster> {
                if (!runBounds[r].any) return std::nullopt;
                std::shared_ptr<Sprite> sprite;
                if (recolour) {
                    std::vector<Geometry> changed = runs[r];
                    (*recolour)(changed, firstPart[r]);
                    sprite = BuildSprite(changed, settings);
                } else {
                    sprite = BuildSprite(runs[r], settings);
                }
                const Rect& b = sprite->bounds;
                const Affine2D toPixel{{sx, 0.0f, 0.0f, -sy, sx * ((runBounds[r].x0 - whole.x0) - b.x),
                                        sy * ((runBounds[r].y0 - whole.y0) + b.yMax())}};
                return SpriteRaster(*sprite, toPixel, material, width, height);
            },
            threads);
    }
    return Sprite::FromTexture(std::move(texture), {0.0f, 0.0f}, 1.0f, std::move(name));
}

std::shared_ptr<Sprite> ImageBuilder::BuildColoredSprite(CatalogStorage& storage, ColoringItem& item) {
    const ImageBuilderSettings settings = storage.ImageSettings();
    const std::shared_ptr<const PictureLoadResult> picture =
        item.LoadedPicture(storage, "Picture " + item.data.id, ThreadCount(settings));
    if (!picture || !picture->Imported()) return nullptr;
    return Render(settings, picture->runs, 1, "RasterColoredSprite_" + item.data.id, item.data.id, nullptr);
}

std::shared_ptr<Sprite> ImageBuilder::BuildCurrentSprite(CatalogStorage& storage, ColoringItem& item) {
    const ImageBuilderSettings settings = storage.ImageSettings();
    const std::shared_ptr<const PictureLoadResult> picture =
        item.LoadedPicture(storage, "Picture " + item.data.id, ThreadCount(settings));
    if (!picture || !picture->Imported()) return nullptr;
    const std::optional<SaveData> record = FileManager::LoadState(storage, item.data.id);
    const size_t parts = picture->GeometryCount();
    if (record && record->filledColors.size() < parts) {
        Log::Warning("Progress of picture " + item.data.id + " has " +
                     std::to_string(record->filledColors.size()) + " flags for " + std::to_string(parts) +
                     " shapes: the rest read as not coloured");
    }
    // Each run is whitened on a copy while its sprite is built.
    const Recolour whiten = [&record](std::span<Geometry> geometries, size_t first) {
        WhitenUncoloured(geometries, record, first);
    };
    return Render(settings, picture->runs, 5, "RasterWhiteSprite_" + item.data.id, item.data.id, &whiten);
}

void ImageBuilder::WhitenUncoloured(std::span<Geometry> geometries, const std::optional<SaveData>& record,
                                    size_t firstIndex) {
    const size_t flags = record ? record->filledColors.size() : 0;
    for (size_t i = 0; i < geometries.size(); ++i) {
        Geometry& geometry = geometries[i];
        const size_t part = firstIndex + i;
        if (geometry.color == Color::Black()) continue;
        if (part < flags && record->filledColors[part]) continue;
        if (geometry.hasGradient)
            geometry.gradient = GradientFill{};  // no stops, opacity 1: drawn in `color`
        geometry.color = Color::White();
    }
}

}  // namespace hueleaf
