// The ad controller on the headless engine with a scripted ad network: pacing, the enable
// flags, the rewarded flow, the player's switches, the banner and the one-per-run controller.
#include <gtest/gtest.h>

#include "ads_scene_fixture.h"
#include "backends/desktop_ads/desktop_ad_network.h"
#include "platform/log.h"

namespace hueleaf {
namespace {

using Strings = std::vector<std::string>;

// Exercises the ad controller without real ads: each test starts a controller, sets the network's
// ready flags and the player's saved switches, then calls the controller or fires the network's
// callbacks by hand. Results are read back from the network's call counters, the controller's own
// fields, the captured log and the "kind/placement/result" strings of AdsShown(). Counters and
// strings accumulate within a test, so later expectations include what earlier steps caused. Time
// moves only through the engine's steps, which keeps the timer values exact.
class AdsControllerTest : public test::AdsSceneTest {};

// The timer starts at 999, far past the interval of 20, so the first request passes at once and
// sets it to 0. After that a request must find the timer above the interval, not equal to it.
TEST_F(AdsControllerTest, FirstInterstitialShowsAtOnceThenThePacingIsStrictlyGreater) {
    AdsController* ads = StartController();
    EXPECT_EQ(ads->interTimer, 999.0f);
    EXPECT_EQ(network->loadInterstitialCalls, 1);
    ads->isInterstitialEnableLevelStart = true;
    ads->isInterstitialEnableLevelEnd = true;
    ads->interstitialMINInterval = 20;
    network->interstitialReady = true;
    Log::ScopedCapture log;

    ads->ShowStartAds();
    EXPECT_EQ(network->showInterstitialCalls, 1);
    EXPECT_EQ(ads->last_placement, "LevelStart");
    EXPECT_EQ(ads->interTimer, 0.0f);
    EXPECT_TRUE(log.Contains("Interstitial show"));

    ads->interTimer = 20.0f;  // exactly the interval: not past it
    ads->ShowEndAds();
    EXPECT_EQ(network->showInterstitialCalls, 1);
    EXPECT_EQ(ads->interTimer, 20.0f) << "a refused interstitial does not reset the timer";
    // A quarter second is exact in binary, so 20 + 0.25 can be compared with plain equality, and
    // it is the smallest step here that puts the timer past 20.
    engine->Step(0.25f);
    EXPECT_EQ(ads->interTimer, 20.25f);
    ads->ShowEndAds();
    EXPECT_EQ(network->showInterstitialCalls, 2);
    EXPECT_EQ(ads->last_placement, "LevelEnd");

    // Two interstitials were shown but only this one is closed, so a single Finished event
    // appears, under the latest placement, LevelEnd. The load count goes from 1 at start to 2
    // here; showing alone requests nothing.
    network->CloseInterstitial();
    EXPECT_EQ(AdsShown(), (Strings{"Interstitial/LevelStart/Shown", "Interstitial/LevelEnd/Shown",
                                   "Interstitial/LevelEnd/Finished"}));
    EXPECT_EQ(network->loadInterstitialCalls, 2) << "the next interstitial loads after a close";
}

TEST_F(AdsControllerTest, RefusedInterstitialsShowNothingAndKeepTheTimerRunning) {
    // The method pointer lets one loop drive all three entry points. Each row fixes all the
    // conditions, so nothing carries over from the row before.
    struct Case {
        const char* what;
        void (AdsController::*show)();
        bool flag, ready, playerSwitchedOff;
    };
    const Case cases[] = {
        {"level start flag off", &AdsController::ShowStartAds, false, true, false},
        {"level end flag off", &AdsController::ShowEndAds, false, true, false},
        {"menu flag off", &AdsController::ShowMenuAds, false, true, false},
        {"none ready", &AdsController::ShowMenuAds, true, false, false},
        {"switched off by the player", &AdsController::ShowMenuAds, true, true, true},
    };
    AdsController* ads = StartController();
    for (const Case& c : cases) {
        // All three flags get the same value, so a row's result does not depend on which flag its
        // method reads.
        ads->isInterstitialEnableLevelStart = ads->isInterstitialEnableLevelEnd =
            ads->isInterstitialEnableMainMenu = c.flag;
        network->interstitialReady = c.ready;
        SaveManager::SetInterstitialsDisabled(*storage, c.playerSwitchedOff);
        // Read again for each row because the timer keeps growing: 999, 999.5, 1000 and so on. A
        // refusal that reset it would leave 0.5 after the step.
        const float before = ads->interTimer;
        (ads->*c.show)();
        engine->Step(0.5f);
        EXPECT_EQ(network->showInterstitialCalls, 0) << c.what;
        EXPECT_EQ(ads->interTimer, before + 0.5f) << c.what;
    }
    EXPECT_TRUE(AdsShown().empty());
}

TEST_F(AdsControllerTest, RewardedVideoFinishesOnceOrIsSkipped) {
    AdsController* ads = StartController();
    int rewards = 0;
    Connection reward = Session().ads.OnRewardEarned.Connect([&] { ++rewards; });

    ads->ShowRewardedVideo("HintButtonRV");
    EXPECT_EQ(network->showRewardedCalls, 0) << "nothing available: nothing shown, nothing sent";
    EXPECT_TRUE(AdsShown().empty());

    network->rewardedAvailable = true;
    ads->ShowRewardedVideo("HintButtonRV");
    network->FinishRewarded();
    EXPECT_EQ(rewards, 1);
    EXPECT_EQ(AdsShown(), (Strings{"Rewarded/HintButtonRV/Shown", "Rewarded/HintButtonRV/Finished"}));

    // Availability is still on from the previous video. The skip adds its own Shown and Skipped
    // events, making four in all, but leaves the reward count at 1.
    ads->ShowRewardedVideo("PremiumColoring");
    network->SkipRewarded();
    EXPECT_EQ(rewards, 1);
    EXPECT_EQ(AdsShown().back(), "Rewarded/PremiumColoring/Skipped");
    EXPECT_EQ(AdsShown().size(), 4u);

    // Switched off by the player: the reward comes at once, with no video, event or availability test.
    SaveManager::SetRewardedDisabled(*storage, true);
    network->rewardedAvailable = false;
    // The earlier calls may already have asked for availability, so the count is compared with
    // this snapshot and not with zero.
    const int queries = network->rewardedAvailabilityQueries;
    ads->ShowRewardedVideo("BonusLevelRV");
    EXPECT_EQ(rewards, 2);
    EXPECT_EQ(network->rewardedAvailabilityQueries, queries);
    EXPECT_EQ(AdsShown().size(), 4u);

    // A reward with nobody listening is lost without harm.
    reward.Disconnect();
    // The rewarded switch is still off, so this takes the immediate path again; only the listener
    // is gone, and the count stays at 2.
    ads->ShowRewardedVideo("BonusLevelRV");
    EXPECT_EQ(rewards, 2);
}

// The listener asks the controller for its state from inside the signal. Reading "on" then "off"
// therefore proves that the new value is stored before the signal is raised; the other order would
// give "off", "on".
TEST_F(AdsControllerTest, AvailabilityChangesRaiseVideoLoadedEitherWay) {
    AdsController* ads = StartController();
    Strings seen;
    Connection loaded = Session().ads.OnVideoLoaded.Connect(
        [&] { seen.push_back(AdsController::Instance()->RewardedVideoAvailability() ? "on" : "off"); });
    EXPECT_FALSE(ads->RewardedVideoAvailability());
    network->SetAvailability(true);
    network->SetAvailability(false);
    EXPECT_EQ(seen, (Strings{"on", "off"}));
}

TEST_F(AdsControllerTest, BannerSizeFollowsDpiAndHeightIn32BitFloats) {
    AdsController* ads = StartController();
    struct Case {
        float dpi;
        int height;
        float expected;
    };
    // With s = dpi / 160 and h = height / s, the banner is 32 units high for h up to 400, 50 up to
    // 720 and 90 above, times s in pixels. At 480 dpi and 1920 px that is 50 * 3 = 150 px, and 420
    // * 150 / 1920 = 32.8125. The zero rows must give 0 and not a division by zero.
    const Case cases[] = {
        {160, 1280, 420.0f * 90 / 1280},   // h = 1280: 90
        {480, 1920, 420.0f * 150 / 1920},  // s = 3, h = 640: 50
        {240, 800, 420.0f * 75 / 800},     // s = 1.5, h about 533: 50
        {320, 800, 420.0f * 64 / 800},     // h exactly 400: 32
        {160, 720, 420.0f * 50 / 720},     // h exactly 720: 50
        {0, 1920, 0.0f},                   // no dpi reported
        {160, 0, 0.0f},                    // no screen
    };
    for (const Case& c : cases) {
        app.dpi = c.dpi;
        app.screenHeight = c.height;
        // A new capture for each row, so a line logged for an earlier row cannot satisfy the
        // check.
        Log::ScopedCapture log;
        EXPECT_FLOAT_EQ(ads->BannerSizeY(), c.expected) << c.dpi << " dpi, " << c.height << " px";
        EXPECT_TRUE(log.Contains("banner size = ")) << c.dpi << " dpi, " << c.height << " px";
    }
    app.dpi = 480;
    app.screenHeight = 1920;
    Log::ScopedCapture log;
    ads->BannerSizeY();
    EXPECT_TRUE(log.Contains("banner size = 32.8125"));
}

TEST_F(AdsControllerTest, BannerLoadsOnceAndItsVisibilityFollowsThePlayerOnlyAfterLoading) {
    AdsController* ads = StartController();
    EXPECT_EQ(network->loadBannerCalls, 1);
    EXPECT_EQ(network->bannerSize, BannerSize::Smart);
    EXPECT_EQ(network->bannerPosition, BannerPosition::Bottom);
    EXPECT_EQ(network->bannerPlacementName, ads->bannerPlacement);

    // The loop ends with the banner switched off, and the hide expected on loading further down
    // relies on that.
    for (bool off : {false, true}) {
        SaveManager::SetBannerDisabled(*storage, off);
        ads->UpdateBannerVisibility();
    }
    EXPECT_EQ(network->displayBannerCalls + network->hideBannerCalls, 0)
        << "nothing before the banner loaded";

    Log::ScopedCapture log;
    network->FailBanner(606, "No fill");
    EXPECT_TRUE(log.Contains("BANNER LOAD FAILED. 606 : 606 : No fill"));
    EXPECT_FALSE(ads->BannerLoaded());

    int bannerSignals = 0;
    Connection banner = Session().ads.BannerLoaded.Connect([&] { ++bannerSignals; });
    network->LoadBannerOk();
    EXPECT_TRUE(log.Contains("BANNER LOADED"));
    EXPECT_TRUE(ads->BannerLoaded());
    EXPECT_EQ(bannerSignals, 1) << "the layouts are told";
    EXPECT_EQ(network->hideBannerCalls, 1) << "loading applies the player's switch";
    ads->UpdateBannerVisibility();
    // Every update passes the current choice to the network again, even when it has not changed,
    // so the hide count rises to 2.
    EXPECT_EQ(network->hideBannerCalls, 2);
    SaveManager::SetBannerDisabled(*storage, false);
    ads->UpdateBannerVisibility();
    EXPECT_EQ(network->displayBannerCalls, 1);
}

// A player who switched the banner off does not see it again when it loads at the next start.
TEST_F(AdsControllerTest, ALoadedBannerShowsOnlyWhenThePlayerLeftItOn) {
    for (const bool off : {true, false}) {
        SaveManager::SetBannerDisabled(*storage, off);
        DesktopAdSettings settings;
        settings.fillRate = 1.0f;
        settings.loadDelaySeconds = 0.5f;
        auto desktop = std::make_shared<DesktopAdNetwork>(settings);
        AdService::Install(desktop);
        GameObject* object = GameObject::Create("Ads");
        AdsController* ads = object->AddComponent<AdsController>();
        // Sixty frames make about one second, well past the half-second load delay.
        engine->StepFrames(60, 1.0f / 60);
        ASSERT_TRUE(ads->BannerLoaded()) << (off ? "off" : "on");
        EXPECT_EQ(desktop->BannerShown(), !off) << (off ? "off" : "on");
        Destroy(object);
        // Gives the engine a frame to finish the removal before the next round adds its own
        // controller; two alive at once would run into the one-controller rule.
        engine->Step(0.0f);
    }
}

TEST_F(AdsControllerTest, OneControllerLivesAcrossSceneLoadsAndOnlyWhileEnabledHearsTheService) {
    SceneManager::Register(0, [] { GameObject::Create("Ads")->AddComponent<AdsController>(); });
    SceneManager::Register(1, [] { GameObject::Create("Other"); });
    SceneManager::LoadScene(0);
    engine->Step(0.0f);
    AdsController* first = AdsController::Instance();
    ASSERT_NE(first, nullptr);
    first->interTimer = 5.0f;

    SceneManager::LoadScene(1);
    engine->Step(1.0f);
    SceneManager::LoadScene(0);  // brings a second controller, which removes itself
    engine->Step(1.0f);
    // A zero-length step lets the copy's removal complete without moving the timer, which stays at
    // 5 + 1 + 1 = 7.
    engine->Step(0.0f);
    EXPECT_EQ(AdsController::Instance(), first);
    EXPECT_EQ(FindObjectsOfType<AdsController>().size(), 1u);
    EXPECT_EQ(first->interTimer, 7.0f) << "the timer counts across both scenes";
    EXPECT_EQ(network->loadBannerCalls, 1) << "the copy started nothing";

    // The survivor must still be subscribed after the scene changes and the copy's removal.
    network->SetAvailability(true);
    EXPECT_TRUE(first->RewardedVideoAvailability());
    first->gameObject().SetActive(false);
    network->SetAvailability(false);
    EXPECT_TRUE(first->RewardedVideoAvailability()) << "disabled: unsubscribed";
    first->gameObject().SetActive(true);
    // The same value is sent again because the first signal came while the controller was disabled
    // and left its stored state at true.
    network->SetAvailability(false);
    EXPECT_FALSE(first->RewardedVideoAvailability());
}

}  // namespace
}  // namespace hueleaf
