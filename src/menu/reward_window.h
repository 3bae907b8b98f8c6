// RewardWindow: what the menu's two reward windows (bonus offer, premium unlock) share. Each keeps
// its watch button in step with the rewarded video's availability from its creation to its
// destruction, also while hidden, and hears the reward only while it is shown, so a reward earned
// elsewhere (the colouring scene's hint video) never unlocks a picture here.
//
// A video can be offered inside the engine's editor, or when the ad controller exists and has one.
// The player's rewarded switch plays no part in the offer: with it off, the ad controller grants
// the reward at once instead of showing the video.
#pragma once

#include <string>

#include "menu/window.h"
#include "platform/signal.h"

namespace hueleaf {

class RewardWindow : public Window {
  public:
    static bool VideoCanBeOffered();

    // The watch button and its label, from the video's availability.
    virtual void UpdateElements() = 0;
    // The reward arrived.
    virtual void OnRecieveReward() = 0;

    void Awake() override;
    void OnDestroy() override;

  protected:
    // Inside the editor: the reward at once. Otherwise asks the ad controller for the video at
    // `placement` (logged when there is none); the reward, if any, comes while the window is shown.
    void WatchVideo(const std::string& placement);
    // Starts hearing the reward (from OnEnable); OnDisable stops it.
    void ListenForReward();
    void OnDisable() override;

  private:
    Connection videoLoaded_;
    Connection rewardEarned_;
};

}  // namespace hueleaf
