// PartRings: soft pulsing rings around parts the player is pointed to (the one the "where"
// control flew to, and every part left when few are).
//
// The picture controller hands it the parts each frame; each gets a ring of the scene's sprite,
// centred on the part's bounds and kMargin pixels wider than they are on screen, whose opacity
// swings with kPulseHz. Rings are UI images of a layer under the pages, from a pool; while the
// camera flies none is shown (the picture shows scaled then).
#pragma once

#include <memory>
#include <vector>

#include "coloring/image_part.h"
#include "engine/handle.h"
#include "engine/object.h"
#include "engine/rendering.h"
#include "engine/ui.h"

namespace hueleaf {

class PartRings : public Component {
  public:
    static constexpr float kMargin = 28.0f;    // pixels around the part's bounds
    static constexpr float kMinSize = 72.0f;   // the smallest ring, pixels across
    static constexpr float kPulseHz = 1.2f;    // opacity swings per second
    static constexpr float kAlphaLow = 0.35f;  // the opacity's range
    static constexpr float kAlphaHigh = 0.95f;

    // Set in the scene.
    Handle<RectTransform> layer;         // a full-screen UI object under the pages
    Handle<Camera> cam;                  // the scene camera
    std::shared_ptr<const Sprite> ring;  // the ring's art
    Color color{1.0f, 0.55f, 0.15f, 1.0f};

    // Rings around these parts this frame (null handles are skipped).
    void Show(const std::vector<Handle<ImagePart>>& parts);
    // How many rings are shown now (for tests).
    size_t ShownCount() const { return shown_; }

  private:
    Image* RingImage(size_t index);

    std::vector<Handle<Image>> pool_;
    size_t shown_ = 0;
};

}  // namespace hueleaf
