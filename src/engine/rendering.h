// World rendering components: the orthographic camera, sprite renderers and sprite masks.
//
// Each frame the engine reads them into a RenderList (platform/render.h): sprites sorted by
// sorting order, then depth (far first, i.e. larger world z first), then creation order; masks in
// creation order; the camera is the first live Camera (Camera::main()).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/object.h"
#include "platform/graphics.h"
#include "platform/render.h"

namespace hueleaf {

class Camera : public Component {
  public:
    float orthographicSize = 5.0f;  // half the view's height, world units
    Color backgroundColor{0.95f, 0.95f, 0.95f, 1.0f};

    // The first live camera in creation order, or null.
    static Camera* main();

    // Pixels (origin bottom-left; z = distance from the camera) -> world point.
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    // World point -> pixels (origin bottom-left; z = distance in front of the camera).
    Vector3 WorldToScreenPoint(Vector3 world) const;
    // The frame's size in pixels.
    int pixelWidth() const;
    int pixelHeight() const;
    float aspect() const;

    CameraView View() const;
    Component* CloneInto(GameObject& target) const override;
};

class SpriteRenderer : public Component {
  public:
    std::shared_ptr<const Sprite> sprite;
    Material material;
    Color color = Color::White();  // multiplied into the sprite's colours
    int sortingOrder = 0;
    MaskInteraction maskInteraction = MaskInteraction::None;

    // The sprite's bounds in world space (axis-aligned); empty without a sprite.
    Rect WorldBounds() const;
    Component* CloneInto(GameObject& target) const override;
    uint64_t renderId() const { return renderId_; }

  private:
    uint64_t renderId_ = NextGraphicsId();
};

class SpriteMask : public Component {
  public:
    std::shared_ptr<const Sprite> sprite;
    // With a custom range, the mask acts on sprites whose order lies in [back, front]: both ends
    // included (back <= order <= front).
    bool isCustomRangeActive = false;
    int frontSortingOrder = 0;
    int backSortingOrder = 0;
    // Sprite: the mask covers where its sprite's mesh has triangles. Disc: the circle inscribed in
    // the sprite's bounds, for round sprites such as a reveal's growing dot, which the GPU renderer
    // then draws without the stencil.
    MaskShape shape = MaskShape::Sprite;

    Component* CloneInto(GameObject& target) const override;
};

// Materials loaded "from the app's resources by name": a registry the app fills at start-up.
class Resources {
  public:
    static void RegisterMaterial(const std::string& name, Material material);
    // The registered material, or nothing (with a warning) when the name is unknown.
    static std::optional<Material> LoadMaterial(const std::string& name);
};

}  // namespace hueleaf
