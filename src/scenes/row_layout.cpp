#include "scenes/row_layout.h"

#include "scenes/menu_layout.h"

namespace hueleaf {

void RowLayout::Layout() {
    RectTransform* own = gameObject().rectTransform();
    if (!own) return;
    float x = padding;
    bool any = false;
    for (Transform* child : transform().children()) {
        RectTransform* rect = child->AsRect();
        if (!rect || !child->gameObject().activeSelf()) continue;
        // A child sized to its label is sized first: one made this frame (its text set after it
        // was made) gets its own per-frame fit only after this layout, and would be placed at the
        // width it had before its text for a frame, over its neighbours.
        if (FitToLabel* fit = child->gameObject().GetComponent<FitToLabel>()) fit->Fit();
        const float width = rect->rect().width;
        rect->anchorMin = rect->anchorMax = {0.0f, 0.5f};
        rect->pivot = {0.5f, 0.5f};
        rect->anchoredPosition = {x + width * 0.5f, 0.0f};
        x += width + spacing;
        any = true;
    }
    // After the first layout the row keeps its left edge where it is when its width changes (a
    // button shrinking away or growing back), so the buttons left of the change stay in place.
    const float width = (any ? x - spacing : x) + padding;
    if (laidOut_) own->anchoredPosition.x += own->pivot.x * (width - own->sizeDelta.x);
    own->sizeDelta.x = width;
    laidOut_ = true;
}

}  // namespace hueleaf
