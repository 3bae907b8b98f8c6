// The ad controller: paces interstitials at three moments of play, shows rewarded videos for the
// reward windows, loads the bottom banner and tells the layouts its height. It turns the ad
// service's events into the session's advert events (AdsEvents: the rewarded video's
// availability, its reward, the banner's loading) and reports every advert shown to analytics.
//
// One controller lives for the whole run: the first keeps its object across scene loads and a
// copy brought by a later load removes itself. Main thread only.
//
// Reward windows hold their subscriptions as Connections, so a destroyed window never leaves a
// handler behind:
//     videoLoaded_ = Session().ads.OnVideoLoaded.Connect([this] { UpdateElements(); });
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/handle.h"
#include "engine/object.h"
#include "platform/signal.h"
#include "session/game_session.h"

namespace hueleaf {

class AdsController : public Component {
  public:
    using VideoLoadedAction = std::function<void()>;
    using RewardEarnedAction = std::function<void()>;

    // The live controller (kept in the session); null before one is created or once it is gone.
    static AdsController* Instance();

    // Settings (set in the scene; the four interstitial values are then overwritten by the
    // remote configuration).
    bool isInterstitialEnableLevelEnd = false;    // interstitial on finishing a picture
    bool isInterstitialEnableLevelStart = false;  // interstitial on entering a picture
    bool isInterstitialEnableMainMenu = false;    // interstitial on returning to the menu
    int32_t interstitialMINInterval = 20;     // seconds that must pass (strictly) between two interstitials
    std::string bannerPlacement = "2600001";  // the banner's placement name at the ad service, 7 digits

    // State.
    float interTimer = 0.0f;           // seconds since the last interstitial; 999 before the first frame
    std::string last_placement;        // placement of the last interstitial or rewarded video shown
    bool videoAdsWatchedFull = false;  // the rewarded video now playing has ended or rewarded

    bool RewardedVideoAvailability() const { return rewardedVideoAvailability; }
    bool BannerLoaded() const { return bannerLoaded; }
    // From an interstitial's show until the network reports it closed (the session's
    // AdsEvents::InterstitialClosed follows).
    bool InterstitialShowing() const { return interstitialShowing_; }
    // The banner's height in the layouts' units: 420 x banner pixels / screen pixels, computed in
    // 32-bit floats from the screen's dpi and height (0 for a dpi of 0). Logs "banner size = ".
    float BannerSizeY() const;

    void ShowStartAds();
    void ShowEndAds();
    void ShowMenuAds();
    // Shows an interstitial when one is ready, more than interstitialMINInterval seconds have
    // passed since the last and the player has not switched interstitials off.
    void ShowInterstitial(const std::string& placement);
    // The caller learns of success only through the session's OnRewardEarned.
    void ShowRewardedVideo(const std::string& rewardedVideoPlacement);
    // After the banner has loaded: hides it when the player switched it off, else displays it.
    // Also applied when the banner loads.
    void UpdateBannerVisibility();

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

  private:
    // The service's events.
    void InterstitialAdShowSucceededEvent();
    void InterstitialAdClosedEvent();
    void RewardedVideoAdOpenedEvent();
    void RewardedVideoAdClosedEvent();
    void RewardedVideoAvailabilityChangedEvent(bool available);
    void RewardedVideoAdEndedEvent();
    void RewardedVideoAdRewardedEvent();
    void BannerAdLoadedEvent();
    void BannerAdLoadFailedEvent(int code, const std::string& description);

    bool rewardedVideoAvailability = false;  // last availability the service reported
    bool bannerLoaded = false;               // the banner has loaded; never returns to false
    bool duplicate_ = false;                 // a later copy that is removing itself
    bool interstitialShowing_ = false;
    std::vector<Connection> serviceEvents_;  // the nine subscriptions, in subscription order
};

}  // namespace hueleaf
