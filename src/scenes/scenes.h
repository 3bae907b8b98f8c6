// The game's two scenes, composed by code: which objects carry which components, their settings
// and their layout.
//
//     RegisterScenes(SceneSettings{.soundsFolder = "assets/sounds"});
//     SceneManager::LoadScene(SceneId::Menu);
//
// The scenes are SceneId::Menu and SceneId::Coloring (engine/scene.h). The colouring scene opens
// ColoringsManager::currentColoringItem.
#pragma once

#include <string>

#include "engine/scene.h"

namespace hueleaf {

struct SceneSettings {
    std::string soundsFolder = "assets/sounds";  // where progress.wav, chime.wav and buzz.wav are
    std::string uiFolder = "assets/ui";          // our UI art (assets/ui); empty: plain shapes drawn by code
    int colorsToFill = 3;                        // parts one hint colours; default 3
    int colorsToFillFast = 10;                   // parts the slow debug hint colours; default 10
    float colorFillDelay = 0.4f;                 // hint step delay, seconds; default 0.4
    // The ad controller's banner placement name; default "2600001".
    std::string bannerPlacement = "2600001";
    // The analytics logger's install tracker key, 20 decimal digits (a secret, never logged).
    std::string trackerSdkKey = "00000000000000000000";
    // Links the menu's windows open and the share text carries: the store app's page, the same
    // page on the web, the terms and the privacy pages.
    std::string storeLink = "market://details?id=com.varnelo.hueleaf";
    std::string storePageUrl = "https://play.google.com/store/apps/details?id=com.varnelo.hueleaf";
    std::string termsUrl = "https://varnelo.com/terms-of-service";
    std::string privacyUrl = "https://varnelo.com/privacy-policy";
    // Hidden touch codes of the menu: digits 0 (left half) and 1 (right half).
    std::string codeScreensaverLogo0 = "0011010";   // 7 digits
    std::string codeScreensaverLogo1 = "10100110";  // 8 digits
    std::string codeErrorWindow = "110010011";      // 9 digits
    std::string codeDebugToggle = "01110001";       // 8 digits
    // The first build of the menu scene hands over to the colouring scene at once, so that a
    // picture opened from the command line (hueleaf --picture) runs with the services the menu
    // starts (catalog manager, ad controller, analytics logger), as one opened from the menu does.
    // Going back later shows the menu.
    bool openColoringFirst = false;
};

// Registers the builders of the menu and the colouring scene with the SceneManager.
void RegisterScenes(const SceneSettings& settings = {});

// The builders themselves.
void BuildMenuScene(const SceneSettings& settings);
void BuildColoringScene(const SceneSettings& settings);

}  // namespace hueleaf
