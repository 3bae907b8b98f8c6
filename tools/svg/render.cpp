/*
 * Turns tessellated geometries into pixel images and colours into hex text. Both renderers first
 * build a sprite from the geometries, so whitening has to be done beforehand. One image covers the
 * sprite's own bounds, the other the drawing's viewBox, and a requested width of 0 makes either
 * take its size from the scale.
 */
#include "svg/render.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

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

Texture RenderSpriteImage(const std::vector<Geometry>& geometries, const ImageSize& size) {
    const std::shared_ptr<Sprite> sprite = BuildSprite(geometries, SpriteSettings{});
    int width = size.width, height = size.height;
    if (width == 0) {
        // The cast truncates, whereas the viewBox renderer rounds: 513 units at 0.2 give 102 here
        // and 103 there.
        width = static_cast<int>(sprite->bounds.width * size.scale);
        height = static_cast<int>(sprite->bounds.height * size.scale);
    }
    return RenderSpriteToTexture(*sprite, width, height, Material{});
}

Texture RenderViewBoxImage(const SvgScene& scene, const std::vector<Geometry>& geometries,
                           const ImageSize& size) {
    const std::shared_ptr<Sprite> sprite = BuildSprite(geometries, SpriteSettings{});
    Rect area = scene.viewBox;
    if (area.width <= 0 || area.height <= 0) area = GeometryBounds(geometries);
    int width = size.width, height = size.height;
    if (width == 0) {
        const float w = scene.width > 0 ? scene.width : area.width;
        const float h = scene.height > 0 ? scene.height : area.height;
        width = static_cast<int>(std::lround(w * size.scale));
        height = static_cast<int>(std::lround(h * size.scale));
    }
    Texture image(width, height);
    if (width > 0 && height > 0 && area.width > 0 && area.height > 0) {
        // Sprite units -> drawing units (the pivot is the mesh's bounds centre) -> pixels, the
        // viewBox fitted into the image as a browser does (whole and centred, unless the file
        // asks for stretching).
        const Vector2 pivot = GeometryBounds(geometries).center();
        float sx = width / area.width, sy = height / area.height, ox = 0.0f, oy = 0.0f;
        if (!scene.stretchViewBox) {
            // The smaller scale fits both ways. A 100 x 50 area in a 200 x 200 image has scales 2
            // and 4, so 2 is used, with ox 0 and oy 50.
            sx = sy = std::min(sx, sy);
            ox = (width - area.width * sx) * 0.5f;
            oy = (height - area.height * sy) * 0.5f;
        }
        const Affine2D toPixel{{sx, 0, 0, -sy, (pivot.x - area.x) * sx + ox, (pivot.y - area.y) * sy + oy}};
        RasterizeSprite(*sprite, toPixel, Material{}, image);
    }
    return image;
}

}  // namespace hueleaf
