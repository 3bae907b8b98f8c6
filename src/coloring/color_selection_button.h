// ColorSelectionButton: one palette colour.
//
// The face and the fill circle are drawn in the colour; the ring marks the selected colour; the
// fill circle shows how much of the colour is coloured. While the selected colour progresses the
// button plays a tone whose pitch rises with the progress (1 + p), and a chime when the colour is
// complete; a complete colour's button drops to scale 0.9, shrinks to nothing over 0.6 s and
// hides. If the colour's progress falls below 1 again (a reset), the button grows back.
//
// The picture controller owns the palette: it refreshes each button with its colour's progress
// and listens to `Chosen`; a button never calls back into it. A small badge on the button tells
// how many of its parts are left.
#pragma once

#include <vector>

#include "engine/handle.h"
#include "engine/object.h"
#include "engine/tween.h"
#include "engine/ui.h"
#include "platform/audio.h"
#include "platform/signal.h"
#include "platform/types.h"

namespace hueleaf {

class ColorSelectionButton : public Component {
  public:
    static constexpr float kResizeSeconds = 0.6f;  // shrink and grow-back duration
    static constexpr float kSoundVolume = 0.4f;    // gain of both sounds
    static constexpr float kCompleteScale = 0.9f;  // scale of a complete colour's button

    // Set in the template.
    Handle<Image> circleImage;        // the selection ring: its object is active while selected
    Handle<Image> fillImage;          // the fill circle, a filled image in the target colour
    AudioClipRef colorSound;          // the progress tone
    AudioClipRef coloredCircleSound;  // the completion sound
    Handle<Text> numberText;          // the colour's number in the palette, on the face
    Handle<GameObject> leftBadge;     // the parts-left badge, hidden when none is left (optional)
    Handle<Text> leftText;            // its count

    // Set by Init.
    Handle<RectTransform> thisRect;  // the rectangle whose size is animated
    float startSizeThis = 0.0f;      // the button's full size (width of thisRect at Init)
    float startSizeCircle = 0.0f;    // full size of the ring and the fill (the ring's width at Init)
    Color targetColor;               // the palette colour this button stands for

    // Looked up when created.
    Handle<RectTransform> rectTransform;
    Handle<Image> image;  // the face

    float currentPercentage = 0.0f;  // the fraction seen by the previous Refresh

    // Raised by a tap on the button, with its colour.
    Signal<Color> Chosen;
    // Raised once while the button has been held kLongPressSeconds, with its colour.
    Signal<Color> LongPressed;
    static constexpr float kLongPressSeconds = 0.5f;

    void Awake() override;
    // Times a press on the button for LongPressed.
    void Update() override;

    Color TargetColor() const { return targetColor; }
    void Init(Color newTargetColor);
    // Writes the colour's number (from 1) on the face, dark on light colours and light on dark.
    void ShowNumber(int number);
    // Shows or hides the selection ring.
    void SetButtonState(bool chosen);
    // Shows `fraction` (0..1) of the colour coloured: fill, scale, sound and the shrink / grow-back.
    void Refresh(float fraction, bool withSound);
    // Shows how many of the colour's parts are left to colour (hidden at 0).
    void ShowPartsLeft(int left);
    // Hides the button (the delayed call "SetDisable", 0.6 s after a shrink starts).
    void SetDisable();
    // The tap handler: raises Chosen.
    void Click();

  private:
    bool SizeTweenRunning() const;
    void ResizeAll(float buttonSize, float circleSize);

    std::vector<TweenRef> sizeTweens_;         // the three size tweens of the last shrink or grow-back
    Handle<Button> button_;                    // the button on the same object, looked up when created
    PressTimer longPress_{kLongPressSeconds};  // times the current press for LongPressed
};

}  // namespace hueleaf
