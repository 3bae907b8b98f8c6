/*
 * Decides when ads may be shown and passes the ad network's events on to the rest of the game.
 * Requests go through checks on readiness, timing and the player's saved switches before they
 * reach the network's agent. The agent answers through events connected in OnEnable, whose
 * handlers update the state here, log the outcome and emit the session's own ad signals. One
 * controller per session does this work: Awake registers it, and a second one marks itself a
 * duplicate and stays idle. The placement of the latest ad is remembered so that later events can
 * be logged under it.
 */
#include "ads/ads_controller.h"

#include <charconv>

#include "ads/anal_manager.h"
#include "catalog/catalog_storage.h"
#include "catalog/save_manager.h"
#include "engine/time.h"
#include "platform/ads.h"
#include "platform/application.h"
#include "platform/float_text.h"
#include "platform/log.h"

namespace hueleaf {

namespace {

// The shortest text that reads back as the same float ("32.8125", "0").
std::string FloatText(float value) {
    return ShortestText(value);
}

void LogAdsShown(const std::string& type, const std::string& placement, const std::string& state) {
    AnalManager::Instance()->LogAdsShown(type, placement, state);
}

}  // namespace

// Returns null when there is no session or when no controller has registered with it, so callers
// must check.
AdsController* AdsController::Instance() {
    const GameSession* session = FindSession();
    return session ? session->singletons.ads.get() : nullptr;
}

void AdsController::Awake() {
    Handle<AdsController>& instance = Session().singletons.ads;
    if (instance && instance.get() != this) {
        // The flag makes Start, Update and OnEnable return early, so a duplicate neither loads ads
        // nor handles each event a second time.
        duplicate_ = true;
        Destroy(&gameObject());
        return;
    }
    instance = this;
    DontDestroyOnLoad(&gameObject());
}

void AdsController::Start() {
    if (duplicate_) return;
    // Starts the timer high so that the first interstitial need not wait, as long as the minimum
    // interval is below 999 seconds.
    interTimer = 999.0f;
    IAdNetwork& agent = AdService::Agent();
    agent.LoadBanner(BannerSize::Smart, BannerPosition::Bottom, bannerPlacement);
    agent.LoadInterstitial();
}

void AdsController::Update() {
    if (duplicate_) return;
    interTimer += Time::deltaTime;
    // The service's own clock (loading, countdowns) runs with the controller that uses it.
    AdService::Agent().Update(Time::deltaTime);
}

void AdsController::OnEnable() {
    if (duplicate_) return;
    IAdNetwork& agent = AdService::Agent();
    // Starts from an empty list, so that enabling again does not pile up old connections beside
    // the new ones.
    serviceEvents_.clear();
    serviceEvents_.push_back(
        agent.InterstitialShowSucceeded.Connect([this] { InterstitialAdShowSucceededEvent(); }));
    serviceEvents_.push_back(agent.InterstitialClosed.Connect([this] { InterstitialAdClosedEvent(); }));
    serviceEvents_.push_back(agent.RewardedVideoOpened.Connect([this] { RewardedVideoAdOpenedEvent(); }));
    serviceEvents_.push_back(agent.RewardedVideoClosed.Connect([this] { RewardedVideoAdClosedEvent(); }));
    serviceEvents_.push_back(agent.RewardedVideoAvailabilityChanged.Connect(
        [this](bool a) { RewardedVideoAvailabilityChangedEvent(a); }));
    serviceEvents_.push_back(agent.RewardedVideoEnded.Connect([this] { RewardedVideoAdEndedEvent(); }));
    serviceEvents_.push_back(agent.RewardedVideoRewarded.Connect(
        [this](const AdPlacementInfo&) { RewardedVideoAdRewardedEvent(); }));
    serviceEvents_.push_back(agent.BannerLoaded.Connect([this] { BannerAdLoadedEvent(); }));
    serviceEvents_.push_back(agent.BannerLoadFailed.Connect(
        [this](const AdError& error) { BannerAdLoadFailedEvent(error.code, error.description); }));
}

void AdsController::OnDisable() {
    // In subscription order.
    for (Connection& connection : serviceEvents_) connection.Disconnect();
    serviceEvents_.clear();
}

void AdsController::OnDestroy() {
    serviceEvents_.clear();
}

// ---------------------------------------------------------------------------------------------
// What the game asks for

void AdsController::ShowStartAds() {
    if (isInterstitialEnableLevelStart) ShowInterstitial("LevelStart");
}

void AdsController::ShowEndAds() {
    if (isInterstitialEnableLevelEnd) ShowInterstitial("LevelEnd");
}

void AdsController::ShowMenuAds() {
    if (isInterstitialEnableMainMenu) ShowInterstitial("MainMenuReturn");
}

// Shows an interstitial if one is loaded, enough time has passed and the player has not disabled
// them. A refused request changes nothing: the timer keeps running and the loaded ad stays
// available for the next call.
void AdsController::ShowInterstitial(const std::string& placement) {
    IAdNetwork& agent = AdService::Agent();
    if (!agent.IsInterstitialReady()) return;
    // The comparison is strict: with an interval of 30, a timer at exactly 30.0 is still refused.
    if (!(interTimer > static_cast<float>(interstitialMINInterval))) return;
    if (SaveManager::GetInterstitialsDisabled(Storage())) return;
    // The placement and the showing flag are set before the agent is called, so that they are
    // already correct if it raises an event during the call.
    last_placement = placement;
    interstitialShowing_ = true;
    agent.ShowInterstitial();
    LogAdsShown("Interstitial", placement, "Shown");
    Log::Info("Interstitial show");
    interTimer = 0.0f;
}

void AdsController::ShowRewardedVideo(const std::string& rewardedVideoPlacement) {
    // With rewarded videos disabled the player gets the reward at once, without a video and
    // without a log entry. Listeners of OnRewardEarned must therefore cope with it firing inside
    // this call.
    if (SaveManager::GetRewardedDisabled(Storage())) {
        Session().ads.OnRewardEarned.Emit();
        return;
    }
    IAdNetwork& agent = AdService::Agent();
    if (!agent.IsRewardedVideoAvailable()) return;
    agent.ShowRewardedVideo();
    last_placement = rewardedVideoPlacement;
    LogAdsShown("Rewarded", rewardedVideoPlacement, "Shown");
}

void AdsController::UpdateBannerVisibility() {
    // Until a banner has loaded there is nothing to show or hide; BannerAdLoadedEvent calls this
    // again once there is.
    if (!bannerLoaded) return;
    if (SaveManager::GetBannerDisabled(Storage())) {
        AdService::Agent().HideBanner();
    } else {
        AdService::Agent().DisplayBanner();
    }
}

// Estimates the banner's height from the screen's height and density. For 1920 pixels at 480 dpi,
// s is 3 and h is 640, which selects a banner of 50; 150 of 1920 pixels, times 600 and 0.7, gives
// 32.8125.
float AdsController::BannerSizeY() const {
    const float heightPixels = static_cast<float>(Screen::Height());
    float result = 0.0f;
    // A screen without a height has no banner either (and 100 / 0 would make the result infinite).
    if (heightPixels > 0.0f) {
        const float s = Screen::Dpi() / 160.0f;
        const float h = heightPixels / s;
        // Both limits are exclusive: an h of exactly 720 gives 50, and exactly 400 gives 32.
        const float banner = h > 720.0f ? 90.0f : (h > 400.0f ? 50.0f : 32.0f);
        result = s * banner * (100.0f / heightPixels) / 100.0f * 600.0f * 0.7f;
    }
    Log::Warning("banner size = " + FloatText(result));
    return result;
}

// ---------------------------------------------------------------------------------------------
// The service's events

void AdsController::InterstitialAdShowSucceededEvent() {}

// Requests the next interstitial as soon as this one closes, since ShowInterstitial refuses until
// one is ready. The game's signal goes last, so its listeners find the showing flag already
// cleared.
void AdsController::InterstitialAdClosedEvent() {
    interstitialShowing_ = false;
    LogAdsShown("Interstitial", last_placement, "Finished");
    AdService::Agent().LoadInterstitial();
    Session().ads.InterstitialClosed.Emit();
}

// Clears the result of the previous video. The ended or rewarded event sets it again, and a close
// that finds it still false is logged as skipped.
void AdsController::RewardedVideoAdOpenedEvent() {
    videoAdsWatchedFull = false;
}

void AdsController::RewardedVideoAdClosedEvent() {
    if (!videoAdsWatchedFull) LogAdsShown("Rewarded", last_placement, "Skipped");
}

void AdsController::RewardedVideoAvailabilityChangedEvent(bool available) {
    rewardedVideoAvailability = available;
    // Emitted when availability is lost as well as gained, so listeners need to check the current
    // state.
    Session().ads.OnVideoLoaded.Emit();
}

void AdsController::RewardedVideoAdEndedEvent() {
    videoAdsWatchedFull = true;
}

void AdsController::RewardedVideoAdRewardedEvent() {
    // Set here as well as in the ended event, so a rewarded video is not logged as skipped on
    // closing even if no ended event came first.
    videoAdsWatchedFull = true;
    LogAdsShown("Rewarded", last_placement, "Finished");
    Session().ads.OnRewardEarned.Emit();
}

void AdsController::BannerAdLoadedEvent() {
    Log::Warning("BANNER LOADED");
    // Must be set before UpdateBannerVisibility, which does nothing while it is false.
    bannerLoaded = true;
    // The network shows a banner as soon as it loads; a player who switched it off must not see it
    // again at every start until they touch the settings toggle.
    UpdateBannerVisibility();
    Session().ads.BannerLoaded.Emit();
}

void AdsController::BannerAdLoadFailedEvent(int code, const std::string& description) {
    const std::string codeText = std::to_string(code);
    Log::Warning("BANNER LOAD FAILED. " + codeText + " : " + codeText + " : " + description);
}

}  // namespace hueleaf
