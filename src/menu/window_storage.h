// WindowStorage: tells the player, once a run, that the preference store is kept in memory only
// (it could not open its file: a full disk, say), so accepted terms, unlocked pictures and the
// settings last only until the game is closed. Its button closes it.
#pragma once

#include "engine/handle.h"
#include "engine/ui.h"
#include "menu/window.h"
#include "platform/preferences.h"

namespace hueleaf {

class WindowStorage : public Window {
  public:
    // Set in the scene.
    Handle<Text> titleText;
    Handle<Text> bodyText;

    // What the window says for `why` (which is not None).
    static const char* Title(PreferenceFallback why);
    static const char* Body(PreferenceFallback why);

    using Window::Open;
    // Fills in the texts for `why`, then opens the window.
    void Open(PreferenceFallback why);
};

}  // namespace hueleaf
