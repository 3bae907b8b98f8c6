// Whether the texts of a UI tree fit their places with the font the game draws with: every active
// text, measured by the text renderer at its on-screen size, within its rectangle's height and
// within its width less a clear margin on either side.
//
//     TextRenderer font;
//     if (!font.Available()) GTEST_SKIP() << "no font with Russian letters on this machine";
//     std::vector<std::string> overflows;
//     AddTextOverflows(window->transform(), font, overflows);
//     EXPECT_TRUE(overflows.empty()) << ::testing::PrintToString(overflows);
#pragma once

#include <string>
#include <vector>

#include "backends/sdl/text_renderer.h"
#include "engine/object.h"
#include "engine/ui.h"

namespace hueleaf::testing {

// Canvas units kept clear on either side of a text.
constexpr float kTextMargin = 12.0f;

// Adds `name "text"` for every active text under `root` (itself included) that runs over its place.
inline void AddTextOverflows(Transform& root, TextRenderer& font, std::vector<std::string>& overflows) {
    if (!root.gameObject().activeSelf()) return;
    const Text* text = root.gameObject().GetComponent<Text>();
    if (text && text->enabled() && !text->text.empty()) {
        const Rect box = text->rectTransform().ScreenRect();
        const float pixelsPerUnit = box.height / text->rectTransform().rect().height;
        const Vector2 size = font.Measure(text->text, text->fontSize * pixelsPerUnit, text->bold);
        const float margin = kTextMargin * pixelsPerUnit;
        if (size.x > box.width - 2.0f * margin || size.y > box.height)
            overflows.push_back(root.gameObject().name + " \"" + text->text + "\"");
    }
    for (Transform* child : root.children()) AddTextOverflows(*child, font, overflows);
}

}  // namespace hueleaf::testing
