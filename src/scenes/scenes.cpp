#include "scenes/scenes.h"

#include "catalog/colorings_manager.h"
#include "engine/object.h"
#include "engine/rendering.h"
#include "engine/scene.h"

namespace hueleaf {

void BuildMenuScene(const SceneSettings& /*settings*/) {
    // The menu's own screens come with the menu; until then the scene carries what the
    // colouring scene relies on: the catalog manager, kept across loads.
    GameObject* camera = GameObject::Create("Main Camera");
    camera->transform().localPosition = {0.0f, 0.0f, -10.0f};
    camera->AddComponent<Camera>()->orthographicSize = 2400.0f;
    GameObject::Create("ColoringsManager")->AddComponent<ColoringsManager>();
}

void RegisterScenes(const SceneSettings& settings) {
    SceneManager::Register(kMenuSceneIndex, [settings] { BuildMenuScene(settings); });
    SceneManager::Register(kColoringSceneIndex, [settings] { BuildColoringScene(settings); });
}

}  // namespace hueleaf
