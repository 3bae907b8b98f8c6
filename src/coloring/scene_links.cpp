/*
 * Forwards the colouring scene's requests to the window, advert and analytics classes, keeping no
 * state of its own. The advert controller is looked up afresh on each call, and without one the
 * queries answer false or zero and the show calls do nothing.
 */
#include "coloring/scene_links.h"

#include "ads/ads_controller.h"
#include "ads/anal_manager.h"
#include "engine/object.h"
#include "menu/window.h"
#include "platform/log.h"

namespace hueleaf::scene_links {

bool IsWindowOpen() {
    return Window::IsWindowOpen();
}

bool OpenWindow(Component* window) {
    // The cast yields null both for a null pointer and for a component of another type, so both
    // end in the warning and false.
    if (auto* w = dynamic_cast<Window*>(window)) {
        w->Open();
        return true;
    }
    Log::Warning("Colouring scene: no window to open");
    return false;
}

bool BannerLoaded() {
    AdsController* ads = AdsController::Instance();
    return ads && ads->BannerLoaded();
}

float BannerSizeY() {
    AdsController* ads = AdsController::Instance();
    // Zero means no height to make room for, so callers need no separate test for a missing
    // controller.
    return ads ? ads->BannerSizeY() : 0.0f;
}

void ShowStartAds() {
    if (AdsController* ads = AdsController::Instance()) ads->ShowStartAds();
}

void ShowEndAds() {
    if (AdsController* ads = AdsController::Instance()) ads->ShowEndAds();
}

bool InterstitialShowing() {
    const AdsController* ads = AdsController::Instance();
    return ads && ads->InterstitialShowing();
}

void ShowMenuAds() {
    if (AdsController* ads = AdsController::Instance()) ads->ShowMenuAds();
}

bool RewardedVideoAvailable() {
    AdsController* ads = AdsController::Instance();
    return ads && ads->RewardedVideoAvailability();
}

bool ShowRewardedVideo(const std::string& placement) {
    AdsController* ads = AdsController::Instance();
    if (!ads) return false;
    // True says only that the request was handed on: availability is not checked here, and neither
    // the video's start nor a reward is implied.
    ads->ShowRewardedVideo(placement);
    return true;
}

void LogLevelStart(const std::string& number, const std::string& category, const std::string& state,
                   int32_t hintBalance) {
    AnalManager::Instance()->LogLevelStart(number, category, state, hintBalance);
}

void LogLevelEnd(const std::string& number, const std::string& category, const std::string& state) {
    AnalManager::Instance()->LogLevelEnd(number, category, state);
}

void LogEvent(const std::string& eventName, const AnalyticsParameters& parameters) {
    AnalManager::Instance()->LogEvent(eventName, parameters);
}

}  // namespace hueleaf::scene_links
