// PartNumbers: the palette numbers written on the picture's uncoloured parts.
//
// Each frame the picture controller hands it the parts, the selected colour and whether every
// colour is numbered; it writes a part's number at its label point (ImagePart::LabelPos) when
// the part is uncoloured, of the selected colour (or any colour, with `all`), its label point is
// on screen between the palette and the top bar, and the room around that point is at least
// kMinRadiusPoints at the current zoom. The labels are UI texts of a layer under the pages, taken
// from a pool that grows to at most kMaxLabels (the parts nearest the screen's centre win when
// more would fit); while the camera flies (a tween moves it) none is shown, as the picture itself
// shows scaled then.
#pragma once

#include <vector>

#include "coloring/image_part.h"
#include "engine/handle.h"
#include "engine/object.h"
#include "engine/rendering.h"
#include "engine/ui.h"
#include "platform/types.h"

namespace hueleaf {

class PartNumbers : public Component {
  public:
    static constexpr float kMinRadiusPoints = 14.0f;    // room a number needs, in points (1280 a screen)
    static constexpr int kMaxLabels = 200;              // texts on screen at most
    static constexpr float kFontSize = 22.0f;           // canvas units
    static constexpr Vector2 kLabelSize{72.0f, 32.0f};  // a label's box, canvas units

    // Set in the scene.
    Handle<RectTransform> layer;  // a full-screen UI object under the pages: the labels' parent
    Handle<Camera> cam;           // the scene camera
    Color ink{0.22f, 0.22f, 0.22f, 1.0f};

    // Writes the numbers for this frame (see above).
    void Show(const std::vector<Handle<ImagePart>>& parts, const Color& selected, bool all);
    // No number shown.
    void Hide();
    // The labels shown now (for tests): text and screen position in pixels.
    struct Shown {
        int number = 0;
        Vector2 screen;
    };
    const std::vector<Shown>& shown() const { return shown_; }

  private:
    Text* Label(size_t index);

    std::vector<Handle<Text>> pool_;
    std::vector<Shown> shown_;
    struct Candidate {
        float centreDistance;
        int number;
        Vector2 screen;
    };
    std::vector<Candidate> candidates_;  // reused every frame
};

}  // namespace hueleaf
