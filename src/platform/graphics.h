// Graphics data shared by the vector pipeline, the engine's renderers and the GPU backend:
// textures, sprites (triangle meshes in world units) and materials (how a sprite is coloured).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/types.h"

namespace hueleaf {

// An axis-aligned rectangle: origin at its minimum corner.
struct Rect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    constexpr float xMin() const { return x; }
    constexpr float yMin() const { return y; }
    constexpr float xMax() const { return x + width; }
    constexpr float yMax() const { return y + height; }
    constexpr Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    constexpr Vector2 size() const { return {width, height}; }
    constexpr bool Contains(Vector2 p) const {
        return p.x >= x && p.x <= xMax() && p.y >= y && p.y <= yMax();
    }
    constexpr bool operator==(const Rect&) const = default;
};

// Process-wide unique ids, so a GPU backend can cache uploads per texture or sprite.
inline uint64_t NextGraphicsId() {
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

// 8-bit RGBA pixels, rows stored top to bottom (as in a PNG), not premultiplied.
struct Texture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4 bytes
    std::string name;
    uint64_t id = NextGraphicsId();
    bool pixelsReleased = false;  // a renderer freed `rgba` (see Sprite::gpuOnly); the size stays

    Texture() = default;
    Texture(int w, int h) : width(w), height(h), rgba(static_cast<size_t>(w) * h * 4, 0) {}

    uint8_t* Pixel(int px, int py) { return &rgba[(static_cast<size_t>(py) * width + px) * 4]; }
    const uint8_t* Pixel(int px, int py) const { return &rgba[(static_cast<size_t>(py) * width + px) * 4]; }
};

struct SpriteVertex {
    Vector2 position;  // world units, relative to the sprite's pivot
    Color color;       // the fill colour (white for gradient fills: the texture supplies it)
    Vector2 uv;        // texture coordinates (0,0 = top-left of the texture); unused without a texture
    // 1 where the texture supplies the colour (a gradient or an image), 0 for plain colour.
    float textured = 0.0f;
};

// A triangle mesh in world units. For drawings, vertices carry each shape's fill colour and
// gradient fills sample `texture` (a gradient atlas); for images, a textured quad.
struct Sprite {
    std::string name;
    std::vector<SpriteVertex> vertices;
    std::vector<uint32_t> indices;           // triangles, three per triangle
    std::shared_ptr<const Texture> texture;  // gradient atlas or image; may be null
    Rect bounds;                             // mesh bounds in world units, relative to the pivot
    Vector2 pivot{0.5f, 0.5f};               // normalised position of the pivot inside the bounds
    float pixelsPerUnit = 1.0f;
    uint64_t id = NextGraphicsId();  // changes whenever a new mesh is built
    // Set by an owner whose mesh and texture nothing reads but the one GPU renderer drawing it
    // (the colouring picture's parts, each with a gradient texture of its own): once that renderer
    // keeps the mesh in a form it can draw again, it frees `vertices` and `indices`
    // (ReleaseMesh), which stay empty from then on, and once it keeps the texture's texels, their
    // CPU copy (ReleaseTexturePixels). Bounds, pivot and the texture's size are kept. Sprites are
    // otherwise never changed once they are shared.
    bool gpuOnly = false;
    bool meshReleased = false;  // ReleaseMesh freed the arrays

    // Free the arrays or the texture's pixels of a gpuOnly sprite (they do nothing to any other).
    // ReleaseTexturePixels hands over the pixels it took (empty when it took none), for a
    // renderer that must be able to give them back. Main thread only, as drawing is.
    void ReleaseMesh() const;
    std::vector<uint8_t> ReleaseTexturePixels() const;
    // Give a released sprite its arrays or its texture's pixels back (a renderer whose GPU copies
    // were lost with its context); they do nothing to a sprite that released nothing.
    void RestoreMesh(std::vector<SpriteVertex> vertices, std::vector<uint32_t> indices) const;
    void RestoreTexturePixels(std::vector<uint8_t> rgba) const;

    // A quad showing the whole texture, `pixelsPerUnit` texels per world unit, pivot normalised.
    static std::shared_ptr<Sprite> FromTexture(std::shared_ptr<const Texture> texture, Vector2 pivot,
                                               float pixelsPerUnit, std::string name);
};

// How a sprite renderer colours its sprite.
enum class MaterialMode {
    VertexColors,  // the sprite's own colours and gradients, multiplied by the tint
    SolidTint,     // every covered pixel takes the tint colour (the sprite's alpha still applies)
};

struct Material {
    std::string name;
    MaterialMode mode = MaterialMode::VertexColors;
    Color tint = Color::White();
};

}  // namespace hueleaf
