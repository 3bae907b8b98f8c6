#include "scenes/switch_look.h"

namespace hueleaf {

void SwitchLook::Apply() {
    const Toggle* t = toggle.get();
    const bool on = t && t->isOn();
    if (Image* image = track.get()) image->color = on ? onColor : offColor;
    if (RectTransform* r = knob.get()) r->anchoredPosition = {on ? knobTravel : -knobTravel, 0.0f};
}

}  // namespace hueleaf
