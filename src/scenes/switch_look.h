// SwitchLook: draws a toggle as an on/off switch: the track green with the knob on the right while
// the toggle is on, grey with the knob on the left while it is off. It reads the toggle every
// frame, so a value set without notifications shows as well.
#pragma once

#include "engine/handle.h"
#include "engine/object.h"
#include "engine/ui.h"
#include "platform/types.h"

namespace hueleaf {

class SwitchLook : public Component {
  public:
    Handle<Toggle> toggle;
    Handle<Image> track;
    Handle<RectTransform> knob;
    Color onColor = Color::White();
    Color offColor = Color::White();
    float knobTravel = 0.0f;  // the knob's offset from the track's centre, canvas units

    void OnEnable() override { Apply(); }
    void Update() override { Apply(); }
    void Apply();
};

}  // namespace hueleaf
