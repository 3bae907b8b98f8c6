// The window and its events: what the engine's input and application events are read from.
#pragma once

#include <string>
#include <vector>

#include "platform/keys.h"
#include "platform/types.h"

namespace hueleaf {

// One event from the window system (or a replay file, or a test script).
// Positions are in pixels with the origin at the bottom-left of the window.
struct InputEvent {
    enum class Type {
        PointerDown,  // primary button (mouse) pressed
        PointerMove,
        PointerUp,
        TouchDown,  // a finger; `touchId` tells fingers apart
        TouchMove,
        TouchUp,
        Wheel,        // `wheel` > 0 away from the player
        KeyDown,      // `key`
        Resized,      // `width`, `height`
        Background,   // the application goes to the background
        Foreground,   // and comes back
        Quit,         // the player closes the window
        FileDropped,  // a file dropped on the window: `path`
        // The window's GPU context was lost: every GPU object made in it is gone (the renderer
        // must be told before it draws again) ...
        GraphicsLost,
        // ... and a new one is current: the renderer may build its objects again.
        GraphicsRestored,
    };
    Type type = Type::PointerMove;
    Vector2 position;
    int touchId = 0;
    float wheel = 0.0f;
    Key key = Key::Unknown;
    int width = 0;
    int height = 0;
    std::string path;
};

class IWindow {
  public:
    virtual ~IWindow() = default;
    // Appends the events that arrived since the last call.
    virtual void PollEvents(std::vector<InputEvent>& out) = 0;
    // Whether events wait to be polled, without taking them (a loop that idles polls this).
    virtual bool HasPendingEvents() { return false; }
    // Drawable size in pixels.
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual float Dpi() const = 0;
    // Shows the frame the renderer just drew.
    virtual void Present() = 0;
    virtual void SetTitle(const std::string& title) = 0;
    // Loses the GPU context and makes a new one, as a reset GPU does (replays use it to try the
    // renderer's recovery); GraphicsLost and GraphicsRestored come with the next poll. A window
    // without a GPU context does nothing.
    virtual void ReplaceGraphicsContext() {}
};

}  // namespace hueleaf
