// The touch codes' hidden windows: WindowEaster shows one of its logos; WindowEasterError is a
// fake error panel that copies itself, 10 units further right and down each time, with the error
// sound, until it is closed.
#pragma once

#include <vector>

#include "engine/handle.h"
#include "engine/object.h"
#include "menu/window.h"
#include "platform/audio.h"

namespace hueleaf {

class WindowEaster : public Window {
  public:
    std::vector<Handle<GameObject>> logos;  // one object per logo

    // The base Open(), then shows logos[index] alone (an index out of range hides them all).
    void Open(int index);
    using Window::Open;
};

class WindowEasterError : public Window {
  public:
    // Units each copy sits further right and down than the one before.
    static constexpr float kCopyOffset = 10.0f;

    AudioClipRef errorClip;                      // the error sound
    Handle<GameObject> window;                   // the fake error panel that is copied
    std::vector<Handle<GameObject>> newWindows;  // the copies now shown

    // Empties the list and plays the error sound (the window's first showing after its scene
    // loaded).
    void Start() override;
    // Plays the error sound, then makes one more copy of the panel. Bound to a control of the panel.
    void _DuplicateWindow_();
    // Back to no offset, every copy destroyed, then the base Close().
    void Close() override;

  private:
    void PlayError() const;
};

}  // namespace hueleaf
