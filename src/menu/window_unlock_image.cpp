/*
 * Ties one locked picture to the rewarded video that unlocks it. Open shows and keeps the item,
 * the button asks for the video, and the reward handler unlocks the kept item, refreshes the menu
 * and closes.
 */
#include "menu/window_unlock_image.h"

#include <utility>

#include "catalog/catalog_menu.h"
#include "catalog/catalog_storage.h"
#include "catalog/coloring_item.h"
#include "platform/log.h"
#include "session/game_session.h"

namespace hueleaf {

void WindowUnlockImage::OnEnable() {
    Window::OnEnable();
    ListenForReward();
    UpdateElements();
}

void WindowUnlockImage::Open(std::shared_ptr<ColoringItem> imageObject) {
    Window::Open();
    if (Image* image = imageToOpen.get()) {
        image->sprite = imageObject ? imageObject->WhiteSprite(Storage()) : nullptr;
        image->SetEnabled(image->sprite != nullptr);  // no white image yet: the frame stays empty
    }
    // Moved last because the sprite lookup above still reads imageObject. A null item also
    // replaces the previous one, so a later reward cannot unlock an earlier picture.
    imageToUnlock = std::move(imageObject);
}

void WindowUnlockImage::UpdateElements() {
    const bool available = VideoCanBeOffered();
    if (Button* button = buttonWatchAds.get()) button->interactable = available;
    if (Text* text = buttonText.get()) text->text = available ? "Открыть!" : "Видео недоступно";
}

void WindowUnlockImage::_UnlockButton_() {
    WatchVideo(kRewardedPlacement);
}

void WindowUnlockImage::OnRecieveReward() {
    Log::Warning("Unlocked!");
    UpdateElements();
    if (imageToUnlock) {
        imageToUnlock->Unlock(Storage());
    } else {
        Log::Warning("Unlock window: a reward arrived with no picture to unlock");
    }
    // Follows Unlock so that the refreshed buttons can show the new state.
    if (CatalogMenu* menu = Session().singletons.Menu()) menu->UpdateButtons();
    Close();
}

}  // namespace hueleaf
