/*
 * Filters the parts down to those that get a number this frame, then lays texts from a pool over
 * them. Show collects candidates, cuts them to the limit and writes candidate i into pool text i,
 * so a text belongs to no particular part and may carry another number next frame. Label grows the
 * pool on demand, and surplus texts are deactivated for reuse.
 */
#include "coloring/part_numbers.h"

#include <algorithm>
#include <string>

#include "coloring/coloring_layout.h"
#include "engine/tween.h"
#include "platform/application.h"

namespace hueleaf {

// Null when a text has to be created but the layer is gone, or when the pooled text itself no
// longer exists.
Text* PartNumbers::Label(size_t index) {
    while (pool_.size() <= index) {
        RectTransform* parent = layer.get();
        if (!parent) return nullptr;
        GameObject* object = GameObject::CreateUI("Number", parent);
        RectTransform* rect = object->rectTransform();
        rect->sizeDelta = kLabelSize;
        Text* text = object->AddComponent<Text>();
        text->fontSize = kFontSize;
        text->bold = true;
        text->color = ink;
        text->raycastTarget = false;
        pool_.push_back(text);
    }
    return pool_[index].get();
}

void PartNumbers::Hide() {
    shown_.clear();
    for (const Handle<Text>& handle : pool_)
        if (Text* text = handle.get(); text && text->gameObject().activeSelf())
            text->gameObject().SetActive(false);
}

void PartNumbers::Show(const std::vector<Handle<ImagePart>>& parts, const Color& selected, bool all) {
    Camera* camera = cam.get();
    // A size of zero or less would also make minRadius zero or negative, and the room test would
    // then pass every part.
    if (!camera || camera->orthographicSize <= 0.0f || Tween::IsTweening(&camera->transform()) ||
        Tween::IsTweening(camera)) {
        Hide();
        return;
    }
    const float width = static_cast<float>(Screen::Width());
    const float height = static_cast<float>(Screen::Height());
    if (width <= 0.0f || height <= 0.0f) return Hide();
    // 1280 points over the screen's height show 2 x size world units.
    const float minRadius = kMinRadiusPoints * 2.0f * camera->orthographicSize / 1280.0f;
    const float bottom = height * ColoringLayout::kPaletteStrip;
    const float top = height - height * ColoringLayout::kTopBarStrip;
    const Vector2 centre{width * 0.5f, height * 0.5f};
    candidates_.clear();
    for (const Handle<ImagePart>& handle : parts) {
        const ImagePart* part = handle.get();
        if (!part || part->paletteNumber <= 0 || part->isColored() || part->labelRadius < minRadius) continue;
        if (!all && !part->originalColor.Equals(selected)) continue;
        const Vector2 screen = camera->WorldToScreenPoint(part->LabelPos()).XY();
        if (screen.x < 0.0f || screen.x > width || screen.y < bottom || screen.y > top) continue;
        candidates_.push_back({Vector2::Distance(screen, centre), part->paletteNumber, screen});
    }
    // nth_element needs only to bring the nearest ones to the front, in no particular order; the
    // size check keeps its middle iterator inside the range.
    if (candidates_.size() > static_cast<size_t>(kMaxLabels)) {
        std::nth_element(
            candidates_.begin(), candidates_.begin() + kMaxLabels, candidates_.end(),
            [](const Candidate& a, const Candidate& b) { return a.centreDistance < b.centreDistance; });
        candidates_.resize(static_cast<size_t>(kMaxLabels));
    }
    shown_.clear();
    for (size_t i = 0; i < candidates_.size(); ++i) {
        Text* text = Label(i);
        if (!text) break;
        const Candidate& c = candidates_[i];
        const std::string number = std::to_string(c.number);
        if (text->text != number) text->text = number;
        RectTransform& rect = text->rectTransform();
        // Anchors are fractions of the full-screen layer, so pixel 250 of 1000 becomes 0.25
        // whatever the canvas scale.
        rect.anchorMin = rect.anchorMax = {c.screen.x / width, c.screen.y / height};
        rect.anchoredPosition = {0.0f, 0.0f};
        if (!text->gameObject().activeSelf()) text->gameObject().SetActive(true);
        shown_.push_back({c.number, c.screen});
    }
    // After a frame with 30 numbers, one with 12 switches off texts 12 to 29.
    for (size_t i = candidates_.size(); i < pool_.size(); ++i)
        if (Text* text = pool_[i].get(); text && text->gameObject().activeSelf())
            text->gameObject().SetActive(false);
}

}  // namespace hueleaf
