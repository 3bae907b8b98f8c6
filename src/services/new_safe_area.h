// NewSafeArea: fits a UI panel to the part of the screen that notches and rounded corners leave
// free, and follows it as the screen turns or changes size. In the editor it can stand in for the
// safe areas of four phones.
//
// The panel's offsets from its anchors are zero (CreateSafeAreaPanel makes it so), so the panel
// covers exactly the fraction of its parent that the anchors give:
//
//     GameObject* panel = CreateSafeAreaPanel(canvas->transform(), "SafeArea");
//     ui_build::Place("TopBar", &panel->transform(), ...);
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "engine/handle.h"
#include "engine/object.h"
#include "platform/application.h"
#include "platform/graphics.h"
#include "services/sim_device.h"

namespace hueleaf {

class NewSafeArea : public Component {
  public:
    // The phone to simulate in the editor; None: the platform's safe area.
    SimDevice Sim = SimDevice::None;
    // Normalised safe areas (origin bottom-left): [0] portrait, [1] landscape.
    std::array<Rect, 2> NSA_iPhoneX{Rect{0.0f, 0.04187192f, 1.0f, 0.9039409f},
                                    Rect{0.054187194f, 0.056f, 0.89162564f, 0.944f}};
    std::array<Rect, 2> NSA_iPhoneXsMax{Rect{0.0f, 0.03794643f, 1.0f, 0.9129464f},
                                        Rect{0.04910714f, 0.050724637f, 0.90178573f, 0.9492754f}};
    std::array<Rect, 2> NSA_Pixel3XL_LSL{Rect{0.0f, 0.0f, 1.0f, 0.94222975f},
                                         Rect{0.0f, 0.0f, 0.94222975f, 1.0f}};
    std::array<Rect, 2> NSA_Pixel3XL_LSR{Rect{0.0f, 0.0f, 1.0f, 0.94222975f},
                                         Rect{0.05777027f, 0.0f, 0.94222975f, 1.0f}};
    // The rectangle on the same object, looked up when created.
    Handle<RectTransform> Panel;
    // The safe area last applied, before the conform adjustments.
    Rect LastSafeArea{0.0f, 0.0f, 0.0f, 0.0f};
    // Screen width and height at the last application; (0, 0) makes the first check apply.
    std::pair<int32_t, int32_t> LastScreenSize{0, 0};
    // The orientation at the last application; none (auto-rotation) until the first.
    std::optional<ScreenOrientation> LastOrientation;
    bool ConformX = true;  // follow the safe area horizontally
    bool ConformY = true;  // follow the safe area vertically
    bool Logging = false;  // log every application

    // Looks up the panel (an object without a UI rectangle is logged and removed), then fits it.
    void Awake() override;
    // Fits the panel again when the safe area, the screen size or the orientation changed.
    void Update() override;

    // Applies the safe area when it, the screen size or the orientation changed since the last time.
    void Refresh();
    // The safe area in pixels, origin bottom-left: the platform's, or the simulated phone's in the
    // editor.
    Rect GetSafeArea() const;
    // Sets the panel's anchors to `r` (adjusted by ConformX/ConformY) as fractions of the screen.
    void ApplySafeArea(Rect r);
};

// A UI object over the whole of `parent` (zero offsets) carrying a NewSafeArea that simulates
// `sim` in the editor: the panel the scenes put their safe-area content under.
GameObject* CreateSafeAreaPanel(Transform& parent, std::string name = "SafeArea",
                                SimDevice sim = SimDevice::None);

}  // namespace hueleaf
