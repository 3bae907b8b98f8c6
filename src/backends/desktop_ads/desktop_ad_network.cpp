/*
 * Imitates an ad network inside the process with timers, random fills and drawn overlays instead
 * of real ads. Load calls start a countdown that Update runs down, and a draw against the fill
 * rate then decides whether the ad becomes available. Show calls open a full-screen overlay, which
 * FilterInput closes and AppendOverlay draws. Events are queued and emitted at the end of Update,
 * so handlers do not run inside the call that caused them, and nothing loads, counts down or is
 * reported unless Update keeps being called.
 */
#include "backends/desktop_ads/desktop_ad_network.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/log.h"

namespace hueleaf {

using overlay::Box;
using overlay::Label;

// A given seed makes the sequence of fill draws repeatable; otherwise each instance seeds itself
// from the random device.
DesktopAdNetwork::DesktopAdNetwork(DesktopAdSettings settings)
    : settings_(settings), random_(settings.seed ? *settings.seed : std::random_device{}()) {
    // Like a real network, rewarded videos start loading as soon as the service starts.
    StartLoad(rewarded_);
}

// Rates at or beyond the ends are settled without a draw, so they leave the random sequence
// untouched. In between, a rate of 0.25 fills when the draw falls below 0.25, about one load in
// four.
bool DesktopAdNetwork::Fills() {
    if (settings_.fillRate >= 1.0f) return true;
    if (settings_.fillRate <= 0.0f) return false;
    return std::uniform_real_distribution<float>(0.0f, 1.0f)(random_) < settings_.fillRate;
}

// Even a zero delay does not finish the load here: it completes at the next Advance, so the result
// comes from Update.
void DesktopAdNetwork::StartLoad(Load& load) {
    load.loading = true;
    load.ready = false;
    load.remaining = std::max(0.0f, settings_.loadDelaySeconds);
}

// Returns true once per load, on the step that uses up the delay. With 1.5 s remaining and steps
// of 1 s, the first leaves 0.5 and returns false, the second returns true and clears `loading`;
// the surplus 0.5 s is not carried over.
bool DesktopAdNetwork::Advance(Load& load, float deltaSeconds) {
    if (!load.loading) return false;
    load.remaining -= deltaSeconds;
    if (load.remaining > 0.0f) return false;
    load.loading = false;
    return true;
}

// A repeated call while a banner is loading or loaded is ignored, and the first placement name is
// kept.
void DesktopAdNetwork::LoadBanner(BannerSize, BannerPosition, const std::string& placementName) {
    if (banner_.loaded || banner_.load.loading) return;
    banner_.placement = placementName;
    StartLoad(banner_.load);
}

void DesktopAdNetwork::DisplayBanner() {
    banner_.displayed = true;
}
void DesktopAdNetwork::HideBanner() {
    banner_.displayed = false;
}

void DesktopAdNetwork::LoadInterstitial() {
    if (interstitial_.ready || interstitial_.loading) return;
    StartLoad(interstitial_);
}

void DesktopAdNetwork::ShowInterstitial() {
    if (!interstitial_.ready || overlay_ != AdOverlayKind::None) {
        Log::Warning("Desktop ads: no interstitial ready to show");
        return;
    }
    // Showing uses up the loaded ad. Unlike the rewarded video, which PressClose reloads, the next
    // interstitial needs another LoadInterstitial.
    interstitial_.ready = false;
    overlay_ = AdOverlayKind::Interstitial;
    countdown_ = std::max(0.0f, settings_.interstitialCloseDelaySeconds);
    Queue([this] { InterstitialShowSucceeded.Emit(); });
}

void DesktopAdNetwork::ShowRewardedVideo() {
    if (!rewarded_.ready || overlay_ != AdOverlayKind::None) {
        Log::Warning("Desktop ads: no rewarded video available to show");
        return;
    }
    rewarded_.ready = false;
    overlay_ = AdOverlayKind::RewardedVideo;
    countdown_ = std::max(0.0f, settings_.rewardedDurationSeconds);
    videoEnded_ = false;
    Queue([this] { RewardedVideoOpened.Emit(); });
    Queue([this] { RewardedVideoAvailabilityChanged.Emit(false); });
}

// Infinity means no load or overlay is waiting on time. With loads due in 2 s and 0.5 s and no
// overlay, the result is 0.5.
float DesktopAdNetwork::SecondsToNextChange() const {
    float next = std::numeric_limits<float>::infinity();
    for (const Load* load : {&banner_.load, &interstitial_, &rewarded_})
        if (load->loading) next = std::min(next, std::max(0.0f, load->remaining));
    if (overlay_ != AdOverlayKind::None) {
        // The countdown shows whole seconds and its bar moves on every frame.
        next = 0.0f;
    }
    return next;
}

void DesktopAdNetwork::Update(float deltaSeconds) {
    deltaSeconds = std::max(0.0f, deltaSeconds);
    if (Advance(banner_.load, deltaSeconds)) {
        if (Fills()) {
            banner_.loaded = true;
            banner_.displayed = true;  // a loaded banner shows until it is hidden
            Queue([this] { BannerLoaded.Emit(); });
        } else {
            Queue([this] { BannerLoadFailed.Emit(AdError{1, "No fill"}); });
        }
    }
    // A missed fill emits nothing here: `ready` stays false until LoadInterstitial is called again
    // and fills.
    if (Advance(interstitial_, deltaSeconds)) interstitial_.ready = Fills();
    if (Advance(rewarded_, deltaSeconds)) {
        if (Fills()) {
            rewarded_.ready = true;
            Queue([this] { RewardedVideoAvailabilityChanged.Emit(true); });
        } else {
            StartLoad(rewarded_);  // no fill: the network keeps trying
        }
    }
    if (overlay_ != AdOverlayKind::None) {
        countdown_ = std::max(0.0f, countdown_ - deltaSeconds);
        // `videoEnded_` limits the reward to one per showing, since the countdown stays at zero on
        // later updates while the overlay waits to be closed.
        if (overlay_ == AdOverlayKind::RewardedVideo && countdown_ <= 0.0f && !videoEnded_) {
            videoEnded_ = true;
            Queue([this] { RewardedVideoEnded.Emit(); });
            Queue([this] { RewardedVideoRewarded.Emit(AdPlacementInfo{"DefaultRewardedVideo", "Hint", 1}); });
        }
    }
    // Handlers may start loads or shows that queue further events; those go out in this loop too.
    while (!pending_.empty()) {
        // The event leaves the queue before it runs, because its handler may append to the same
        // queue.
        std::function<void()> event = std::move(pending_.front());
        pending_.pop_front();
        event();
    }
}

// An interstitial holds the player until its countdown ends; a rewarded video can be skipped at
// any time.
bool DesktopAdNetwork::CanClose() const {
    switch (overlay_) {
        case AdOverlayKind::None:
            return false;
        case AdOverlayKind::Interstitial:
            return countdown_ <= 0.0f;
        case AdOverlayKind::RewardedVideo:
            return true;
    }
    return false;
}

void DesktopAdNetwork::EndOverlay() {
    overlay_ = AdOverlayKind::None;
    countdown_ = 0.0f;
    taps_.Reset();
}

// Closing a video early reports RewardedVideoClosed without the reward, which only Update queues
// when the countdown ends. The overlay is already gone when the closed event reaches its handlers,
// so they can show another ad that is ready.
bool DesktopAdNetwork::PressClose() {
    if (!CanClose()) return false;
    if (overlay_ == AdOverlayKind::Interstitial) {
        EndOverlay();
        Queue([this] { InterstitialClosed.Emit(); });
    } else {
        EndOverlay();
        Queue([this] { RewardedVideoClosed.Emit(); });
        StartLoad(rewarded_);
    }
    return true;
}

void DesktopAdNetwork::SetScreen(int widthPx, int heightPx, float dpi) {
    screenWidth_ = widthPx;
    screenHeight_ = heightPx;
    dpi_ = dpi;
}

// The height is chosen in density-independent units, 160 per inch, then turned back into pixels. A
// screen 1920 pixels high at 320 dpi has scale 2 and 960 units, so the banner is 90 units, or 180
// pixels. Without a known screen size or density it is 0, and AppendOverlay draws no strip.
float DesktopAdNetwork::BannerHeightPixels() const {
    if (dpi_ <= 0.0f || screenHeight_ <= 0) return 0.0f;
    const float scale = dpi_ / 160.0f;
    const float heightDp = static_cast<float>(screenHeight_) / scale;
    const float bannerDp = heightDp > 720.0f ? 90.0f : (heightDp > 400.0f ? 50.0f : 32.0f);
    return bannerDp * scale;
}

// Sized from the shorter side so that it suits both orientations: 1080 pixels give a height of
// 97.2, and below about 444 pixels the floor of 40 applies.
Rect DesktopAdNetwork::CloseButtonRect() const {
    const float w = static_cast<float>(screenWidth_);
    const float h = static_cast<float>(screenHeight_);
    const float height = std::max(40.0f, std::min(w, h) * 0.09f);
    const float width = height * 3.2f;
    const float margin = height * 0.4f;
    return {w - width - margin, h - height - margin, width, height};
}

void DesktopAdNetwork::FilterInput(std::vector<InputEvent>& events) {
    if (!BlocksInput()) return;
    const Rect close[] = {CloseButtonRect()};
    overlay::TakeInput(events, [&](const InputEvent& e) {
        // Once a press closes the overlay, CanClose is false, so a further press in the same batch
        // does nothing.
        if (taps_.Feed(e, close) == 0) PressClose();
        if (e.type == InputEvent::Type::KeyDown && e.key == Key::Escape) PressClose();
    });
}

void DesktopAdNetwork::AppendOverlay(RenderList& list) const {
    const float w = static_cast<float>(list.width > 0 ? list.width : screenWidth_);
    const float h = static_cast<float>(list.height > 0 ? list.height : screenHeight_);
    const Color white = Color::White();
    if (BannerShown()) {
        const float strip = BannerHeightPixels();
        if (strip > 0.0f) {
            list.ui.push_back(Box({0, 0, w, strip}, {0.16f, 0.18f, 0.22f, 1.0f}));
            list.ui.push_back(
                Label({0, 0, w, strip}, "Реклама · баннер", strip * 0.4f, {0.85f, 0.87f, 0.9f, 1.0f}));
        }
    }
    if (overlay_ == AdOverlayKind::None) return;

    const float unit = std::min(w, h);
    // Rounding up keeps the text in step with CanClose: 0.2 s left still reads 1, and 0 appears
    // only when the countdown is over.
    const int seconds = static_cast<int>(std::ceil(countdown_));
    list.ui.push_back(Box({0, 0, w, h}, {0.07f, 0.09f, 0.13f, 0.97f}));
    std::string title, body, button;
    Color accent;
    if (overlay_ == AdOverlayKind::Interstitial) {
        title = "Реклама";
        body =
            seconds > 0 ? "Закрыть можно через " + std::to_string(seconds) + " с" : "Спасибо, что посмотрели";
        button = "Закрыть";
        accent = {0.32f, 0.62f, 0.95f, 1.0f};
    } else {
        title = "Видео с наградой";
        body = videoEnded_ ? "Награда получена" : "Награда через " + std::to_string(seconds) + " с";
        button = videoEnded_ ? "Закрыть" : "Пропустить";
        accent = {0.35f, 0.78f, 0.45f, 1.0f};
        // The video's progress, filling left to right.
        const float duration = std::max(0.001f, settings_.rewardedDurationSeconds);
        // With 7.5 s left of 30 the bar is at 0.75. The small floor on the duration avoids
        // dividing by zero when the video is set to last no time, and the bar is then full.
        const float done = std::clamp(1.0f - countdown_ / duration, 0.0f, 1.0f);
        const Rect track{w * 0.15f, h * 0.38f, w * 0.7f, unit * 0.02f};
        list.ui.push_back(Box(track, {0.25f, 0.27f, 0.32f, 1.0f}));
        list.ui.push_back(Box({track.x, track.y, track.width * done, track.height}, accent));
    }
    list.ui.push_back(Label({0, h * 0.55f, w, unit * 0.12f}, title, unit * 0.08f, white, true));
    list.ui.push_back(
        Label({0, h * 0.44f, w, unit * 0.08f}, body, unit * 0.045f, {0.8f, 0.83f, 0.88f, 1.0f}));
    if (CanClose()) {
        // The same rectangle that FilterInput tests, so the drawn button and the touch area stay
        // together.
        const Rect close = CloseButtonRect();
        list.ui.push_back(Box(close, accent));
        list.ui.push_back(Label(close, button, close.height * 0.45f, white, true));
    }
}

}  // namespace hueleaf
