#include "coloring/window_fill_color.h"

#include <string>

#include "catalog/catalog_storage.h"
#include "catalog/save_manager.h"
#include "coloring/scene_links.h"
#include "coloring/svg_controller.h"
#include "platform/application.h"
#include "platform/log.h"
#include "session/game_session.h"

namespace hueleaf {

namespace {

// In the editor this is true without asking for a video, because _WatchAds_ grants the reward
// there without showing one.
bool VideoAvailable() {
    return Application::IsEditor() || scene_links::RewardedVideoAvailable();
}

// The balance the player can spend: the stored one less the hints used but not charged yet.
int32_t Balance() {
    return SaveManager::SaturatedAdd(SaveManager::GetHintCount(Storage()), -Session().hints.unchargedSpends);
}

// Charges a used hint once the progress with its parts is on disk (on the main thread); a save
// that failed charges nothing, since a kill would then lose what was paid for.
void ChargeHint(bool saved) {
    GameSession* session = FindSession();
    if (session && session->hints.unchargedSpends > 0) --session->hints.unchargedSpends;
    CatalogStorage* storage = FindStorage();
    if (!storage) {
        Log::Warning("Hint window: the game stopped before the hint's parts were saved; it is not charged");
        return;
    }
    if (saved) {
        SaveManager::AddHintCount(*storage, -1);
        return;
    }
    Log::Warning("Hint window: the hint's parts could not be saved; the hint is not charged");
    if (session) session->hints.BalanceChanged.Emit(SaveManager::GetHintCount(*storage));
}

// A hint run can start: no set-up or run going on and the picture not finished.
bool RunCanStart() {
    const PictureRun& run = Session().picture;
    return !run.inProgress && !run.isDone;
}

}  // namespace

void WindowFillColor::Awake() {
    if (Text* text = countText.get()) text->text = std::to_string(Balance());
    GameSession& session = Session();
    videoLoaded_ = session.ads.OnVideoLoaded.Connect([this] { UpdateElements(); });
    runChanged_ = session.picture.InProgressChanged.Connect([this] { UpdateElements(); });
    balanceChanged_ = session.hints.BalanceChanged.Connect([this](int32_t) { UpdateElements(); });
}

void WindowFillColor::OnEnable() {
    Window::OnEnable();
    UpdateElements();
    rewardEarned_ = Session().ads.OnRewardEarned.Connect([this] { OnRecieveReward(); });
}

void WindowFillColor::OnDisable() {
    rewardEarned_.Disconnect();
}

void WindowFillColor::OnDestroy() {
    // The connected lambdas capture a raw this, so they must not run once the window is gone.
    videoLoaded_.Disconnect();
    runChanged_.Disconnect();
    balanceChanged_.Disconnect();
}

void WindowFillColor::UpdateElements() {
    const int32_t balance = Balance();
    const bool available = VideoAvailable();
    if (Text* text = useText.get()) text->text = balance > 0 ? "Использовать" : "Нету подсказок";
    if (Text* text = videoText.get()) text->text = available ? "Получить бесплатно" : "Видео недоступно";
    if (Button* button = buttonUse.get()) button->interactable = balance > 0 && RunCanStart();
    if (Button* button = buttonWatchAds.get()) button->interactable = available;
    if (Text* text = countText.get()) text->text = std::to_string(balance);
}

void WindowFillColor::_UseHint_() {
    const int32_t balance = Balance();
    if (balance <= 0) {
        Log::Warning("Hint window: no hint left to use");
        UpdateElements();
        return;
    }
    SVGController* controller = svgController.get();
    if (!controller) {
        Log::Warning("Hint window: no picture controller to run the hint; no hint spent");
        return;
    }
    if (!controller->_FillNext_()) {
        Log::Info("Hint window: the picture is busy or finished; no hint spent");
        UpdateElements();
        return;
    }
    scene_links::LogEvent("Hint_Use", {{"HintBalance", int64_t{balance}}});
    Log::Info("Hint window: a hint is used (balance " + std::to_string(balance) +
              "); it is charged once its parts are saved");
    // The balance (preference store) and the progress (progress file) are two stores: the run's
    // parts are saved first, marked coloured, and the hint charged only once they are on disk,
    // so no kill can keep the cost and lose the parts. The scene's counter hears of the charge
    // through the session.
    ++Session().hints.unchargedSpends;
    controller->SaveColors(ChargeHint);
    Close();
}

void WindowFillColor::_WatchAds_() {
    if (Application::IsEditor()) {
        OnRecieveReward();
        return;
    }
    // A successful request adds nothing here; the hint comes through OnRewardEarned, which
    // OnEnable connects to OnRecieveReward.
    if (!scene_links::ShowRewardedVideo(kRewardedPlacement))
        Log::Info("Hint window: no ad controller, so no video to show");
}

void WindowFillColor::OnRecieveReward() {
    SaveManager::AddHintCount(Storage(), 1);
    UpdateElements();
}

void WindowFillColor::HintClicked() {
    scene_links::LogEvent("Button_Click", {{"Name", "HintButton"}});
}

}  // namespace hueleaf
