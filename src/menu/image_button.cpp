/*
 * Keeps a picture's menu button in step with its catalog item, which is looked up by id at each
 * use rather than held. The button is either filled from the item or shown as a loading
 * placeholder, and two flags record which. A press that lasted long enough is reported by id and
 * does not open the picture.
 */
#include "menu/image_button.h"

#include "catalog/catalog_storage.h"
#include "catalog/coloring_item.h"
#include "catalog/colorings_manager.h"
#include "catalog/file_manager.h"
#include "engine/time.h"
#include "menu/menu_controller.h"

namespace hueleaf {

namespace {

void Show(const Handle<GameObject>& mark, bool shown) {
    if (GameObject* o = mark.get()) o->SetActive(shown);
}

}  // namespace

std::shared_ptr<ColoringItem> ImageButton::myItem() const {
    ColoringsManager* manager = ColoringsManager::Instance();
    return manager ? manager->ItemById(itemId) : nullptr;
}

void ImageButton::InitButton(const ColoringItem& item) {
    itemId = item.data.id;
}

void ImageButton::Start() {
    // A button already filled or turned into a placeholder before its first frame keeps that
    // state.
    if (!filled_ && !unfilled_) UpdateButton();
}

void ImageButton::Update() {
    if (!button_) button_ = GetComponent<Button>();
    // The release of a long press comes before this frame's update: _ButtonAction_ has seen it.
    if (longPress_.Step(button_.get(), Time::deltaTime) && !itemId.empty()) LongPressed.Emit(itemId);
}

void ImageButton::UpdateButton() {
    filled_ = true;
    unfilled_ = false;
    const std::shared_ptr<ColoringItem> item = myItem();
    if (!item) return;  // the catalog no longer lists it: the button stays as it was
    Image* thumbnail = image.get();
    if (item->updateTrigger) {
        // The trigger belongs to the item, so the refresh runs once per request, not at every
        // update.
        item->updateTrigger = false;
        item->UpdateCurrentSprite(Storage());
        if (thumbnail) thumbnail->sprite = item->CurrentSprite(Storage());
    }
    gameObject().SetActive(true);
    // Premium is tested before bonus: a locked premium picture stays visible with its mark, while
    // a locked bonus picture that isn't premium is hidden.
    if (item->data.isPremium) {
        Show(premiumImage, !item->IsUnlocked(Storage()));
    } else if (item->data.isBonus) {
        gameObject().SetActive(item->IsUnlocked(Storage()));
    }
    std::shared_ptr<Sprite> sprite = item->CurrentSprite(Storage());
    if (!sprite) sprite = item->WhiteSprite(Storage());
    // Must be read before the move below, which leaves the pointer null.
    const bool hasSprite = sprite != nullptr;
    if (thumbnail) thumbnail->sprite = std::move(sprite);
    Show(errorLoadingImage, item->loadError && !hasSprite);
    // With no sprite, a load error shows the error mark and its absence the loading mark; opening
    // shows the loading mark even over a finished thumbnail.
    Show(loadingImage, (!hasSprite && !item->loadError) || opening);
    Show(loadingSVGImage, !FileManager::IsSvgAvailable(Storage(), item->data.id) && !item->loadError);
    // The progress record is a few bytes; a picture with no record has no file to read.
    const ColoringsManager::Progress progress = ColoringsManager::ProgressOf(item->data.id);
    Show(doneImage, progress == ColoringsManager::Progress::Finished);
    Show(progressImage, progress == ColoringsManager::Progress::Begun);
}

void ImageButton::ShowUnfilled() {
    filled_ = false;
    unfilled_ = true;
    gameObject().SetActive(true);
    if (Image* thumbnail = image.get()) thumbnail->sprite = nullptr;
    Show(premiumImage, false);
    Show(errorLoadingImage, false);
    Show(loadingSVGImage, false);
    Show(doneImage, false);
    Show(progressImage, false);
    Show(loadingImage, true);
}

void ImageButton::_ButtonAction_() {
    // The release that ends a long press also arrives here; it is swallowed, and the reset lets
    // the next tap open the picture.
    if (longPress_.Reached()) {
        longPress_.Reset();
        return;
    }
    const std::shared_ptr<ColoringItem> item = myItem();
    MenuController* menu = MenuController::Instance();
    if (item && menu) menu->OpenPicture(item);
}

}  // namespace hueleaf
