// ButtonTint: shows a button's state in its colours: its face, label and icon in their normal colours,
// a little darker while pressed, greyed while the button is not interactable. It sits on the
// button's object and reads the button, so whatever sets `interactable` is seen at once.
#pragma once

#include "engine/handle.h"
#include "engine/object.h"
#include "engine/ui.h"
#include "platform/types.h"

namespace hueleaf {

class ButtonTint : public Component {
  public:
    Handle<Button> button;
    Handle<Image> face;  // may be none (a text-only button)
    Handle<Text> label;  // may be none
    Handle<Image> icon;  // drawn art in its own colours, may be none
    Color faceColor = Color::White();
    Color labelColor = Color::Black();
    Color disabledFace{0.84f, 0.85f, 0.83f, 1.0f};
    Color disabledLabel{0.55f, 0.56f, 0.58f, 1.0f};
    Color disabledIcon{0.78f, 0.78f, 0.78f, 0.85f};
    float pressedShade = 0.85f;  // the face's and the label's colour is multiplied by this while pressed

    void OnEnable() override { Apply(); }
    void Update() override { Apply(); }
    void Apply();
};

}  // namespace hueleaf
