// The game's scenes by name. The engine knows scenes only by index (engine/scene.h); these are
// the indices the game registers its two scenes under (scenes/scenes.h) and loads them by.
#pragma once

#include <utility>

#include "engine/scene.h"

namespace hueleaf {

enum class SceneId : int {
    Menu = 0,
    Coloring = 1,
};

constexpr int SceneIndex(SceneId id) {
    return static_cast<int>(id);
}

// SceneManager::Register and LoadScene under the scene's name.
inline void RegisterScene(SceneId id, SceneManager::Builder builder) {
    SceneManager::Register(SceneIndex(id), std::move(builder));
}
inline void LoadScene(SceneId id) {
    SceneManager::LoadScene(SceneIndex(id));
}

}  // namespace hueleaf
