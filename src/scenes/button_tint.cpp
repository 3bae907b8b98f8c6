/*
 * Recomputes the colours from the stored base colours on every call, so repeated calls while
 * pressed do not darken them further.
 */
#include "scenes/button_tint.h"

namespace hueleaf {

namespace {

Color Shade(Color c, float factor) {
    return {c.r * factor, c.g * factor, c.b * factor, c.a};
}

}  // namespace

void ButtonTint::Apply() {
    const Button* b = button.get();
    // Without a button the parts count as enabled and stay unshaded.
    const bool enabled = !b || b->interactable;
    const float shade = b && b->isPressed() ? pressedShade : 1.0f;
    if (Image* image = face.get()) image->color = enabled ? Shade(faceColor, shade) : disabledFace;
    if (Text* text = label.get()) text->color = enabled ? Shade(labelColor, shade) : disabledLabel;
    if (Image* image = icon.get()) image->color = enabled ? Shade(Color::White(), shade) : disabledIcon;
}

}  // namespace hueleaf
