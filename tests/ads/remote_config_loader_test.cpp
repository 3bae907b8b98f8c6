// The remote configuration's loader with scripted services: defaults with no network, the apply
// order and where it stops, the callbacks and their re-entrant locks, and the apply step brought
// onto the main thread.
#include <gtest/gtest.h>

#include <thread>

#include "ads_scene_fixture.h"
#include "platform/log.h"

namespace hueleaf {
namespace {

using Strings = std::vector<std::string>;

class RemoteConfigLoaderTest : public test::AdsSceneTest {
  protected:
    // A controller whose scene-set values differ from every remote default.
    AdsController* SceneController() {
        AdsController* ads = StartController();
        ads->isInterstitialEnableLevelEnd = ads->isInterstitialEnableMainMenu =
            ads->isInterstitialEnableLevelStart = true;
        ads->interstitialMINInterval = 99;
        return ads;
    }
    // One whole run of the chain, applied at the next frame.
    void FetchAndApply(bool forceRefresh = true) {
        RemoteConfigLoader::RemoteConfigActivateFetched([] {}, forceRefresh);
        engine->Step(0.0f);
    }
};

TEST_F(RemoteConfigLoaderTest, WithNoNetworkTheDefaultsAreApplied) {
    RemoteConfigService::Install(std::make_shared<OfflineRemoteConfig>());
    AdsController* ads = SceneController();
    Session().tuning.iconNum = 3;
    Session().tuning.sharingHint = true;
    Session().tuning.countToBonus = 4;
    std::vector<int32_t> balances;
    Connection balance = Session().hints.BalanceChanged.Connect([&](int32_t b) { balances.push_back(b); });
    Log::ScopedCapture log;
    FetchAndApply();

    EXPECT_FALSE(ads->isInterstitialEnableLevelEnd);
    EXPECT_FALSE(ads->isInterstitialEnableMainMenu);
    EXPECT_FALSE(ads->isInterstitialEnableLevelStart);
    EXPECT_EQ(ads->interstitialMINInterval, 20);
    EXPECT_EQ(Session().tuning.countToBonus, 0);
    EXPECT_EQ(SaveManager::GetHintCount(), 2);
    EXPECT_TRUE(SaveManager::GetFirstHintsAdded());
    EXPECT_EQ(balances, std::vector<int32_t>{2}) << "the hint counters hear of the grant";
    EXPECT_EQ(Session().tuning.iconNum, 0);
    EXPECT_FALSE(Session().tuning.sharingHint);
    EXPECT_TRUE(log.Contains("RemoteConfig fetch status : Failure"));
    EXPECT_TRUE(RemoteConfigLoader::State().activateFetched);
}

TEST_F(RemoteConfigLoaderTest, RegistersTheTenDefaultsInOrderWithItsSettings) {
    SceneController();
    FetchAndApply();
    Strings keys;
    for (const auto& [key, value] : config->defaults) keys.push_back(key);
    EXPECT_EQ(keys, (Strings{"interstitial_level_end", "interstitial_main_menu", "interstitial_level_start",
                             "interstitial_min_interval", "hint_start_balance", "hint_icon_option",
                             "bonus_level_offer", "sharing_hint", "idfa_permission_ask_placement",
                             "idfa_permission_ask"}));
    EXPECT_EQ(config->defaults[3].second, ConfigDefault{int64_t{20}});
    EXPECT_EQ(config->defaults[0].second, ConfigDefault{std::string("false")});
    EXPECT_EQ(config->settings.minimumFetchIntervalInMilliseconds, 5000u);
    EXPECT_EQ(config->settings.fetchTimeoutInMilliseconds, 0u);
}

TEST_F(RemoteConfigLoaderTest, AValueThatDoesNotParseStopsTheApplyThere) {
    struct Case {
        const char* badKey;
        const char* badValue;
        bool intervalWritten, bonusWritten, hintsGranted, iconWritten;
    };
    const Case cases[] = {
        {"interstitial_min_interval", "abc", false, false, false, false},
        {"bonus_level_offer", "abc", true, false, false, false},
        {"hint_start_balance", "abc", true, true, false, false},
        {"hint_start_balance", "-5", true, true, false, false},  // no negative balance
        {"hint_icon_option", "abc", true, true, true, false},
    };
    AdsController* ads = SceneController();
    for (const Case& c : cases) {
        SaveManager::SetStore(std::make_shared<MemoryPreferenceStore>());
        session = ProvideFreshSession();  // a new run's values, with the same controller
        Session().singletons.ads = ads;
        ads->interstitialMINInterval = 99;
        ads->isInterstitialEnableLevelEnd = ads->isInterstitialEnableMainMenu =
            ads->isInterstitialEnableLevelStart = false;
        config->remoteValues = {{"interstitial_level_end", "true"}, {"interstitial_main_menu", "TRUE"},
                                {"interstitial_level_start", "1"},  {"interstitial_min_interval", "45"},
                                {"bonus_level_offer", "3"},         {"hint_start_balance", "5"},
                                {"hint_icon_option", "1"},          {"sharing_hint", "yes"}};
        config->remoteValues[c.badKey] = c.badValue;
        FetchAndApply();
        EXPECT_TRUE(ads->isInterstitialEnableLevelEnd && ads->isInterstitialEnableMainMenu &&
                    ads->isInterstitialEnableLevelStart)
            << c.badKey << ": the switches come first";
        EXPECT_EQ(ads->interstitialMINInterval, c.intervalWritten ? 45 : 99) << c.badKey;
        EXPECT_EQ(Session().tuning.countToBonus, c.bonusWritten ? 3 : 0) << c.badKey;
        EXPECT_EQ(SaveManager::GetHintCount(), c.hintsGranted ? 5 : 0) << c.badKey;
        EXPECT_EQ(SaveManager::GetFirstHintsAdded(), c.hintsGranted) << c.badKey;
        EXPECT_EQ(Session().tuning.iconNum, c.iconWritten ? 1 : 0) << c.badKey;
        EXPECT_FALSE(Session().tuning.sharingHint) << c.badKey;
    }
}

TEST_F(RemoteConfigLoaderTest, StartingBalanceIsGrantedOnceAcrossApplies) {
    SceneController();
    config->remoteValues = {{"hint_start_balance", "2"}};
    FetchAndApply();
    EXPECT_EQ(SaveManager::GetHintCount(), 2);
    SaveManager::SetHintCount(0);  // the player spends both
    config->remoteValues = {{"hint_start_balance", "5"}};
    FetchAndApply();
    EXPECT_EQ(SaveManager::GetHintCount(), 0);
    EXPECT_EQ(config->fetchCount, 2);
}

TEST_F(RemoteConfigLoaderTest, WithoutForceRefreshACompletedFetchOnlyCallsBack) {
    SceneController();
    int calls = 0;
    RemoteConfigLoader::RemoteConfigActivateFetched([&] { ++calls; }, false);
    EXPECT_EQ(calls, 0) << "called once the fetch is done, not before";
    engine->Step(0.0f);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(config->fetchCount, 1);

    RemoteConfigLoader::RemoteConfigActivateFetched([&] { ++calls; }, false);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(config->fetchCount, 1);
    EXPECT_EQ(platform->checkCount, 1);
}

TEST_F(RemoteConfigLoaderTest, ServiceThreadsCompleteButTheApplyRunsOnTheMainThread) {
    AdsController* ads = SceneController();
    config->remoteValues = {{"interstitial_min_interval", "30"}};
    config->completions.hold = true;
    platform->completions.hold = true;
    bool callbackOnMain = false;
    int nested = 0;
    RemoteConfigLoader::RemoteConfigActivateFetched(
        [&] {
            callbackOnMain = MainThread::IsMainThread();
            // Re-entering from a callback, with the lock held: the fetch counts as done already.
            RemoteConfigLoader::RemoteConfigActivateFetched([&] { ++nested; }, false);
        },
        true);

    // The service's threads: the dependency check, then the defaults, then the fetch.
    for (int stage = 0; stage < 3; ++stage) {
        std::thread worker([&] {
            platform->completions.RunHeld();
            config->completions.RunHeld();
        });
        worker.join();
    }
    EXPECT_EQ(ads->interstitialMINInterval, 99) << "nothing written off the main thread";
    EXPECT_FALSE(RemoteConfigLoader::State().activateFetched);

    engine->Step(0.0f);
    EXPECT_EQ(ads->interstitialMINInterval, 30);
    EXPECT_TRUE(callbackOnMain);
    EXPECT_EQ(nested, 1);
}

TEST_F(RemoteConfigLoaderTest, EachInitializeBeforeTheCheckEndsStartsOneAndEachCompletionCallsTheWaiting) {
    platform->completions.hold = true;
    platform->status = DependencyStatus::UnavailableMissing;
    std::vector<DependencyStatus> seen;
    RemoteConfigLoader::Initialize([&](DependencyStatus s) { seen.push_back(s); });
    RemoteConfigLoader::Initialize([&](DependencyStatus s) { seen.push_back(s); });
    EXPECT_EQ(platform->checkCount, 2);
    EXPECT_TRUE(seen.empty());
    ASSERT_EQ(platform->completions.RunHeld(), 2);
    EXPECT_EQ(seen.size(), 2u) << "the first completion called both; the second found none waiting";
    EXPECT_TRUE(RemoteConfigLoader::State().initialized);
    EXPECT_EQ(RemoteConfigLoader::State().dependencyStatus, DependencyStatus::UnavailableMissing);

    RemoteConfigLoader::Initialize([&](DependencyStatus s) { seen.push_back(s); });
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(platform->checkCount, 2) << "known: answered at once";
}

TEST_F(RemoteConfigLoaderTest, WithoutAnAdControllerTheApplyWritesNothing) {
    config->remoteValues = {{"bonus_level_offer", "3"}, {"hint_start_balance", "5"}};
    int calls = 0;
    RemoteConfigLoader::RemoteConfigActivateFetched([&] { ++calls; }, true);
    engine->Step(0.0f);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Session().tuning.countToBonus, 0);
    EXPECT_FALSE(SaveManager::GetFirstHintsAdded());
}

TEST(RemoteConfigParse, Int32Texts) {
    struct Case {
        const char* text;
        std::optional<int32_t> value;
    };
    for (const Case& c : {Case{"20", 20}, Case{" -5 ", -5}, Case{"+7", 7}, Case{"2147483647", 2147483647},
                          Case{"2147483648", std::nullopt}, Case{"abc", std::nullopt},
                          Case{"12a", std::nullopt}, Case{"1.5", std::nullopt}, Case{"", std::nullopt},
                          Case{"+", std::nullopt}, Case{"--1", std::nullopt}, Case{"+-5", std::nullopt}}) {
        EXPECT_EQ(RemoteConfigLoader::ParseInt32(c.text), c.value) << '"' << c.text << '"';
    }
}

}  // namespace
}  // namespace hueleaf
