// RotateAnimation: spins its object clockwise at 80 degrees a second, in fixed steps (so the
// speed does not depend on the frame rate). The menu's loading marks carry it.
#pragma once

#include "engine/object.h"

namespace hueleaf {

class RotateAnimation : public Component {
  public:
    // Degrees per second about the object's own z axis; negative: clockwise.
    static constexpr float kDegreesPerSecond = -80.0f;

    void FixedUpdate() override;
};

}  // namespace hueleaf
