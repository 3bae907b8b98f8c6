/*
 * Puts overlays between the game and its window and renderer. Input passes from the top overlay
 * down and what is left reaches the game, while drawing goes from the bottom up, so the overlay
 * seen on top also gets the first say on a press. The free functions build draw items and sort
 * events for the overlays, and OverlayTaps turns presses into button taps.
 */
#include "backends/screen_overlay/screen_overlay.h"

namespace hueleaf {

namespace overlay {

UiDraw Box(Rect rect, Color color) {
    UiDraw item;
    item.kind = UiDraw::Kind::Image;
    item.image.rect = rect;
    item.image.color = color;
    return item;
}

UiDraw Label(Rect rect, std::string text, float fontSize, Color color, bool bold, TextAlign align) {
    UiDraw item;
    item.kind = UiDraw::Kind::Text;
    item.text.rect = rect;
    item.text.text = std::move(text);
    item.text.fontSize = fontSize;
    item.text.color = color;
    item.text.bold = bold;
    item.text.align = align;
    return item;
}

UiDraw Picture(Rect rect, std::shared_ptr<const Sprite> sprite) {
    UiDraw item;
    item.kind = UiDraw::Kind::Image;
    item.image.rect = rect;
    item.image.sprite = std::move(sprite);
    item.image.preserveAspect = true;
    return item;
}

bool IsInput(InputEvent::Type type) {
    switch (type) {
        case InputEvent::Type::Resized:
        case InputEvent::Type::Background:
        case InputEvent::Type::Foreground:
        case InputEvent::Type::Quit:
        case InputEvent::Type::GraphicsLost:
        case InputEvent::Type::GraphicsRestored:
            return false;
        // Types not listed above count as input, so a new window event has to be added to the list
        // or overlays will swallow it.
        default:
            return true;
    }
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx). "é" is C3 A9: C3 is counted
// and A9 is not, giving 1.
size_t CodePoints(const std::string& text) {
    size_t count = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    return count;
}

}  // namespace overlay

int OverlayTaps::Feed(const InputEvent& event, std::span<const Rect> buttons) {
    auto hit = [&] {
        // Where buttons overlap, the lowest index wins.
        for (size_t i = 0; i < buttons.size(); ++i)
            if (buttons[i].Contains(event.position)) return static_cast<int>(i);
        return -1;
    };
    switch (event.type) {
        case InputEvent::Type::PointerDown:
        case InputEvent::Type::TouchDown:
            down_ = hit();
            return -1;
        case InputEvent::Type::PointerUp:
        case InputEvent::Type::TouchUp: {
            const int up = hit();
            // Down on 1 and up on 1 gives 1; up on 2 gives -1. The up >= 0 test documents that a
            // press begun and ended outside the buttons, -1 both times, is no tap.
            const int tapped = up >= 0 && up == down_ ? up : -1;
            down_ = -1;
            return tapped;
        }
        default:
            return -1;
    }
}

void OverlayWindow::PollEvents(std::vector<InputEvent>& out) {
    scratch_.clear();
    inner_.PollEvents(scratch_);
    // Every overlay learns the current size before any of them filters input, so presses are
    // matched against this frame's layout.
    for (IScreenOverlay* overlay : overlays_)
        overlay->SetScreen(inner_.Width(), inner_.Height(), inner_.Dpi());
    // From the last overlay, the top one, to the first: events it removes are not seen by those
    // beneath.
    for (auto it = overlays_.rbegin(); it != overlays_.rend(); ++it) (*it)->FilterInput(scratch_);
    out.insert(out.end(), scratch_.begin(), scratch_.end());
}

bool OverlayRenderer::Render(const RenderList& list) {
    bool any = false;
    for (const IScreenOverlay* overlay : overlays_) any = any || overlay->HasAnythingToDraw();
    // With nothing to draw, the game's list goes through without being copied.
    if (!any) return inner_.Render(list);
    // The game's list is const, so the overlays add their items to a copy.
    withOverlays_ = list;
    for (const IScreenOverlay* overlay : overlays_)
        if (overlay->HasAnythingToDraw()) overlay->AppendOverlay(withOverlays_);
    return inner_.Render(withOverlays_);
}

}  // namespace hueleaf
