// The menu's hidden extras: the touch codes' windows (the logo window and the fake error window),
// the EasterEggs reader that opens them, all built under the menu's canvas.
//
//     BuildMenuExtras(*canvas, settings);  // after the menu's own content, so the windows draw on top
#pragma once

#include "engine/object.h"
#include "scenes/scenes.h"

namespace hueleaf {

class EasterEggs;
class WindowEaster;
class WindowEasterError;

struct MenuExtras {
    EasterEggs* easterEggs = nullptr;
    WindowEaster* windowScreensaver = nullptr;
    WindowEasterError* windowEasterEggError = nullptr;
};

// Builds the two windows, hidden, as the last children of `canvas` so far, and the EasterEggs
// reader (with the settings' touch codes) on the canvas object.
MenuExtras BuildMenuExtras(GameObject& canvas, const SceneSettings& settings);

}  // namespace hueleaf
