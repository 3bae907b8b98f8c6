// DebugManager: shows a scene's debug-only objects exactly while the "isDebug" preference is set.
// The touch code's ToggleDebugState flips the preference and updates the scene's active manager
// (the session's DebugState names it); with none, the objects follow at the next scene load.
#pragma once

#include <vector>

#include "engine/handle.h"
#include "engine/object.h"

namespace hueleaf {

class DebugManager : public Component {
  public:
    std::vector<Handle<GameObject>> debugObjects;  // shown only in debug mode

    // Becomes the session's active debug manager.
    void Awake() override;
    // Applies the preference before the first frame.
    void Start() override;
    // Stops being the active manager, if it still is.
    void OnDestroy() override;

    // Activates each debug object exactly when debug mode is on.
    void UpdateDebugItems();
    // Flips the "isDebug" preference, then updates the active debug manager, if there is one.
    static void ToggleDebugState();
    // The session's active debug manager, or null.
    static DebugManager* Active();
};

}  // namespace hueleaf
