/*
 * Both components recompute their sizes from current state on every update, so a changed column
 * count, screen width or label text needs no notification.
 */
#include "scenes/menu_layout.h"

#include <algorithm>

namespace hueleaf {

void GridFit::Fit() {
    GridLayoutGroup* grid = gameObject().GetComponent<GridLayoutGroup>();
    RectTransform* own = gameObject().rectTransform();
    if (!grid || !own) return;
    const int columns = std::max(grid->constraintCount, 1);
    // Width 720, side paddings of 24, spacing 20 and 2 columns leave 652, so 326 per cell.
    const float inner = own->rect().width - grid->paddingLeft - grid->paddingRight -
                        grid->spacing.x * static_cast<float>(columns - 1);
    // Stays positive even when the padding and gaps exceed the width.
    const float cell = std::max(inner / static_cast<float>(columns), 1.0f);
    grid->cellSize = {cell, cell * aspect};
}

float FitToLabel::EstimateWidth(std::string_view text, float fontSize, bool bold) {
    int characters = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++characters;  // not a continuation byte
    return static_cast<float>(characters) * fontSize * (bold ? 0.64f : 0.58f);
}

void FitToLabel::Fit() {
    const Text* text = label.get();
    RectTransform* own = gameObject().rectTransform();
    if (!text || !own) return;
    // Nine bold letters at size 28 give 161.28, plus 44 of default padding; the height is left
    // alone.
    own->sizeDelta.x =
        std::max(EstimateWidth(text->text, text->fontSize, text->bold) + 2.0f * padding, minWidth);
}

}  // namespace hueleaf
