/*
 * Ties a reward window to two session signals with different lifetimes: video loading is heard
 * from Awake() to OnDestroy(), the reward from ListenForReward() to OnDisable(). WatchVideo() only
 * starts the request; the outcome reaches the subclass through OnRecieveReward().
 */
#include "menu/reward_window.h"

#include "ads/ads_controller.h"
#include "platform/application.h"
#include "platform/log.h"
#include "session/game_session.h"

namespace hueleaf {

bool RewardWindow::VideoCanBeOffered() {
    if (Application::IsEditor()) return true;
    const AdsController* ads = AdsController::Instance();
    return ads && ads->RewardedVideoAvailability();
}

void RewardWindow::Awake() {
    videoLoaded_ = Session().ads.OnVideoLoaded.Connect([this] { UpdateElements(); });
}

void RewardWindow::OnDestroy() {
    // The callback holds a raw pointer to this window, so it must not outlive it.
    videoLoaded_.Disconnect();
}

void RewardWindow::ListenForReward() {
    rewardEarned_ = Session().ads.OnRewardEarned.Connect([this] { OnRecieveReward(); });
}

void RewardWindow::OnDisable() {
    rewardEarned_.Disconnect();
}

void RewardWindow::WatchVideo(const std::string& placement) {
    if (Application::IsEditor()) {
        // The editor path calls the handler directly, without the reward subscription.
        OnRecieveReward();
        return;
    }
    AdsController* ads = AdsController::Instance();
    if (!ads) {
        Log::Info("No ad controller, so no rewarded video for " + placement);
        return;
    }
    ads->ShowRewardedVideo(placement);
}

}  // namespace hueleaf
