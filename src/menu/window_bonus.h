// WindowBonus: offers a random bonus picture that is still locked, in exchange for a rewarded
// video. The menu opens it after every few finished pictures; once the reward arrives the picture
// is unlocked and opened at once in the colouring scene.
//
// Each enabling draws a new picture and sends one "Bonus_Level_Offer" "Shown" event; accepting
// sends "Accepted", dismissing "Declined". The watch button follows the rewarded video's
// availability from creation to destruction; the reward is heard only while the window is shown,
// so a reward earned elsewhere never unlocks a picture here.
#pragma once

#include <memory>

#include "engine/handle.h"
#include "engine/ui.h"
#include "menu/reward_window.h"

namespace hueleaf {

class ColoringItem;

class WindowBonus : public RewardWindow {
  public:
    // The rewarded video placement the accept button asks for.
    static constexpr const char* kRewardedPlacement = "BonusLevelRV";

    // The picture offered; picked anew each time the window is enabled (null: none left to offer).
    std::shared_ptr<ColoringItem> randomBonusImage;

    // Set in the scene.
    Handle<Image> bonusColoringImage;  // the offered picture's white image
    Handle<Button> buttonAccept;       // watch and unlock: _ButtonUnlock_
    Handle<Text> acceptText;           // its label

    // The accept button is interactable exactly when a video can be offered, with the matching label.
    void UpdateElements() override;
    // Sends "Accepted" and asks for a rewarded video (in the editor: the reward at once).
    void _ButtonUnlock_();
    // Sends "Declined" and closes.
    void _ButtonDismiss_();
    // Unlocks the picture, closes and opens it in the colouring scene.
    void OnRecieveReward() override;

  protected:
    // The pop-in, the "Shown" event, a new picture, the refresh and the reward subscription.
    void OnEnable() override;
};

}  // namespace hueleaf
