// The menu scene's windows: terms, bonus offer, premium unlock, settings, the storage notice, the
// question before leaving the game and the one before removing an own picture.
//
// Each is a hidden object over the whole canvas carrying its Window, drawn like the colouring
// scene's windows: a dimmed backdrop that takes every tap, a white rounded panel with a badge on
// its top edge, a title, its body and labelled buttons bound to the window's actions. The menu
// scene builds them on its canvas and hands them to the menu controller:
//
//     const MenuWindows windows = BuildMenuWindows(*canvas, settings);
//     menu->windowTerms = windows.terms;
#pragma once

#include "engine/object.h"
#include "scenes/scenes.h"

namespace hueleaf {

class WindowBonus;
class WindowConfirm;
class WindowSettings;
class WindowStorage;
class WindowTerms;
class WindowUnlockImage;

struct MenuWindows {
    WindowTerms* terms = nullptr;
    WindowBonus* bonus = nullptr;
    WindowUnlockImage* unlockImage = nullptr;
    WindowSettings* settings = nullptr;
    WindowStorage* storage = nullptr;
    WindowConfirm* quit = nullptr;    // the back key on the bare menu: leave the game?
    WindowConfirm* remove = nullptr;  // a long press on an own picture: remove it?
};

// Builds the seven windows, hidden, as the last children of `canvas` so far (later siblings draw
// over them).
MenuWindows BuildMenuWindows(GameObject& canvas, const SceneSettings& settings);

}  // namespace hueleaf
