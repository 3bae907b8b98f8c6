// The desktop ad network: adverts that load after a moment (or fail to fill), shown as overlays
// the game draws on top of its frame.
//
// - An interstitial covers the screen; its close button appears after a countdown.
// - A rewarded video covers the screen with a countdown; it rewards when the countdown ends and
//   can be closed early ("Пропустить") without the reward.
// - The banner is a strip along the bottom edge, as tall as a SMART banner on this screen:
//   32, 50 or 90 density-independent units by the screen's height in those units.
//
// Wiring, in src/app: install it as AdService's agent and stack it over the game as a screen
// overlay (backends/screen_overlay): the OverlayWindow keeps its screen size and dpi current and
// passes the window's events through FilterInput before the engine reads them (while an advert
// shows, the game below gets no input); the OverlayRenderer adds the banner and the advert to each
// frame's RenderList after the scene's.
//
// Events are queued when they happen and sent from Update, on the main thread, in the order a
// real network sends them (see platform/ads.h).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "backends/screen_overlay/screen_overlay.h"
#include "platform/ads.h"
#include "platform/render.h"
#include "platform/window.h"

namespace hueleaf {

struct DesktopAdSettings {
    float fillRate = 0.9f;                       // chance that one load gets an advert, 0..1
    float loadDelaySeconds = 1.5f;               // time one load takes, seconds
    float interstitialCloseDelaySeconds = 5.0f;  // countdown before the interstitial can be closed, seconds
    float rewardedDurationSeconds = 15.0f;       // length of a rewarded video, seconds
    std::optional<uint32_t> seed;                // fill decisions; none: a random seed
};

enum class AdOverlayKind { None, Interstitial, RewardedVideo };

class DesktopAdNetwork final : public IAdNetwork, public IScreenOverlay {
  public:
    explicit DesktopAdNetwork(DesktopAdSettings settings = {});

    // IAdNetwork
    void LoadBanner(BannerSize size, BannerPosition position, const std::string& placementName) override;
    void DisplayBanner() override;
    void HideBanner() override;
    void LoadInterstitial() override;
    bool IsInterstitialReady() override { return interstitial_.ready; }
    void ShowInterstitial() override;
    bool IsRewardedVideoAvailable() override { return rewarded_.ready; }
    void ShowRewardedVideo() override;
    void Update(float deltaSeconds) override;
    float SecondsToNextChange() const override;

    // The screen the overlays cover, in pixels, and its dpi.
    void SetScreen(int widthPx, int heightPx, float dpi) override;

    // What the player sees now (tests read these).
    AdOverlayKind Overlay() const { return overlay_; }
    // Seconds left: until the interstitial's close button, or until the video ends; 0 after.
    float Countdown() const { return overlay_ == AdOverlayKind::None ? 0.0f : countdown_; }
    // Whether the overlay's close button is there to press.
    bool CanClose() const;
    bool BannerShown() const { return banner_.loaded && banner_.displayed; }
    // The banner strip's height in pixels on this screen (0 before SetScreen or with dpi 0).
    float BannerHeightPixels() const;
    // The close button's rectangle, pixels with the origin bottom-left.
    Rect CloseButtonRect() const;
    // Presses the overlay's close button, as a tap on it does; false when there is none to press.
    bool PressClose();
    bool BlocksInput() const { return overlay_ != AdOverlayKind::None; }

    // While an overlay shows, removes every event the game would read as input (pointer, touch,
    // wheel, key) and presses close for a press released on the close button. Window events
    // (resize, background, quit) always pass.
    void FilterInput(std::vector<InputEvent>& events) override;
    // Adds the banner strip and the overlay, if any, to the UI items of `list`.
    void AppendOverlay(RenderList& list) const override;
    bool HasAnythingToDraw() const override { return BannerShown() || overlay_ != AdOverlayKind::None; }

  private:
    struct Load {
        bool loading = false;
        float remaining = 0.0f;
        bool ready = false;
    };
    struct Banner {
        Load load;
        bool loaded = false;
        bool displayed = false;
        std::string placement;
    };

    bool Fills();
    void StartLoad(Load& load);
    // Counts a load down; true when it finished in this step.
    static bool Advance(Load& load, float deltaSeconds);
    void Queue(std::function<void()> event) { pending_.push_back(std::move(event)); }
    void EndOverlay();

    DesktopAdSettings settings_;
    std::mt19937 random_;
    Load interstitial_;
    Load rewarded_;
    Banner banner_;
    AdOverlayKind overlay_ = AdOverlayKind::None;
    float countdown_ = 0.0f;
    bool videoEnded_ = false;
    OverlayTaps taps_;
    int screenWidth_ = 0;
    int screenHeight_ = 0;
    float dpi_ = 0.0f;
    std::deque<std::function<void()>> pending_;
};

}  // namespace hueleaf
