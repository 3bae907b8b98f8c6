// Headless ad network for tests: the test decides what is ready, and plays the network's events
// itself, in the real order, with the helpers below. Every call is counted.
#pragma once

#include <string>

#include "platform/ads.h"

namespace hueleaf {

class ScriptedAdNetwork final : public IAdNetwork {
  public:
    bool interstitialReady = false;
    bool rewardedAvailable = false;

    // What the game asked for.
    int loadBannerCalls = 0;
    BannerSize bannerSize = BannerSize::Smart;
    BannerPosition bannerPosition = BannerPosition::Top;
    std::string bannerPlacementName;
    int displayBannerCalls = 0;
    int hideBannerCalls = 0;
    int loadInterstitialCalls = 0;
    int showInterstitialCalls = 0;
    int showRewardedCalls = 0;
    int rewardedAvailabilityQueries = 0;

    void LoadBanner(BannerSize size, BannerPosition position, const std::string& placementName) override {
        ++loadBannerCalls;
        bannerSize = size;
        bannerPosition = position;
        bannerPlacementName = placementName;
    }
    void DisplayBanner() override { ++displayBannerCalls; }
    void HideBanner() override { ++hideBannerCalls; }
    void LoadInterstitial() override { ++loadInterstitialCalls; }
    bool IsInterstitialReady() override { return interstitialReady; }
    void ShowInterstitial() override { ++showInterstitialCalls; }
    bool IsRewardedVideoAvailable() override {
        ++rewardedAvailabilityQueries;
        return rewardedAvailable;
    }
    void ShowRewardedVideo() override { ++showRewardedCalls; }

    // The network's side of the story.
    void SetAvailability(bool available) {
        rewardedAvailable = available;
        RewardedVideoAvailabilityChanged.Emit(available);
    }
    void CloseInterstitial() {
        InterstitialShowSucceeded.Emit();
        InterstitialClosed.Emit();
    }
    // A video played to its end: opened, ended, rewarded, closed.
    void FinishRewarded() {
        RewardedVideoOpened.Emit();
        RewardedVideoEnded.Emit();
        RewardedVideoRewarded.Emit(AdPlacementInfo{"DefaultRewardedVideo", "Hint", 1});
        RewardedVideoClosed.Emit();
    }
    // A video closed before its end: opened, closed.
    void SkipRewarded() {
        RewardedVideoOpened.Emit();
        RewardedVideoClosed.Emit();
    }
    void LoadBannerOk() { BannerLoaded.Emit(); }
    void FailBanner(int code, const std::string& description) {
        BannerLoadFailed.Emit(AdError{code, description});
    }
};

}  // namespace hueleaf
