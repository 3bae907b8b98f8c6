// The menu's hidden extras, built under the menu's canvas: the touch codes' windows (the logo
// window and the fake error window), the EasterEggs reader that opens them, and the scene's debug
// manager with its first debug-only object, the build's version label in the top-left corner.
// The menu adds its own debug-only objects to that manager (a scene has one: a toggle updates the
// manager made last):
//
//     const MenuExtras extras = BuildMenuExtras(*canvas, settings);  // after the menu's content
//     extras.debugManager->debugObjects.push_back(debugOnlyButton);
#pragma once

#include "engine/object.h"
#include "scenes/scenes.h"

namespace hueleaf {

class DebugManager;
class EasterEggs;
class VersionText;
class WindowEaster;
class WindowEasterError;

struct MenuExtras {
    EasterEggs* easterEggs = nullptr;
    WindowEaster* windowScreensaver = nullptr;
    WindowEasterError* windowEasterEggError = nullptr;
    DebugManager* debugManager = nullptr;  // on the canvas object; shows its objects in debug mode
    VersionText* version = nullptr;        // "Test build " and the version, in debug mode only
};

// Builds the version label and the two windows, hidden, as the last children of `canvas` so far,
// and on the canvas object the EasterEggs reader (with the settings' touch codes) and the debug
// manager.
MenuExtras BuildMenuExtras(GameObject& canvas, const SceneSettings& settings);

}  // namespace hueleaf
