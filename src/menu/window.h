// The base of every modal window: the same pop-in, the same way to open and close, and one flag
// for all windows together that tells the colouring scene's touch handling a window is showing.
//
// A window is shown by activating its object and hidden by deactivating it. Open() raises the
// shared flag before activating; Close() lowers it after deactivating. The flag is shared, not
// counted: closing any window lowers it even while another is still on screen, and a window
// enabled by its scene (not through Open) pops in but leaves the flag as it is.
//
// Subclasses override the virtual operations; an override that extends the base calls it first
// (OnEnable, Open) or last (Close), as the window needs.
#pragma once

#include "engine/object.h"

namespace hueleaf {

class Window : public Component {
  public:
    // Scale the pop-in starts from, on all three axes.
    static constexpr float kPopInStartScale = 0.9f;
    // Seconds the pop-in takes to reach scale 1 (out-expo ease).
    static constexpr float kPopInDuration = 0.3f;

    // True from any window's Open() to any window's Close(). False at start. The flag is the
    // session's (WindowState), so it holds across scenes.
    static bool IsWindowOpen();

    // Raises the shared flag, then activates the window's object (which plays the pop-in unless
    // the object was already active).
    virtual void Open();
    // Deactivates the window's object, then lowers the shared flag (also when it was hidden).
    virtual void Close();

  protected:
    // The pop-in: scale 0.9 at once, then a tween to 1 over 0.3 s with out-expo. Runs at every
    // enabling of the window's object.
    void OnEnable() override;
};

}  // namespace hueleaf
