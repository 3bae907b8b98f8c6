// The colouring scene's calls into the services around it: the modal window flag, the advert
// controller, the analytics logger and the preference counters. One place, so the scene code
// reads as the game's rules and each service is reached the same way everywhere here.
#pragma once

#include <cstdint>
#include <string>

#include "platform/analytics.h"

namespace hueleaf {

class Component;

namespace scene_links {

// A modal window is open (taps and gestures wait).
bool IsWindowOpen();
// Opens a window component set in the scene; false when it is none or not a window.
bool OpenWindow(Component* window);

// The ad controller's banner, and its interstitial moments.
bool BannerLoaded();
float BannerSizeY();
void ShowStartAds();
void ShowEndAds();
// Whether an interstitial covers the game now (false without a controller).
bool InterstitialShowing();
void ShowMenuAds();
// The ad controller's rewarded video: whether one can be shown (false without a controller), and
// showing one; false when there is no controller to ask (the reward comes as the session's
// OnRewardEarned).
bool RewardedVideoAvailable();
bool ShowRewardedVideo(const std::string& placement);

// Level events of the analytics logger.
void LogLevelStart(const std::string& number, const std::string& category, const std::string& state,
                   int32_t hintBalance);
void LogLevelEnd(const std::string& number, const std::string& category, const std::string& state);
// Any other event of the analytics logger.
void LogEvent(const std::string& eventName, const AnalyticsParameters& parameters);

}  // namespace scene_links
}  // namespace hueleaf
