// The game's two scenes, composed by code: which objects carry which components, their settings
// and their layout.
//
//     RegisterScenes(SceneSettings{.soundsFolder = "assets/sounds"});
//     LoadScene(SceneId::Menu);
//
// The scenes are SceneId::Menu and SceneId::Coloring (session/scene_id.h). The colouring scene opens the
// session's PictureRun::currentColoringItem.
#pragma once

#include <string>

#include "engine/scene.h"
#include "scenes/scene_settings.h"
#include "session/scene_id.h"

namespace hueleaf {

class JobSystem;

struct SceneSettings {
    std::string soundsFolder = "assets/sounds";  // where progress.wav, chime.wav and buzz.wav are
    std::string uiFolder = "assets/ui";          // our UI art (assets/ui); empty: plain shapes drawn by code
    int colorsToFill = 3;                        // parts one hint colours
    int colorsToFillFast = 10;                   // parts the slow debug hint colours
    float colorFillDelay = 0.4f;                 // hint step delay, seconds
    // The game settings' groups, handed over whole (GameSettings holds the same ones).
    AdsSettings ads;        // the ad controller's banner placement, the analytics logger's tracker key
    LinkSettings links;     // the links the menu's windows open and the share text carries
    TouchCodes touchCodes;  // the menu's hidden touch codes
    ScreenSettings screen;  // the safe area simulated in the editor
    // The cloud downloads' size caps (the speed floor is the app's, for the store it makes).
    DownloadSettings downloads;
    PictureBudgetSettings pictureBudget;  // how much a drawing may take to load
    // Where the colouring scene loads a drawing the tessellation cache does not hold: the app's
    // job system (not owned), or, when null, within the scene's start frame. With waitForJobs the
    // start frame waits for the job (fixed-step runs, which must repeat frame for frame).
    JobSystem* jobs = nullptr;
    bool waitForJobs = false;
    // The first menu scene of the run hands over to the colouring scene at once, so that a picture
    // opened from the command line (hueleaf --picture) runs with the services the menu starts
    // (catalog manager, ad controller, analytics logger, downloads), as one opened from the menu
    // does. That first menu builds the services alone; going back shows the whole menu.
    bool openColoringFirst = false;
};

// Registers the builders of the menu and the colouring scene with the SceneManager.
void RegisterScenes(const SceneSettings& settings = {});

// The builders themselves.
void BuildMenuScene(const SceneSettings& settings);
// The menu's services alone, in the order the game needs them: the catalog manager and the ad
// controller (both kept across loads), the analytics logger and the cloud downloads.
void BuildMenuServices(const SceneSettings& settings);
void BuildColoringScene(const SceneSettings& settings);

}  // namespace hueleaf
