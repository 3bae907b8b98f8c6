// WindowUnlockImage: opened when the player taps a locked premium picture. A rewarded video
// unlocks it; the menu's grid is then refreshed (the lock mark goes) and the player opens the
// picture with another tap.
//
// The watch button follows the rewarded video's availability from creation to destruction; the
// reward is heard only while the window is shown.
#pragma once

#include <memory>

#include "engine/handle.h"
#include "engine/ui.h"
#include "menu/reward_window.h"

namespace hueleaf {

class ColoringItem;

class WindowUnlockImage : public RewardWindow {
  public:
    // The rewarded video placement the watch button asks for.
    static constexpr const char* kRewardedPlacement = "PremiumColoring";

    // Set in the scene.
    Handle<Image> imageToOpen;      // the picture's white image
    Handle<Button> buttonWatchAds;  // watch and unlock: _UnlockButton_
    Handle<Text> buttonText;        // its label

    // The picture to unlock (set by Open).
    std::shared_ptr<ColoringItem> imageToUnlock;

    using Window::Open;
    // Opens the window (the base Open), then shows the item's white image and keeps the item.
    void Open(std::shared_ptr<ColoringItem> imageObject);
    // The watch button is interactable exactly when a video can be offered, with the matching label.
    void UpdateElements() override;
    // Asks for a rewarded video (in the editor: the reward at once).
    void _UnlockButton_();
    // Unlocks the picture, refreshes the menu's buttons and closes.
    void OnRecieveReward() override;

  protected:
    // The pop-in, the reward subscription and the refresh.
    void OnEnable() override;
};

}  // namespace hueleaf
