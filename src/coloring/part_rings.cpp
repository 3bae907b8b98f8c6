/*
 * Places one pooled ring image over each live part handed in and recomputes its position, size and
 * opacity on every call. When the camera, layer or screen size is unusable, or the camera is
 * flying, the count stays zero and the closing loop of Show puts all rings away.
 */
#include "coloring/part_rings.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/time.h"
#include "engine/tween.h"
#include "platform/application.h"

namespace hueleaf {

Image* PartRings::RingImage(size_t index) {
    while (pool_.size() <= index) {
        RectTransform* parent = layer.get();
        if (!parent) return nullptr;
        GameObject* object = GameObject::CreateUI("Ring", parent);
        Image* image = object->AddComponent<Image>();
        image->sprite = ring;
        image->raycastTarget = false;
        pool_.push_back(image);
    }
    return pool_[index].get();
}

void PartRings::Show(const std::vector<Handle<ImagePart>>& parts) {
    Camera* camera = cam.get();
    RectTransform* parent = layer.get();
    const float width = static_cast<float>(Screen::Width());
    const float height = static_cast<float>(Screen::Height());
    const bool flying = camera && (Tween::IsTweening(&camera->transform()) || Tween::IsTweening(camera));
    size_t count = 0;
    if (camera && parent && width > 0.0f && height > 0.0f && !flying && camera->orthographicSize > 0.0f) {
        // With a height of 1280 pixels and orthographicSize 10, a world unit covers 64 pixels.
        const float pixelsPerUnit = height / (2.0f * camera->orthographicSize);
        const float unitsPerPixel = parent->rect().height / height;  // canvas units
        const float phase = std::sin(2.0f * std::numbers::pi_v<float> * kPulseHz * Time::time);
        // Maps the sine's -1..1 onto the opacity range: -1 gives 0.35, 0 gives 0.65 and 1 gives
        // 0.95. All rings share this value and pulse in step.
        const float alpha = kAlphaLow + (kAlphaHigh - kAlphaLow) * 0.5f * (1.0f + phase);
        for (const Handle<ImagePart>& handle : parts) {
            const ImagePart* part = handle.get();
            if (!part) continue;
            // Indexed by rings placed, not by position in `parts`, so a null handle leaves no gap
            // in the pool.
            Image* image = RingImage(count);
            if (!image) break;
            const Vector2 screen = camera->WorldToScreenPoint(part->ImagePos()).XY();
            const Vector2 size = part->ImageSize();
            // The longer side sets the diameter. At 64 pixels a unit, a 2 x 1 part gets 128 + 56 =
            // 184 pixels, while a 0.1 unit part would get 62.4 and is raised to 72.
            const float across =
                std::max(std::max(size.x, size.y) * pixelsPerUnit + 2.0f * kMargin, kMinSize);
            RectTransform& rect = image->rectTransform();
            rect.anchorMin = rect.anchorMax = {screen.x / width, screen.y / height};
            rect.anchoredPosition = {0.0f, 0.0f};
            rect.sizeDelta = {across * unitsPerPixel, across * unitsPerPixel};
            image->color = {color.r, color.g, color.b, color.a * alpha};
            if (!image->gameObject().activeSelf()) image->gameObject().SetActive(true);
            ++count;
        }
    }
    // Counts rings placed, including those whose part lies off screen, since positions are not
    // tested against the screen.
    shown_ = count;
    for (size_t i = count; i < pool_.size(); ++i)
        if (Image* image = pool_[i].get(); image && image->gameObject().activeSelf())
            image->gameObject().SetActive(false);
}

}  // namespace hueleaf
