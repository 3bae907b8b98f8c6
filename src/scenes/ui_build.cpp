/*
 * Creates UI objects under a parent, then fills in their rectangles and components, handing back
 * plain pointers so that callers can go on setting fields. SVG art is read, imported and
 * tessellated into a sprite in one call, and a failed import ends in the caller's fallback sprite.
 */
#include "scenes/ui_build.h"

#include <fstream>
#include <sstream>

#include "platform/log.h"
#include "vector/vector.h"

namespace hueleaf::ui_build {

Art LoadArt(const std::string& folder, const char* file, std::shared_ptr<const Sprite> fallback) {
    // No folder is a valid choice, so this path logs nothing.
    if (folder.empty()) return {std::move(fallback), false};
    const std::string path = folder + "/" + file;
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // Copying through rdbuf() leaves the state of `in` alone, so it is false here only when the
    // file did not open; an empty file still goes to ImportSvg().
    SvgImportResult imported = in ? ImportSvg(text.str()) : SvgImportResult{};
    if (!imported.ok) {
        Log::Warning("UI art " + path + " is missing or broken; a plain shape stands in");
        return {std::move(fallback), false};
    }
    SpriteSettings settings;
    settings.name = file;
    return {BuildSprite(TessellateScene(imported.scene), settings), true};
}

// The rectangle is dereferenced unchecked: `object` must have one, as those made by CreateUI()
// here do.
RectTransform& Ui(GameObject* object) {
    return *object->rectTransform();
}

GameObject* Place(const char* name, Transform* parent, Vector2 anchor, Vector2 pivot, Vector2 position,
                  Vector2 size) {
    GameObject* o = GameObject::CreateUI(name, parent);
    RectTransform& r = Ui(o);
    // With both anchors on one point, `size` is the whole size and does not follow the parent's.
    r.anchorMin = r.anchorMax = anchor;
    r.pivot = pivot;
    r.anchoredPosition = position;
    r.sizeDelta = size;
    return o;
}

GameObject* Band(const char* name, Transform* parent, float anchorY, float pivotY, float y, float height) {
    GameObject* o = GameObject::CreateUI(name, parent);
    RectTransform& r = Ui(o);
    r.anchorMin = {0.0f, anchorY};
    r.anchorMax = {1.0f, anchorY};
    r.pivot = {0.5f, pivotY};
    r.anchoredPosition = {0.0f, y};
    // The anchors span the parent's width, so a width delta of 0 means exactly that width, while
    // `height` is absolute.
    r.sizeDelta = {0.0f, height};
    return o;
}

Image* AddImage(GameObject* o, std::shared_ptr<const Sprite> sprite, Color color) {
    auto* image = o->AddComponent<Image>();
    image->sprite = std::move(sprite);
    image->color = color;
    return image;
}

Text* AddText(GameObject* o, float fontSize, Color color) {
    auto* text = o->AddComponent<Text>();
    text->fontSize = fontSize;
    text->color = color;
    return text;
}

Text* Label(GameObject* parent, std::string text, float fontSize, Color color, bool bold, Vector2 offset) {
    GameObject* o = GameObject::CreateUI("Label", &parent->transform());
    RectTransform& r = Ui(o);
    r.anchorMin = {0.0f, 0.0f};
    r.anchorMax = {1.0f, 1.0f};
    r.sizeDelta = {0.0f, 0.0f};
    // The offset moves the rectangle without shrinking it, so a shifted label overhangs its parent
    // by that much.
    r.anchoredPosition = offset;
    Text* label = AddText(o, fontSize, color);
    label->text = std::move(text);
    label->bold = bold;
    label->raycastTarget = false;
    return label;
}

}  // namespace hueleaf::ui_build
