// The helpers the scenes build their user interface with: UI art loaded from our SVG files (with
// a plain shape standing in when a file is missing), UI objects placed on their parent, and the
// images, texts and buttons they carry.
//
//     GameObject* ok = Place("Ok", &panel->transform(), {0.5f, 0.0f}, {0.5f, 0.0f}, {0, 40}, {300, 90});
//     AddImage(ok, nullptr, Color::White());
//     AddButton(ok, [] { ... });
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "engine/object.h"
#include "engine/ui.h"
#include "platform/graphics.h"

namespace hueleaf::ui_build {

// A sprite drawn from one of our UI art files, or a plain shape when the file is not there.
// `drawn` tells whether the art (with its own colours) is used, so callers keep its colours.
struct Art {
    std::shared_ptr<const Sprite> sprite;
    bool drawn = false;

    // The tint to draw it with: white keeps the art's own colours; a plain shape takes `plain`.
    Color Tint(Color plain) const { return drawn ? Color::White() : plain; }
};

// The art of `file` in `folder` (empty: none, the fallback), or `fallback` when the file is
// missing or does not import (logged).
Art LoadArt(const std::string& folder, const char* file, std::shared_ptr<const Sprite> fallback);

RectTransform& Ui(GameObject* object);

// A UI object anchored at one point of its parent.
GameObject* Place(const char* name, Transform* parent, Vector2 anchor, Vector2 pivot, Vector2 position,
                  Vector2 size);

// A UI object stretched over its parent's width along one edge.
GameObject* Band(const char* name, Transform* parent, float anchorY, float pivotY, float y, float height);

Image* AddImage(GameObject* o, std::shared_ptr<const Sprite> sprite, Color color);

Text* AddText(GameObject* o, float fontSize, Color color);

// A text over the whole of `parent`, shifted by `offset`; it lets taps through to the parent.
Text* Label(GameObject* parent, std::string text, float fontSize, Color color, bool bold = false,
            Vector2 offset = {});

template <class Action>
Button* AddButton(GameObject* o, Action action) {
    auto* button = o->AddComponent<Button>();
    button->onClick.AddListener(std::move(action));
    return button;
}

}  // namespace hueleaf::ui_build
