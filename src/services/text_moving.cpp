/*
 * Drifts a UI element and turns it round at the edges of an area. Update moves it every frame
 * along the shared direction, and FixedUpdate rewrites that direction once an edge is passed.
 * Without its own rectangle both do nothing; without an area it drifts on and never turns.
 */
#include "services/text_moving.h"

#include "engine/time.h"
#include "platform/log.h"

namespace hueleaf {

void TextMoving::Start() {
    rect = gameObject().rectTransform();
    if (!rect) Log::Warning("TextMoving: " + gameObject().name + " has no UI rectangle; it does not move");
}

void TextMoving::Update() {
    RectTransform* own = rect.get();
    if (own == nullptr) return;
    const float step = Time::deltaTime * speed;
    own->anchoredPosition.x += direction.x * step;
    own->anchoredPosition.y += direction.y * step;
    own->localPosition.z += direction.z * step;
}

void TextMoving::FixedUpdate() {
    RectTransform* own = rect.get();
    RectTransform* area = canvasRect.get();
    if (own == nullptr || area == nullptr) return;
    const float x = own->anchoredPosition.x;
    const float y = own->anchoredPosition.y;
    const Rect size = own->rect();
    const Rect bounds = area->rect();
    const float w = size.width, h = size.height, W = bounds.width, H = bounds.height;
    // Positions count from the area's centre: with W 800, borderX 20 and w 100, the element turns
    // left once x exceeds 330. The sign is set, not flipped, so an element still past the edge at
    // the next step keeps heading inward.
    if (x + w / 2 > W / 2 - borderX) direction.x = -0.5f;
    if (x - w / 2 < borderX - W / 2) direction.x = 0.5f;
    if (y + h / 2 > H / 2 - borderYTop) direction.y = -0.5f;
    if (y - h / 2 < borderY - H / 2) direction.y = 0.5f;
}

}  // namespace hueleaf
