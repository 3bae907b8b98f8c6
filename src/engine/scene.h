// Scenes built by code and loaded by index. The game names its scenes with SceneId.
//
// A builder creates the scene's objects (GameObject::Create, Instantiate) and wires their
// references; creation hooks run after it returns, in build order. A load requested now happens
// at step 3 of the next frame: every object of the old scene that is not kept across loads is
// destroyed (OnDisable, OnDestroy), then the new scene is built.
#pragma once

#include <functional>
#include <utility>

namespace hueleaf {

// The game's scenes, by the index each is registered and loaded under.
enum class SceneId : int {
    Menu = 0,
    Coloring = 1,
};

constexpr int SceneIndex(SceneId id) {
    return static_cast<int>(id);
}

class SceneManager {
  public:
    using Builder = std::function<void()>;

    // Registers (or replaces) the builder of scene `index`. Registrations outlive engines.
    static void Register(int index, Builder builder);
    static void Register(SceneId id, Builder builder) { Register(SceneIndex(id), std::move(builder)); }
    static bool IsRegistered(int index);
    // Requests a load of scene `index` for the next frame. An unregistered index logs a warning
    // and changes nothing. A later request in the same frame replaces an earlier one.
    static void LoadScene(int index);
    static void LoadScene(SceneId id) { LoadScene(SceneIndex(id)); }
    // The index of the scene built last; -1 before the first load.
    static int GetActiveSceneIndex();
};

}  // namespace hueleaf
