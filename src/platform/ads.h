// The ad-mediation service: interstitials, rewarded videos and a banner.
//
// Game code reaches the service through its agent, AdService::Agent(); src/app installs the
// backend (the desktop ad network, or a scripted one in tests). The service is already started
// when game code first calls it: the game never initialises it.
//
// Every operation and every event runs on the main thread. A real network sends its events in
// this order:
//   interstitial: LoadInterstitial ... (IsInterstitialReady() turns true) ... ShowInterstitial
//                 -> InterstitialShowSucceeded -> (player closes it) -> InterstitialClosed
//   rewarded:     RewardedVideoAvailabilityChanged(true) ... ShowRewardedVideo
//                 -> RewardedVideoOpened -> RewardedVideoAvailabilityChanged(false)
//                 -> [RewardedVideoEnded -> RewardedVideoRewarded]   (only when played to its end)
//                 -> RewardedVideoClosed -> ... RewardedVideoAvailabilityChanged(true) when the next one
//                 loaded
//   banner:       LoadBanner -> BannerLoaded or BannerLoadFailed(error)
#pragma once

#include <limits>
#include <memory>
#include <string>

#include "platform/service_slot.h"
#include "platform/signal.h"

namespace hueleaf {

enum class BannerSize {
    Smart,  // the full screen width; 32, 50 or 90 density-independent units high by the screen's height
};

enum class BannerPosition { Bottom, Top };

struct AdError {
    int code = 0;
    std::string description;
};

// The record a rewarded video's reward comes with.
struct AdPlacementInfo {
    std::string placementName;
    std::string rewardName;
    int rewardAmount = 0;
};

class IAdNetwork {
  public:
    virtual ~IAdNetwork() = default;

    virtual void LoadBanner(BannerSize size, BannerPosition position, const std::string& placementName) = 0;
    virtual void DisplayBanner() = 0;
    virtual void HideBanner() = 0;

    virtual void LoadInterstitial() = 0;
    virtual bool IsInterstitialReady() = 0;
    virtual void ShowInterstitial() = 0;

    virtual bool IsRewardedVideoAvailable() = 0;
    virtual void ShowRewardedVideo() = 0;

    // Advances the service's own clock (loading, countdowns). The ad controller calls it from its
    // per-frame hook, once per frame; nothing else should. A service that needs no clock ignores it.
    virtual void Update(float deltaSeconds) { (void)deltaSeconds; }
    // Seconds of that clock until Update would next change something (a load ends, a countdown
    // ticks); infinity when nothing is under way. A game loop that idles wakes by then.
    virtual float SecondsToNextChange() const { return std::numeric_limits<float>::infinity(); }

    Signal<> InterstitialShowSucceeded;
    Signal<> InterstitialClosed;
    Signal<> RewardedVideoOpened;
    Signal<> RewardedVideoClosed;
    Signal<bool> RewardedVideoAvailabilityChanged;
    Signal<> RewardedVideoEnded;
    Signal<const AdPlacementInfo&> RewardedVideoRewarded;
    Signal<> BannerLoaded;
    Signal<const AdError&> BannerLoadFailed;
};

// A service with no adverts: nothing ever loads, nothing is ever shown. The agent until a backend
// is installed.
class NoAdNetwork final : public IAdNetwork {
  public:
    void LoadBanner(BannerSize, BannerPosition, const std::string&) override {}
    void DisplayBanner() override {}
    void HideBanner() override {}
    void LoadInterstitial() override {}
    bool IsInterstitialReady() override { return false; }
    void ShowInterstitial() override {}
    bool IsRewardedVideoAvailable() override { return false; }
    void ShowRewardedVideo() override {}
};

// The service agent. Never null: a NoAdNetwork until a backend is installed.
class AdService : public ServiceSlot<IAdNetwork, NoAdNetwork> {
  public:
    static IAdNetwork& Agent() { return Get(); }
};

}  // namespace hueleaf
