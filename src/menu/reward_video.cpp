/*
 * Passes rewarded video requests to the ad controller, looked up anew on each call. A true result
 * from Show() means only that the controller was asked, not that a video played or a reward was
 * earned.
 */
#include "menu/reward_video.h"

#include "ads/ads_controller.h"
#include "platform/application.h"
#include "platform/log.h"

namespace hueleaf::reward_video {

bool CanBeOffered() {
    if (Application::IsEditor()) return true;
    const AdsController* ads = AdsController::Instance();
    return ads && ads->RewardedVideoAvailability();
}

bool Show(const std::string& placement) {
    AdsController* ads = AdsController::Instance();
    if (!ads) {
        Log::Info("No ad controller, so no rewarded video for " + placement);
        return false;
    }
    ads->ShowRewardedVideo(placement);
    return true;
}

}  // namespace hueleaf::reward_video
