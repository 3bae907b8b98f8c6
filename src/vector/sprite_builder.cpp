#include "platform/vector.h"

namespace hueleaf {

Color GradientFill::ColorAt(Vector2) const { return FirstStopColor(); }

std::shared_ptr<Sprite> BuildSprite(const std::vector<Geometry>&, const SpriteSettings&) {
    return std::make_shared<Sprite>();
}
std::shared_ptr<Sprite> BuildSprite(const Geometry&, const SpriteSettings&) { return std::make_shared<Sprite>(); }

}  // namespace hueleaf
