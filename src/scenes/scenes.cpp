#include "scenes/scenes.h"

#include <memory>

#include "engine/object.h"
#include "engine/rendering.h"
#include "engine/scene.h"
#include "session/scene_id.h"

namespace hueleaf {

void RegisterScenes(const SceneSettings& settings) {
    // Whether the next menu load is the handover of a picture opened from the command line; the
    // builder's own state, shared by its copies.
    auto handover = std::make_shared<bool>(settings.openColoringFirst);
    RegisterScene(SceneId::Menu, [settings, handover] {
        if (!*handover) {
            BuildMenuScene(settings);
            return;
        }
        *handover = false;
        GameObject* camera = GameObject::Create("Main Camera");
        camera->transform().localPosition = {0.0f, 0.0f, -10.0f};
        camera->AddComponent<Camera>()->orthographicSize = 2400.0f;
        BuildMenuServices(settings);
        LoadScene(SceneId::Coloring);
    });
    RegisterScene(SceneId::Coloring, [settings] { BuildColoringScene(settings); });
}

}  // namespace hueleaf
