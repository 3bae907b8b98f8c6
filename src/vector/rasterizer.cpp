#include "platform/vector.h"

namespace hueleaf {

void RasterizeSprite(const Sprite&, const Affine2D&, const Material&, Texture&) {}

Texture RenderSpriteToTexture(const Sprite&, int width, int height, const Material&) {
    return Texture(width, height);
}

}  // namespace hueleaf
