// Input polled per frame: the primary button, the pointer, touches, the wheel and keys.
//
// The engine turns the window's InputEvents (or a script's) into this state at step 2 of each
// frame. Down and up are true only in the frame they happen. Positions are pixels with the
// origin at the bottom-left. With touches, the first finger also drives the primary button and
// the pointer (as touch screens report it), unless the engine's settings turn that off.
#pragma once

#include <string_view>
#include <vector>

#include "platform/keys.h"
#include "platform/types.h"

namespace hueleaf {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vector2 position;       // pixels, origin bottom-left
    Vector2 deltaPosition;  // movement since the previous frame, pixels
    TouchPhase phase = TouchPhase::Began;
};

class Input {
  public:
    // Button 0 is the primary button; other buttons are never pressed.
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    static bool GetMouseButton(int button);

    // The pointer in pixels, origin bottom-left (z = 0).
    static inline Vector3 mousePosition;
    // Wheel movement this frame (y > 0: away from the player).
    static inline Vector2 mouseScrollDelta;
    // Touches down this frame (including ones that ended this frame).
    static inline int touchCount = 0;

    // Touch `index` in the order the input reports them (by when they began). An index out of
    // range logs an error and returns a touch with zero values.
    static const Touch& GetTouch(int index);
    static const std::vector<Touch>& touches();

    // "Mouse ScrollWheel": the wheel movement this frame in notches (1 per notch, fractions from
    // precise wheels and touchpads; > 0 away from the player). Unknown axes read 0.
    static float GetAxis(std::string_view name);

    // Whether `key` went down this frame.
    static bool GetKeyDown(Key key);
};

}  // namespace hueleaf
