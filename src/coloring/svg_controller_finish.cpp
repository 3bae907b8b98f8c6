// The picture controller's finish: the finishing sequence, and a finished picture reopened.
#include "catalog/catalog_storage.h"
#include "coloring/svg_controller.h"

#include "catalog/coloring_item.h"
#include "catalog/file_manager.h"
#include "catalog/save_manager.h"
#include "catalog/timelapse.h"
#include "coloring/coloring_layout.h"
#include "coloring/scene_links.h"
#include "coloring/window_timelapse.h"
#include "engine/tween.h"
#include "menu/window.h"
#include "platform/application.h"
#include "platform/log.h"
#include "session/game_session.h"

namespace hueleaf {

Coroutine SVGController::Result() {
    Run().isDone = true;
    CancelInvoke("SaveSoon");
    SaveColors();
    ColoringItem* item = Item();
    const std::string category = item ? item->MainCategory() : std::string();
    scene_links::LogLevelEnd(PictureId(), category, "Win");
    co_await Wait(0.3f);

    if (Camera* camera = cam.get()) {
        Tween::Move(camera->transform(), ColoringLayout::kOverviewPosition, ColoringLayout::kCameraReturn);
        Tween::OrthoSize(*camera, ColoringLayout::kOverviewSize, ColoringLayout::kCameraReturn);
    }
    if (RectTransform* palette = paletteTransform.get())
        Tween::AnchorPosY(*palette, palette->anchoredPosition.y - ColoringLayout::kPaletteRise - BannerRise(),
                          ColoringLayout::kPaletteSlide);
    if (RectTransform* bar = buttonsTop.get())
        Tween::AnchorPosY(*bar, bar->anchoredPosition.y + ColoringLayout::kPaletteRise,
                          ColoringLayout::kPaletteSlide);
    co_await Wait(1.0f);

    if (Transform* container = cont.get()) Tween::MoveY(*container, ColoringLayout::kFinishedRise, 0.5f);
    co_await Wait(0.5f);

    if (GameObject* page = pageFinished.get()) page->SetActive(true);
    UpdateShareButton();
    ShowCongratulation();
    // Counted at once: a player who leaves the page early has finished the picture all the same.
    SaveManager::AddColoredCounter(Storage(), 1);
    // Widened: the count may stand at INT32_MAX.
    const int64_t finished = SaveManager::AddColoredCount(Storage(), 1);
    const bool rateDue = (finished + 1) % 5 == 0 && !SaveManager::GetRated(Storage());
    co_await Wait(kFinishedPageHold);

    // An advert never opens over a window the player opened meanwhile.
    if (!Window::IsWindowOpen()) scene_links::ShowEndAds();
    if (rateDue) OpenRateWhenClear();
}

void SVGController::OpenRateWhenClear() {
    if (!scene_links::InterstitialShowing()) {
        scene_links::OpenWindow(windowRate.get());
        return;
    }
    Handle<SVGController> self = this;
    rateAfterAdvert_ = Session().ads.InterstitialClosed.Connect([self] {
        if (SVGController* controller = self.get()) {
            controller->rateAfterAdvert_.Disconnect();
            scene_links::OpenWindow(controller->windowRate.get());
        }
    });
}

void SVGController::InitColoredPicture() {
    Run().isDone = true;
    Log::Info("Colouring scene: picture " + PictureId() + " is finished; its finished page shows");
    if (SpriteRenderer* image = coloredImage.get()) {
        image->gameObject().SetActive(true);
        ColoringItem* item = Item();
        image->sprite = item ? item->coloredSprite(Storage()) : nullptr;
        // The raster sprite's pivot is its bottom-left corner: centre it on its object's parent.
        if (image->sprite) {
            const Rect b = image->sprite->bounds;
            image->transform().localPosition = {-b.width * 0.5f, -b.height * 0.5f, 0.0f};
        }
    }
    if (GameObject* page = pageColoring.get()) page->SetActive(false);
    if (GameObject* page = pageFinished.get()) page->SetActive(true);
    if (Camera* camera = cam.get()) camera->transform().SetPosition(ColoringLayout::kFinishedPosition);
    UpdateShareButton();
    // The page reads the same as at the finish, not blank where the congratulation stands.
    ShowCongratulation();
}

void SVGController::ShowCongratulation() {
    if (Text* text = allFilledText.get())
        text->text = filledTexts[static_cast<size_t>(Random::Range(0, static_cast<int>(filledTexts.size())))];
}

void SVGController::_ShowTimelapse_() {
    WindowTimelapse* window = windowTimelapse.get();
    ColoringItem* item = Item();
    if (!window || !item) return;
    // The open drawing's load, or the one the finished page's picture was rendered from (the
    // tessellation cache); without either the window says the video could not be made.
    std::shared_ptr<const PictureLoadResult> picture =
        loadedPicture_ ? loadedPicture_ : item->ReadyPicture(Storage());
    const std::string id = PictureId();
    std::vector<uint32_t> sequence;
    if (picture) sequence = TimelapseSequence(*picture, FileManager::LoadColorOrder(Storage(), id));
    scene_links::LogEvent("Timelapse", {{"Status", "Clicked"}});
    window->Play(std::move(picture), std::move(sequence), id);
}

void SVGController::UpdateShareButton() {
    const bool received = SaveManager::IsHintReceivedFromImage(Storage(), PictureId());
    if (GameObject* button = shareButtonHint.get()) button->SetActive(!received);
    if (GameObject* button = shareButton.get()) button->SetActive(received);
}

}  // namespace hueleaf
