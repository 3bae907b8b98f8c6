#include "scenes/scenes.h"

#include "ads/ads_controller.h"
#include "ads/anal_manager.h"
#include "catalog/cloud_storage_manager.h"
#include "catalog/colorings_manager.h"
#include "engine/object.h"
#include "engine/rendering.h"
#include "engine/scene.h"

namespace hueleaf {

void BuildMenuScene(const SceneSettings& settings) {
    // The menu's own screens come with the menu; until then the scene carries what the
    // colouring scene relies on, in the order the game needs them: the catalog manager and the
    // ad controller (both kept across loads), then the analytics logger and the cloud downloads
    // the catalog manager fetches the catalog and the pictures through.
    GameObject* camera = GameObject::Create("Main Camera");
    camera->transform().localPosition = {0.0f, 0.0f, -10.0f};
    camera->AddComponent<Camera>()->orthographicSize = 2400.0f;
    GameObject::Create("ColoringsManager")->AddComponent<ColoringsManager>();
    GameObject::Create("AdsController")->AddComponent<AdsController>()->bannerPlacement =
        settings.ads.bannerPlacement;
    GameObject::Create("AnalManager")->AddComponent<AnalManager>()->trackerSdkKey =
        settings.ads.trackerSdkKey;
    GameObject::Create("CloudStorageManager")->AddComponent<CloudStorageManager>();
}

void RegisterScenes(const SceneSettings& settings) {
    SceneManager::Register(SceneId::Menu, [settings] {
        BuildMenuScene(settings);
        if (settings.openColoringFirst) SceneManager::LoadScene(SceneId::Coloring);
    });
    SceneManager::Register(SceneId::Coloring, [settings] { BuildColoringScene(settings); });
}

}  // namespace hueleaf
