/*
 * Connects the colouring scene's buttons, keys and labels to the session, the save data and the
 * scene links. Sharing spans several steps: _SharePicture_ builds the request, its result comes
 * back through OnShareResult, and ShareCallback grants the hint at most once per picture id. Both
 * ways out, BackToMenu and _ColorAgain, raise the loading overlay before anything else, and Back
 * checks that overlay so that one exit cannot start another.
 */
#include "coloring/main_controller.h"

#include "catalog/catalog_storage.h"
#include "catalog/coloring_item.h"
#include "catalog/file_manager.h"
#include "catalog/save_manager.h"
#include "coloring/scene_links.h"
#include "coloring/svg_controller.h"
#include "engine/input.h"
#include "engine/scene.h"
#include "menu/window.h"
#include "platform/application.h"
#include "platform/log.h"
#include "session/game_session.h"
#include "session/scene_id.h"
#include "vector/png.h"

namespace hueleaf {

namespace {

// Empty when no picture is current; ShareCallback relies on that to grant nothing.
std::string CurrentId() {
    ColoringItem* item = Session().picture.currentColoringItem.get();
    return item ? item->data.id : std::string();
}

std::string CurrentCategory() {
    ColoringItem* item = Session().picture.currentColoringItem.get();
    return item ? item->MainCategory() : std::string();
}

}  // namespace

void MainController::Awake() {
    // The balance passed by the signal is ignored: UpdateHintsCount reads the stored count, so the
    // label has a single source.
    hintBalance_ = Session().hints.BalanceChanged.Connect([this](int32_t) { UpdateHintsCount(); });
}

void MainController::Start() {
    // An icon number outside the variants placed in the scene keeps the icons the scene set.
    const int32_t iconNum = Session().tuning.iconNum;
    // With three sprites, 0 to 2 pick one, while -1 and 3 reach the warning. An empty list keeps
    // the scene's icons without a warning.
    if (iconNum >= 0 && static_cast<size_t>(iconNum) < bulbSprites.size()) {
        if (Image* bulb = bulbImage.get()) bulb->sprite = bulbSprites[static_cast<size_t>(iconNum)];
        if (Image* bulb = bulbImage2.get()) bulb->sprite = bulbSprites[static_cast<size_t>(iconNum)];
    } else if (!bulbSprites.empty()) {
        Log::Warning("Hint icon " + std::to_string(iconNum) + " does not exist; keeping the scene's icon");
    }
    // The signal reports changes only, so the label needs its first value here.
    UpdateHintsCount();
    if (GameObject* cheat = fillObjectButtonsCheat.get())
        cheat->SetActive(SaveManager::GetIsDebug(Storage()));
    if (!Application::IsEditor()) scene_links::ShowStartAds();
}

void MainController::Update() {
    if (Input::GetKeyDown(Key::Escape) || Input::GetKeyDown(Key::Back)) Back();
    // H goes through the button's own Press, and only while the button is active in the hierarchy,
    // so the key cannot do what a hidden button would not.
    if (Input::GetKeyDown(Key::H) && !Window::IsWindowOpen() && !Session().picture.isDone)
        if (Button* button = hintButton.get(); button && button->gameObject().activeInHierarchy())
            button->Press();
}

void MainController::Back() {
    // Without this, a second back press during loading would log the level end, save and request
    // the menu again.
    if (GameObject* loading = loadingObject.get(); loading && loading->activeSelf()) return;
    if (Window::IsWindowOpen()) {
        // The window made last of those on screen is the one on top.
        const std::vector<Window*> windows = FindObjectsOfType<Window>();
        // Walking backwards relies on the list being in creation order. Inactive windows are
        // passed over; if none is active, control falls through to the menu.
        for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
            if ((*it)->gameObject().activeInHierarchy()) {
                (*it)->Close();
                return;
            }
        }
    }
    BackToMenu(Session().picture.isDone);
}

void MainController::UpdateHintsCount() {
    if (Text* text = hintCountText.get()) text->text = std::to_string(SaveManager::GetHintCount(Storage()));
}

void MainController::_SharePicture_() {
    scene_links::LogEvent("Share_Picture", {{"Status", "Clicked"}});
    IShareSheet& sheet = ShareService::Get();
    ShareRequest request;
    // Targets keep the list's order; with none of the apps installed the list of targets stays
    // empty.
    for (const std::string& packageId : socialNetworksListAndroid)
        if (sheet.IsAppInstalled(packageId)) request.targets.push_back(packageId);
    ColoringItem* item = Session().picture.currentColoringItem.get();
    // Without a current item the picture is null, imagePng stays empty and the share still goes
    // ahead with the text.
    const std::shared_ptr<Sprite> picture = item ? item->coloredSprite(Storage()) : nullptr;
    if (picture && picture->texture) request.imagePng = EncodePng(*picture->texture);
    if (request.imagePng.empty())
        Log::Warning("Share: the picture could not be rendered; only the text is shared");
    request.imageName = "Image.png";
    request.text = storePageLink + "\n" + "Играю в Hueleaf. Вот что у меня получилось!";
    // The result may come after the scene is gone (the player left it meanwhile): it then only
    // reaches the log.
    Handle<MainController> self = this;
    sheet.Share(request, [self](ShareResult result, const std::string&) {
        if (MainController* controller = self.get()) {
            controller->OnShareResult(result);
        } else {
            Log::Warning(std::string("SHARE RESULT : ") + ShareResultName(result) +
                         " (the colouring scene is gone; no hint)");
        }
    });
}

void MainController::OnShareResult(ShareResult result) {
    Log::Warning(std::string("SHARE RESULT : ") + ShareResultName(result));
    // The tuning switch is read when the result arrives; a result other than Shared is only
    // logged.
    if (Session().tuning.sharingHint && result == ShareResult::Shared) ShareCallback();
}

void MainController::ShareCallback() {
    const std::string id = CurrentId();
    if (id.empty()) {
        Log::Warning("Share: no current picture; no hint");
        return;
    }
    // The mark stored below makes a second share of the same picture stop here.
    if (SaveManager::IsHintReceivedFromImage(Storage(), id)) return;
    Log::Info("Share: picture " + id + " earned its sharing hint");
    // The window is optional: with windowInfo empty the hint is still granted.
    if (windowInfo) OpenHintReceivedWindow();
    SaveManager::AddHintCount(Storage(), 1);
    SaveManager::SetHintReceivedFromImage(Storage(), id);
    if (SVGController* controller = FindObjectOfType<SVGController>()) controller->UpdateShareButton();
}

void MainController::OpenHintReceivedWindow() {
    scene_links::OpenWindow(windowInfo.get());
}

void MainController::BackToMenu(bool win) {
    if (GameObject* loading = loadingObject.get()) loading->SetActive(true);
    if (!win) scene_links::LogLevelEnd(CurrentId(), CurrentCategory(), "Exit");
    // Progress is stored before the menu is requested, while the picture controller can still be
    // found in this scene.
    if (SVGController* controller = FindObjectOfType<SVGController>()) controller->SaveColors();
    scene_links::ShowMenuAds();
    LoadScene(SceneId::Menu);
}

void MainController::_ColorAgain() {
    if (GameObject* loading = loadingObject.get()) loading->SetActive(true);
    // Kept in the session because this controller goes away with the scene.
    Session().picture.isRestart = true;
    scene_links::LogLevelStart(CurrentId(), CurrentCategory(), "Restart",
                               SaveManager::GetHintCount(Storage()));
    // There is no SaveColors call on this path, unlike BackToMenu: saving after the deletion would
    // write the old progress back.
    FileManager::DeleteStateData(Storage(), CurrentId());
    LoadScene(SceneId::Coloring);
}

}  // namespace hueleaf
