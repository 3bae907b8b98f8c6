// Scenes built by code and loaded by index (the game names its indices: session/scene_id.h).
//
// A builder creates the scene's objects (GameObject::Create, Instantiate) and wires their
// references; creation hooks run after it returns, in build order. A load requested now happens
// at step 3 of the next frame: every object of the old scene that is not kept across loads is
// destroyed (OnDisable, OnDestroy), then the new scene is built.
#pragma once

#include <functional>

namespace hueleaf {

class SceneManager {
  public:
    using Builder = std::function<void()>;

    // Registers (or replaces) the builder of scene `index`. Registrations outlive engines.
    static void Register(int index, Builder builder);
    static bool IsRegistered(int index);
    // Requests a load of scene `index` for the next frame. An unregistered index logs a warning
    // and changes nothing. A later request in the same frame replaces an earlier one.
    static void LoadScene(int index);
    // The index of the scene built last; -1 before the first load.
    static int GetActiveSceneIndex();
};

}  // namespace hueleaf
