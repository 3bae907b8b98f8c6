/*
 * Runs the bonus offer from drawing a picture to opening it for colouring. Enabling the window
 * picks the picture and subscribes to the reward; the accept button requests the video, and
 * OnRecieveReward() then unlocks the picture that was drawn. The picture travels to the next scene
 * through the session.
 */
#include "menu/window_bonus.h"

#include <memory>
#include <utility>

#include "ads/anal_manager.h"
#include "catalog/catalog_storage.h"
#include "catalog/coloring_item.h"
#include "catalog/colorings_manager.h"
#include "catalog/save_manager.h"
#include "engine/scene.h"
#include "platform/log.h"
#include "session/game_session.h"
#include "session/scene_id.h"

namespace hueleaf {

namespace {

void LogOffer(const char* state) {
    AnalManager::Instance()->LogEvent("Bonus_Level_Offer", {{"State", state}});
}

}  // namespace

void WindowBonus::OnEnable() {
    Window::OnEnable();
    // Sent before the draw, so it is counted even when no picture is found.
    LogOffer("Shown");
    const ColoringsManager* catalog = ColoringsManager::Instance();
    randomBonusImage = catalog ? catalog->RandomBonusColoringItem() : nullptr;
    if (!randomBonusImage) Log::Warning("Bonus window: no locked bonus picture to offer");
    // Sets the button at once instead of waiting for the next OnVideoLoaded.
    UpdateElements();
    if (randomBonusImage) {
        // Without a white sprite the image control is left untouched.
        if (std::shared_ptr<Sprite> white = randomBonusImage->WhiteSprite(Storage())) {
            if (Image* image = bonusColoringImage.get()) {
                image->sprite = std::move(white);
                image->SetEnabled(true);
            }
        }
    }
    // The base class's OnDisable() ends this subscription, so every enabling has to renew it.
    ListenForReward();
}

void WindowBonus::UpdateElements() {
    const bool available = VideoCanBeOffered();
    if (Button* button = buttonAccept.get()) button->interactable = available;
    if (Text* text = acceptText.get()) text->text = available ? "Открыть" : "Видео недоступно";
}

void WindowBonus::_ButtonUnlock_() {
    LogOffer("Accepted");
    WatchVideo(kRewardedPlacement);
}

void WindowBonus::_ButtonDismiss_() {
    LogOffer("Declined");
    Close();
}

void WindowBonus::OnRecieveReward() {
    // Keeps the picture: Close() ends the reward subscription this call came through.
    const std::shared_ptr<ColoringItem> item = randomBonusImage;
    if (!item) {
        Log::Warning("Bonus window: a reward arrived with no picture offered; nothing unlocked");
        Close();
        return;
    }
    // The unlock is stored before the scene changes.
    SaveManager::UnlockImage(Storage(), item->data.id);
    Close();
    // Must be set before LoadScene(), so the choice is in the session when the colouring scene
    // starts.
    Session().picture.currentColoringItem = item;
    LoadScene(SceneId::Coloring);
}

}  // namespace hueleaf
