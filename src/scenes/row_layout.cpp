#include "scenes/row_layout.h"

namespace hueleaf {

void RowLayout::Layout() {
    RectTransform* own = gameObject().rectTransform();
    if (!own) return;
    float x = padding;
    bool any = false;
    for (Transform* child : transform().children()) {
        RectTransform* rect = child->AsRect();
        if (!rect || !child->gameObject().activeSelf()) continue;
        const float width = rect->rect().width;
        rect->anchorMin = rect->anchorMax = {0.0f, 0.5f};
        rect->pivot = {0.5f, 0.5f};
        rect->anchoredPosition = {x + width * 0.5f, 0.0f};
        x += width + spacing;
        any = true;
    }
    own->sizeDelta.x = (any ? x - spacing : x) + padding;
}

}  // namespace hueleaf
