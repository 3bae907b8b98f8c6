// The desktop ad network's state machine, its overlays and its input blocking, driven by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backends/desktop_ads/desktop_ad_network.h"
#include "platform/log.h"

namespace hueleaf {
namespace {

// Records the network's events by name, in the order they arrive.
struct EventLog {
    std::vector<std::string> names;
    std::vector<Connection> connections;

    explicit EventLog(IAdNetwork& n) {
        auto add = [&](Signal<>& s, std::string name) {
            connections.push_back(s.Connect([this, name] { names.push_back(name); }));
        };
        add(n.InterstitialShowSucceeded, "shown");
        add(n.InterstitialClosed, "closed");
        add(n.RewardedVideoOpened, "opened");
        add(n.RewardedVideoClosed, "video closed");
        add(n.RewardedVideoEnded, "ended");
        add(n.BannerLoaded, "banner loaded");
        connections.push_back(n.RewardedVideoAvailabilityChanged.Connect(
            [this](bool a) { names.push_back(a ? "available" : "unavailable"); }));
        connections.push_back(
            n.RewardedVideoRewarded.Connect([this](const AdPlacementInfo&) { names.push_back("rewarded"); }));
        connections.push_back(n.BannerLoadFailed.Connect(
            [this](const AdError& e) { names.push_back("banner failed " + std::to_string(e.code)); }));
    }
    std::vector<std::string> Take() { return std::exchange(names, {}); }
};

DesktopAdSettings Always() {
    DesktopAdSettings s;
    s.fillRate = 1.0f;
    s.loadDelaySeconds = 1.0f;
    s.interstitialCloseDelaySeconds = 3.0f;
    s.rewardedDurationSeconds = 5.0f;
    s.seed = 7;
    return s;
}

InputEvent At(InputEvent::Type type, Vector2 position) {
    InputEvent e;
    e.type = type;
    e.position = position;
    return e;
}

TEST(AdsDesktopNetwork, LoadsTakeTheirDelayAndNoFillFails) {
    DesktopAdNetwork network(Always());
    EventLog events(network);
    network.LoadBanner(BannerSize::Smart, BannerPosition::Bottom, "1234567");
    network.LoadInterstitial();
    network.Update(0.5f);
    EXPECT_FALSE(network.IsInterstitialReady());
    EXPECT_FALSE(network.IsRewardedVideoAvailable());
    EXPECT_TRUE(events.Take().empty());
    network.Update(0.5f);
    EXPECT_TRUE(network.IsInterstitialReady());
    EXPECT_TRUE(network.IsRewardedVideoAvailable());
    EXPECT_EQ(events.Take(), (std::vector<std::string>{"banner loaded", "available"}));
    EXPECT_TRUE(network.BannerShown());

    DesktopAdSettings never = Always();
    never.fillRate = 0.0f;
    DesktopAdNetwork empty(never);
    EventLog emptyEvents(empty);
    empty.LoadBanner(BannerSize::Smart, BannerPosition::Bottom, "1234567");
    empty.LoadInterstitial();
    for (int i = 0; i < 5; ++i) empty.Update(1.0f);
    EXPECT_EQ(emptyEvents.Take(), (std::vector<std::string>{"banner failed 1"}));
    EXPECT_FALSE(empty.IsInterstitialReady());
    EXPECT_FALSE(empty.IsRewardedVideoAvailable());
    EXPECT_FALSE(empty.BannerShown());
}

TEST(AdsDesktopNetwork, InterstitialClosesOnlyAfterItsCountdownAndBlocksInput) {
    DesktopAdNetwork network(Always());
    network.SetScreen(720, 1280, 320.0f);
    EventLog events(network);
    network.LoadInterstitial();
    network.Update(1.0f);
    events.Take();
    network.ShowInterstitial();
    network.Update(0.0f);
    EXPECT_EQ(events.Take(), (std::vector<std::string>{"shown"}));
    EXPECT_EQ(network.Overlay(), AdOverlayKind::Interstitial);
    EXPECT_FLOAT_EQ(network.Countdown(), 3.0f);
    EXPECT_FALSE(network.IsInterstitialReady()) << "one load, one show";

    // The game below sees no input; window events still pass.
    const Vector2 close = network.CloseButtonRect().center();
    std::vector<InputEvent> input{At(InputEvent::Type::PointerDown, {10, 10}),
                                  At(InputEvent::Type::Resized, {}), At(InputEvent::Type::PointerDown, close),
                                  At(InputEvent::Type::PointerUp, close)};
    network.FilterInput(input);
    ASSERT_EQ(input.size(), 1u);
    EXPECT_EQ(input[0].type, InputEvent::Type::Resized);
    EXPECT_EQ(network.Overlay(), AdOverlayKind::Interstitial) << "too early to close";
    EXPECT_FALSE(network.PressClose());

    network.Update(2.5f);
    EXPECT_FLOAT_EQ(network.Countdown(), 0.5f);
    network.Update(0.5f);
    EXPECT_TRUE(network.CanClose());
    std::vector<InputEvent> tap{At(InputEvent::Type::TouchDown, close), At(InputEvent::Type::TouchUp, close)};
    network.FilterInput(tap);
    EXPECT_TRUE(tap.empty());
    EXPECT_EQ(network.Overlay(), AdOverlayKind::None);
    network.Update(0.0f);
    EXPECT_EQ(events.Take(), (std::vector<std::string>{"closed"}));

    std::vector<InputEvent> after{At(InputEvent::Type::PointerDown, {10, 10})};
    network.FilterInput(after);
    EXPECT_EQ(after.size(), 1u) << "input reaches the game again";
}

TEST(AdsDesktopNetwork, RewardedVideoRewardsAtItsEndOrSkipsWhenClosedEarly) {
    DesktopAdNetwork network(Always());
    EventLog events(network);
    network.Update(1.0f);
    ASSERT_EQ(events.Take(), (std::vector<std::string>{"available"}));

    network.ShowRewardedVideo();
    network.Update(4.0f);
    EXPECT_EQ(network.Overlay(), AdOverlayKind::RewardedVideo);
    EXPECT_FLOAT_EQ(network.Countdown(), 1.0f);
    network.Update(1.0f);
    EXPECT_TRUE(network.PressClose());
    network.Update(0.0f);
    EXPECT_EQ(events.Take(),
              (std::vector<std::string>{"opened", "unavailable", "ended", "rewarded", "video closed"}));

    network.Update(1.0f);  // the next video loads after a close
    ASSERT_EQ(events.Take(), (std::vector<std::string>{"available"}));
    network.ShowRewardedVideo();
    network.Update(2.0f);
    EXPECT_TRUE(network.CanClose()) << "a rewarded video can be skipped";
    EXPECT_TRUE(network.PressClose());
    network.Update(0.0f);
    EXPECT_EQ(events.Take(), (std::vector<std::string>{"opened", "unavailable", "video closed"}));
}

TEST(AdsDesktopNetwork, OverlayAndBannerAreDrawnOverTheFrame) {
    DesktopAdNetwork network(Always());
    network.SetScreen(720, 1280, 320.0f);
    network.LoadBanner(BannerSize::Smart, BannerPosition::Bottom, "1234567");
    network.Update(1.0f);

    RenderList frame;
    frame.width = 720;
    frame.height = 1280;
    network.AppendOverlay(frame);
    ASSERT_EQ(frame.ui.size(), 2u);  // the strip and its label
    // 320 dpi: s = 2, 640 units high: a 50-unit banner, 100 pixels.
    EXPECT_EQ(frame.ui[0].image.rect, (Rect{0, 0, 720, 100}));
    network.HideBanner();
    EXPECT_FALSE(network.HasAnythingToDraw());

    network.ShowRewardedVideo();
    RenderList video;
    video.width = 720;
    video.height = 1280;
    network.AppendOverlay(video);
    std::vector<std::string> texts;
    for (const UiDraw& item : video.ui)
        if (item.kind == UiDraw::Kind::Text) texts.push_back(item.text.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Видео с наградой", "Награда через 5 с", "Пропустить"}));
    EXPECT_EQ(video.ui.front().image.rect, (Rect{0, 0, 720, 1280})) << "the overlay covers the frame";
}

TEST(AdsDesktopNetwork, BannerHeightFollowsTheSmartSizes) {
    struct Case {
        int height;
        float dpi;
        float pixels;
    };
    for (const Case& c : {Case{1280, 160, 90}, Case{1920, 480, 150}, Case{800, 240, 75}, Case{800, 320, 64},
                          Case{1440, 320, 100}, Case{1280, 0, 0}}) {
        DesktopAdNetwork network(Always());
        network.SetScreen(720, c.height, c.dpi);
        EXPECT_FLOAT_EQ(network.BannerHeightPixels(), c.pixels) << c.height << " px at " << c.dpi << " dpi";
    }
}

}  // namespace
}  // namespace hueleaf
