#include "platform/graphics.h"

namespace hueleaf {

std::shared_ptr<Sprite> Sprite::FromTexture(std::shared_ptr<const Texture> texture, Vector2 pivot,
                                            float pixelsPerUnit, std::string name) {
    auto sprite = std::make_shared<Sprite>();
    sprite->name = std::move(name);
    sprite->pivot = pivot;
    sprite->pixelsPerUnit = pixelsPerUnit;
    // Without a texture the quad collapses to zero size at the origin.
    const float w = texture ? texture->width / pixelsPerUnit : 0.0f;
    const float h = texture ? texture->height / pixelsPerUnit : 0.0f;
    // Puts the pivot at the origin: 200 by 100 pixels at 100 per unit is 2 by 1 units, so a
    // centred pivot gives (-1, -0.5).
    const float x0 = -pivot.x * w, y0 = -pivot.y * h;
    sprite->bounds = {x0, y0, w, h};
    // World y grows upwards; texture rows go top to bottom.
    const Color white = Color::White();
    sprite->vertices = {
        {{x0, y0}, white, {0.0f, 1.0f}, 1.0f},
        {{x0 + w, y0}, white, {1.0f, 1.0f}, 1.0f},
        {{x0 + w, y0 + h}, white, {1.0f, 0.0f}, 1.0f},
        {{x0, y0 + h}, white, {0.0f, 0.0f}, 1.0f},
    };
    sprite->indices = {0, 1, 2, 0, 2, 3};
    sprite->texture = std::move(texture);
    return sprite;
}

void Sprite::ReleaseMesh() const {
    if (!gpuOnly || meshReleased) return;
    // Only a renderer calls this, on sprites whose owners made them (make_shared<Sprite>) and
    // marked them gpuOnly: the object itself is not const.
    auto& self = const_cast<Sprite&>(*this);
    std::vector<SpriteVertex>().swap(self.vertices);
    std::vector<uint32_t>().swap(self.indices);
    self.meshReleased = true;
}

std::vector<uint8_t> Sprite::ReleaseTexturePixels() const {
    if (!gpuOnly || !texture || texture->pixelsReleased) return {};
    // The texture was made for this sprite alone (make_shared<Texture>), as its gpuOnly owner
    // promises.
    auto& pixels = const_cast<Texture&>(*texture);
    std::vector<uint8_t> taken;
    taken.swap(pixels.rgba);
    pixels.pixelsReleased = true;
    return taken;
}

void Sprite::RestoreMesh(std::vector<SpriteVertex> vertices, std::vector<uint32_t> indices) const {
    if (!meshReleased) return;
    auto& self = const_cast<Sprite&>(*this);
    self.vertices = std::move(vertices);
    self.indices = std::move(indices);
    self.meshReleased = false;
}

void Sprite::RestoreTexturePixels(std::vector<uint8_t> rgba) const {
    if (!texture || !texture->pixelsReleased) return;
    auto& pixels = const_cast<Texture&>(*texture);
    pixels.rgba = std::move(rgba);
    pixels.pixelsReleased = false;
}

}  // namespace hueleaf
