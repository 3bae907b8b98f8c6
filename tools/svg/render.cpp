#include "svg/render.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "platform/parallel_for.h"

namespace hueleaf {

std::string HexColor(const Color& c) {
    char buffer[16];
    // Clamps to 0..1 and rounds to the nearest step: 0.5 gives 127.5 + 0.5 = 128, printed as 80.
    auto byte = [](float v) { return static_cast<unsigned>(v <= 0 ? 0 : v >= 1 ? 255 : v * 255.0f + 0.5f); };
    std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", byte(c.r), byte(c.g), byte(c.b));
    std::string s = buffer;
    if (c.a < 1.0f) {
        std::snprintf(buffer, sizeof buffer, "%02x", byte(c.a));
        s += buffer;
    }
    return s;
}

void WhitenGeometries(std::vector<Geometry>& geometries) {
    for (Geometry& g : geometries) {
        // The gradient is tested first, so a gradient shape turns white even if its plain colour
        // is black.
        if (!g.hasGradient && g.color == Color::Black()) continue;
        if (g.hasGradient) g.gradient = GradientFill{};
        g.color = Color::White();
    }
}

SpriteRaster SpriteImageRaster(std::vector<Geometry>&& geometries, const ImageSize& size) {
    std::shared_ptr<Sprite> sprite = BuildSprite(geometries, SpriteSettings{});
    std::vector<Geometry>().swap(geometries);
    int width = size.width, height = size.height;
    if (width == 0) {
        width = static_cast<int>(sprite->bounds.width * size.scale);
        height = static_cast<int>(sprite->bounds.height * size.scale);
    }
    width = std::max(0, width), height = std::max(0, height);
    const Rect& b = sprite->bounds;
    if (width == 0 || height == 0 || b.width <= 0 || b.height <= 0)
        return SpriteRaster(Sprite{}, {}, {}, width, height);
    // Sprite bounds onto the whole image; world y up becomes rows down (as RenderSpriteToTexture).
    const float sx = width / b.width, sy = height / b.height;
    const Affine2D toPixel{{sx, 0.0f, 0.0f, -sy, -b.x * sx, b.yMax() * sy}};
    return SpriteRaster(*sprite, toPixel, Material{}, width, height);
}

namespace {

// Where a viewBox (`area`, drawing units) lands in the image: its size in pixels, and drawing
// units -> pixels as a browser fits it (by the root's preserveAspectRatio).
struct ViewBoxFrame {
    int width = 0, height = 0;
    float sx = 0, sy = 0, ox = 0, oy = 0;

    ViewBoxFrame(const SvgScene& scene, const Rect& area, const ImageSize& size)
        : width(size.width), height(size.height) {
        if (width == 0) {
            const float w = scene.width > 0 ? scene.width : area.width;
            const float h = scene.height > 0 ? scene.height : area.height;
            width = static_cast<int>(std::lround(w * size.scale));
            height = static_cast<int>(std::lround(h * size.scale));
        }
        width = std::max(0, width), height = std::max(0, height);
        sx = width / area.width, sy = height / area.height;
        if (!scene.stretchViewBox) {
            sx = sy = scene.sliceViewBox ? std::max(sx, sy) : std::min(sx, sy);
            ox = (width - area.width * sx) * scene.viewBoxAlign.x;
            oy = (height - area.height * sy) * scene.viewBoxAlign.y;
        }
    }
    bool Empty(const Rect& area) const {
        return width == 0 || height == 0 || area.width <= 0 || area.height <= 0;
    }
    // The sprite settings for geometries drawn in this frame: gradient tiles of about a texel per
    // pixel (a thumbnail's shapes need few), never more than the defaults give.
    SpriteSettings Sprites() const {
        SpriteSettings settings;
        settings.gradientTexelsPerUnit = std::max(sx, sy);
        return settings;
    }
    // Sprite units -> pixels for a sprite whose pivot (its mesh's bounds centre) is `pivot`.
    Affine2D SpriteToPixel(Vector2 pivot, const Rect& area) const {
        return {{sx, 0, 0, -sy, (pivot.x - area.x) * sx + ox, (pivot.y - area.y) * sy + oy}};
    }
};

}  // namespace

SpriteRaster ViewBoxImageRaster(const SvgScene& scene, std::vector<Geometry>&& geometries,
                                const ImageSize& size) {
    const Rect bounds = GeometryBounds(geometries);
    Rect area = scene.viewBox;
    if (area.width <= 0 || area.height <= 0) area = bounds;
    const ViewBoxFrame frame(scene, area, size);
    std::shared_ptr<Sprite> sprite = BuildSprite(geometries, frame.Sprites());
    std::vector<Geometry>().swap(geometries);
    if (frame.Empty(area)) return SpriteRaster(Sprite{}, {}, {}, frame.width, frame.height);
    return SpriteRaster(*sprite, frame.SpriteToPixel(bounds.center(), area), Material{}, frame.width,
                        frame.height);
}

TessellationOptions ViewBoxTessellationOptions(const SvgScene& scene, const ImageSize& size) {
    const Rect area = scene.viewBox;
    if (!(area.width > 0 && area.height > 0)) return {};
    const ViewBoxFrame frame(scene, area, size);
    const float pixelsPerUnit = std::max(frame.sx, frame.sy);
    if (!(pixelsPerUnit > 0 && std::isfinite(pixelsPerUnit))) return {};
    // An image drawn once, not zoomed into: each curve in even pieces within a tenth of a pixel of
    // it (the game's tangent limit, there for zooming in, gives a shape a pixel across a dozen
    // points, a large curve half again as many as it shows).
    TessellationOptions options;
    options.maxChordDeviation = kViewBoxChordPixels / pixelsPerUnit;
    options.stepDistance = options.stepDistance / pixelsPerUnit;
    options.evenPieces = true;
    return options;
}

std::optional<Texture> RenderViewBoxInParts(SvgScene&& scene, const ImageSize& size, bool white,
                                            int threads) {
    const Rect area = scene.viewBox;
    if (!(area.width > 0 && area.height > 0)) return std::nullopt;
    const ViewBoxFrame frame(scene, area, size);
    TessellationOptions options = ViewBoxTessellationOptions(scene, size);
    if (FlattenedPointsAtMost(scene, options) > kTessellationPointBudget) return std::nullopt;
    Texture image(frame.width, frame.height);
    if (frame.Empty(area)) return image;
    const size_t shapes = scene.shapes.size();
    const size_t parts = (shapes + kShapesPerPart - 1) / kShapesPerPart;
    // With a part for every thread, the parts keep the threads busy: a part's shapes are
    // tessellated on the thread that makes it, not shared out to threads of their own.
    if (parts >= static_cast<size_t>(ResolveThreads(threads))) options.threads = 1;
    const Material material;
    // A part taken out of the scene, tessellated, built into a sprite and cut into layers.
    auto make = [&](size_t index) -> std::optional<SpriteRaster> {
        SvgScene part;
        const auto from = static_cast<std::ptrdiff_t>(index * kShapesPerPart);
        const auto to = static_cast<std::ptrdiff_t>(std::min(shapes, (index + 1) * kShapesPerPart));
        part.shapes.assign(std::make_move_iterator(scene.shapes.begin() + from),
                           std::make_move_iterator(scene.shapes.begin() + to));
        std::vector<Geometry> geometries = TessellateBrowserView(part, options);
        part = {};
        if (geometries.empty()) return std::nullopt;
        if (white) WhitenGeometries(geometries);
        const Vector2 pivot = GeometryBounds(geometries).center();
        const std::shared_ptr<Sprite> sprite = BuildSprite(geometries, frame.Sprites());
        std::vector<Geometry>().swap(geometries);
        return SpriteRaster(*sprite, frame.SpriteToPixel(pivot, area), material, image.width, image.height);
    };
    // Made and drawn in one pipeline: the drawing is never held whole in any form.
    DrawPartsInOrder(image, parts, make, threads);
    return image;
}

namespace {

Texture Draw(const SpriteRaster& raster) {
    Texture image(raster.width(), raster.height());
    raster.DrawAll(image);
    return image;
}

}  // namespace

Texture RenderSpriteImage(const std::vector<Geometry>& geometries, const ImageSize& size) {
    return Draw(SpriteImageRaster(std::vector<Geometry>(geometries), size));
}

Texture RenderViewBoxImage(const SvgScene& scene, const std::vector<Geometry>& geometries,
                           const ImageSize& size) {
    return Draw(ViewBoxImageRaster(scene, std::vector<Geometry>(geometries), size));
}

}  // namespace hueleaf
