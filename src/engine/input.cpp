/*
 * Answers input queries from one process-wide InputState, which is filled through the mutable
 * reference that detail::Input() returns; the queries themselves only read it.
 */
#include "engine/input.h"

#include <algorithm>

#include "engine/world.h"
#include "platform/log.h"

namespace hueleaf {

detail::InputState& detail::Input() {
    static InputState state;
    return state;
}

bool Input::GetMouseButtonDown(int button) {
    return button == 0 && detail::Input().down;
}
bool Input::GetMouseButtonUp(int button) {
    return button == 0 && detail::Input().up;
}
bool Input::GetMouseButton(int button) {
    return button == 0 && detail::Input().held;
}

const Touch& Input::GetTouch(int index) {
    const auto& touches = detail::Input().touches;
    if (index < 0 || index >= static_cast<int>(touches.size())) {
        Log::Error("Input.GetTouch: index " + std::to_string(index) + " out of range (" +
                   std::to_string(touches.size()) + " touches)");
        // Static, so the returned reference stays valid after the call.
        static const Touch none{};
        return none;
    }
    // Refers into the live list, so it must not be kept once the touches are updated.
    return touches[static_cast<size_t>(index)];
}

const std::vector<Touch>& Input::touches() {
    return detail::Input().touches;
}

float Input::GetAxis(std::string_view name) {
    // Only vertical wheel movement has an axis; wheel.x can't be reached by name.
    if (name == "Mouse ScrollWheel") return detail::Input().wheel.y;
    return 0.0f;
}

bool Input::GetKeyDown(Key key) {
    const auto& keys = detail::Input().keysDown;
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

}  // namespace hueleaf
