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

// Runs the whole remote-config chain against scripted services and checks what the apply step
// writes. A test fills config->remoteValues, calls the loader's static entry points and steps the
// engine, because the apply waits for a frame. The results are then read from three places: the ad
// controller's fields, the session's tuning and the hint balance in storage. The scripted services
// also count fetches and dependency checks, and can hold their completions so that a test picks
// the moment and thread on which they finish.
class RemoteConfigLoaderTest : public test::AdsSceneTest {
  protected:
    // A controller whose scene-set values differ from every remote default.
    AdsController* SceneController() {
        // StartController steps one frame before it returns, so the values below are written after
        // the controller's first frame.
        AdsController* ads = StartController();
        ads->isInterstitialEnableLevelEnd = ads->isInterstitialEnableMainMenu =
            ads->isInterstitialEnableLevelStart = true;
        // 99 is neither the default 20 nor a value any test sends, so a 99 read later means that
        // nothing wrote the field.
        ads->interstitialMINInterval = 99;
        return ads;
    }
    // One whole run of the chain, applied at the next frame.
    void FetchAndApply(bool forceRefresh = true) {
        // With forceRefresh true, a second call in the same test fetches and applies again; with
        // false it would only call back. The step is needed because the values are not written
        // inside the call itself.
        RemoteConfigLoader::RemoteConfigActivateFetched([] {}, forceRefresh);
        engine->Step(0.0f);
    }
};

TEST_F(RemoteConfigLoaderTest, WithNoNetworkTheDefaultsAreApplied) {
    // Must come before the fetch: it takes the place of the scripted config that SetUp installed.
    RemoteConfigService::Install(std::make_shared<OfflineRemoteConfig>());
    AdsController* ads = SceneController();
    // These three start away from their defaults, so the 0, false and 0 expected below prove that
    // the apply wrote them.
    Session().tuning.iconNum = 3;
    Session().tuning.sharingHint = true;
    Session().tuning.countToBonus = 4;
    std::vector<int32_t> balances;
    // Connected before the apply, since the grant is announced while it runs. The list must end as
    // exactly {2}: a second announcement, or one of the old balance, would fail the test.
    Connection balance = Session().hints.BalanceChanged.Connect([&](int32_t b) { balances.push_back(b); });
    Log::ScopedCapture log;
    FetchAndApply();

    EXPECT_FALSE(ads->isInterstitialEnableLevelEnd);
    EXPECT_FALSE(ads->isInterstitialEnableMainMenu);
    EXPECT_FALSE(ads->isInterstitialEnableLevelStart);
    EXPECT_EQ(ads->interstitialMINInterval, 20);
    EXPECT_EQ(Session().tuning.countToBonus, 0);
    EXPECT_EQ(SaveManager::GetHintCount(*storage), 2);
    EXPECT_TRUE(SaveManager::GetFirstHintsAdded(*storage));
    EXPECT_EQ(balances, std::vector<int32_t>{2}) << "the hint counters hear of the grant";
    EXPECT_EQ(Session().tuning.iconNum, 0);
    EXPECT_FALSE(Session().tuning.sharingHint);
    EXPECT_TRUE(log.Contains("RemoteConfig fetch status : Failure"));
    // A failed fetch still finishes the chain and sets this flag, so code waiting on it does not
    // wait forever when offline.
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
    // Indexes follow the key list above: 3 is the minimum interval, 0 the level-end flag. The type
    // matters as well as the value, as the interval is registered as a 64-bit integer and the flag
    // as the text "false".
    EXPECT_EQ(config->defaults[3].second, ConfigDefault{int64_t{20}});
    EXPECT_EQ(config->defaults[0].second, ConfigDefault{std::string("false")});
    EXPECT_EQ(config->settings.minimumFetchIntervalInMilliseconds, 5000u);
    EXPECT_EQ(config->settings.fetchTimeoutInMilliseconds, 0u);
}

// Each case sends a good document with one key spoiled. Only that key's target may keep its old
// value, and the keys applied after it must still arrive.
TEST_F(RemoteConfigLoaderTest, ABadValueKeepsItsTargetWithALogLineAndTheLaterOnesAreApplied) {
    // What the scene and the session hold before the apply, and what the good document writes.
    struct Targets {
        bool levelEnd, mainMenu, levelStart;
        int32_t interval, bonus, balance, icon;
        bool sharing;
    };
    const Targets before{false, false, false, 99, 0, 0, 0, false};
    // Each value differs from its counterpart in `before`, so a skipped write cannot pass for a
    // good one.
    const Targets applied{true, true, true, 45, 3, 5, 1, true};
    struct Case {
        const char* key;
        const char* value;
        const char* logged;  // what the log line says besides the key
    };
    // The numbers cover different refusals: 99999999999999999999 is too big even for 64 bits,
    // 2147483648 is one past the int32 maximum, and -2147483648 fits an int32 but is negative.
    const Case cases[] = {
        {"interstitial_level_end", "maybe", "keeps false"},
        {"interstitial_min_interval", "NaN", "keeps 99"},
        {"interstitial_min_interval", "-1", "keeps 99"},
        {"interstitial_min_interval", "1.5", "keeps 99"},
        {"interstitial_min_interval", "99999999999999999999", "keeps 99"},
        {"interstitial_min_interval", "", "keeps 99"},
        {"bonus_level_offer", "-3", "keeps 0"},
        {"bonus_level_offer", "1e3", "keeps 0"},
        {"hint_start_balance", "-5", "the default 2 is used"},
        {"hint_start_balance", "NaN", "the default 2 is used"},
        {"hint_start_balance", "2147483648", "the default 2 is used"},
        {"hint_icon_option", "-2147483648", "keeps 0"},
        {"hint_icon_option", "one", "keeps 0"},
        {"sharing_hint", "\x01\x02yes please", "keeps false"},
    };
    AdsController* ads = SceneController();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.key << " = \"" << c.value << '"');
        // The mark that the starting hints were given lives in the store. With the previous case's
        // store, no grant would happen and the balance check would see the old number.
        storage->SetStore(std::make_shared<MemoryPreferenceStore>());
        session = ProvideFreshSession();  // a new run's values, with the same controller
        // The fresh session does not know the controller made before the loop. Without this line
        // the apply would find no ad controller and skip the interstitial values.
        Session().singletons.ads = ads;
        // The controller outlives each case, so its fields still hold what the last apply wrote
        // and are put back by hand.
        ads->isInterstitialEnableLevelEnd = ads->isInterstitialEnableMainMenu =
            ads->isInterstitialEnableLevelStart = false;
        ads->interstitialMINInterval = 99;
        // The flags are deliberately spelled in different ways (true, TRUE, 1, yes), all of which
        // must read as true.
        config->remoteValues = {{"interstitial_level_end", "true"}, {"interstitial_main_menu", "TRUE"},
                                {"interstitial_level_start", "1"},  {"interstitial_min_interval", "45"},
                                {"bonus_level_offer", "3"},         {"hint_start_balance", "5"},
                                {"hint_icon_option", "1"},          {"sharing_hint", "yes"}};
        config->remoteValues[c.key] = c.value;
        Log::ScopedCapture log;
        FetchAndApply();

        // A std::string, so that the comparison with `name` below compares text and not pointers.
        const std::string key = c.key;
        // Picks the expected value by key. In the case bonus_level_offer = "-3", countToBonus must
        // stay 0 while the interval becomes 45 and the icon 1.
        auto expect = [&](const char* name, auto got, auto good, auto old) {
            EXPECT_EQ(got, key == name ? old : good) << name;
        };
        expect("interstitial_level_end", ads->isInterstitialEnableLevelEnd, applied.levelEnd,
               before.levelEnd);
        expect("interstitial_main_menu", ads->isInterstitialEnableMainMenu, applied.mainMenu,
               before.mainMenu);
        expect("interstitial_level_start", ads->isInterstitialEnableLevelStart, applied.levelStart,
               before.levelStart);
        expect("interstitial_min_interval", ads->interstitialMINInterval, applied.interval, before.interval);
        expect("bonus_level_offer", Session().tuning.countToBonus, applied.bonus, before.bonus);
        // The balance is the exception to keeping the old value: a bad one grants the default 2,
        // and the grant still counts as the one starting grant.
        expect("hint_start_balance", SaveManager::GetHintCount(*storage), applied.balance, 2);
        EXPECT_TRUE(SaveManager::GetFirstHintsAdded(*storage));
        expect("hint_icon_option", Session().tuning.iconNum, applied.icon, before.icon);
        expect("sharing_hint", Session().tuning.sharingHint, applied.sharing, before.sharing);

        int named = 0;
        // Key and outcome must stand in the same line, and the capture is new for each case, so
        // lines of earlier cases are not counted.
        for (const LogLine& line : log.Lines())
            if (line.text.find(key) != std::string::npos && line.text.find(c.logged) != std::string::npos)
                ++named;
        EXPECT_EQ(named, 1) << "one log line names the key and what it keeps";
        EXPECT_FALSE(log.Contains("\x01")) << "control bytes of a remote value are not logged";
    }
}

TEST_F(RemoteConfigLoaderTest, AStartingBalanceOverTheCapGrantsTheCap) {
    SceneController();
    // One past the cap, and the largest int32.
    for (const char* balance : {"1001", "2147483647"}) {
        SCOPED_TRACE(balance);
        storage->SetStore(std::make_shared<MemoryPreferenceStore>());
        config->remoteValues = {{"hint_start_balance", balance}, {"hint_icon_option", "1"}};
        Log::ScopedCapture log;
        FetchAndApply();
        EXPECT_EQ(SaveManager::GetHintCount(*storage), SaveManager::kMaxHintStartBalance);
        EXPECT_TRUE(log.Contains(std::string("hint_start_balance ") + balance + " is over 1000"));
        EXPECT_EQ(Session().tuning.iconNum, 1);
        // The cap limits the starting grant only; later additions may take the balance past it,
        // here to 1001.
        SaveManager::AddHintCount(*storage, 1);  // a rewarded video after the grant
        EXPECT_EQ(SaveManager::GetHintCount(*storage), SaveManager::kMaxHintStartBalance + 1);
    }
    storage->SetStore(std::make_shared<MemoryPreferenceStore>());
    config->remoteValues = {{"hint_start_balance", "1000"}};
    FetchAndApply();
    EXPECT_EQ(SaveManager::GetHintCount(*storage), 1000) << "the cap itself is granted as it is";
}

TEST_F(RemoteConfigLoaderTest, StartingBalanceIsGrantedOnceAcrossApplies) {
    SceneController();
    config->remoteValues = {{"hint_start_balance", "2"}};
    FetchAndApply();
    EXPECT_EQ(SaveManager::GetHintCount(*storage), 2);
    // A balance of 0 must not look like a player who was never given hints: the stored mark
    // decides, not the count.
    SaveManager::SetHintCount(*storage, 0);  // the player spends both
    config->remoteValues = {{"hint_start_balance", "5"}};
    FetchAndApply();
    EXPECT_EQ(SaveManager::GetHintCount(*storage), 0);
    // Two fetches show that the second chain really ran, so the 0 above is not due to a skipped
    // refresh.
    EXPECT_EQ(config->fetchCount, 2);
}

TEST_F(RemoteConfigLoaderTest, WithoutForceRefreshACompletedFetchOnlyCallsBack) {
    SceneController();
    int calls = 0;
    // Nothing has been fetched yet, so even without forceRefresh this call starts a fetch.
    RemoteConfigLoader::RemoteConfigActivateFetched([&] { ++calls; }, false);
    EXPECT_EQ(calls, 0) << "called once the fetch is done, not before";
    engine->Step(0.0f);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(config->fetchCount, 1);

    RemoteConfigLoader::RemoteConfigActivateFetched([&] { ++calls; }, false);
    // No frame is stepped in between: once a fetch is done, the callback runs inside the call.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(config->fetchCount, 1);
    EXPECT_EQ(platform->checkCount, 1);
}

TEST_F(RemoteConfigLoaderTest, ServiceThreadsCompleteButTheApplyRunsOnTheMainThread) {
    AdsController* ads = SceneController();
    config->remoteValues = {{"interstitial_min_interval", "30"}};
    // Held completions keep the chain waiting until RunHeld is called, here from a worker thread.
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
        // Joining in each round means the worker and the test never touch the scripted services at
        // the same time, and the checks below see all its work.
        worker.join();
    }
    EXPECT_EQ(ads->interstitialMINInterval, 99) << "nothing written off the main thread";
    EXPECT_FALSE(RemoteConfigLoader::State().activateFetched);

    engine->Step(0.0f);
    EXPECT_EQ(ads->interstitialMINInterval, 30);
    EXPECT_TRUE(callbackOnMain);
    // Only one frame was stepped, so the nested callback ran during the outer one. A lock that
    // could not be re-entered would hang here.
    EXPECT_EQ(nested, 1);
}

TEST_F(RemoteConfigLoaderTest, EachInitializeBeforeTheCheckEndsStartsOneAndEachCompletionCallsTheWaiting) {
    platform->completions.hold = true;
    // An unavailable status is used to show that initialization still counts as finished and that
    // the failure is what gets remembered.
    platform->status = DependencyStatus::UnavailableMissing;
    std::vector<DependencyStatus> seen;
    RemoteConfigLoader::Initialize([&](DependencyStatus s) { seen.push_back(s); });
    RemoteConfigLoader::Initialize([&](DependencyStatus s) { seen.push_back(s); });
    EXPECT_EQ(platform->checkCount, 2);
    EXPECT_TRUE(seen.empty());
    ASSERT_EQ(platform->completions.RunHeld(), 2);
    // Two checks with two callbacks must give 2 answers, not 4: the waiting list is emptied by the
    // first completion.
    EXPECT_EQ(seen.size(), 2u) << "the first completion called both; the second found none waiting";
    EXPECT_TRUE(RemoteConfigLoader::State().initialized);
    EXPECT_EQ(RemoteConfigLoader::State().dependencyStatus, DependencyStatus::UnavailableMissing);

    // Completions are still held, so an answer here can only come from the remembered status.
    RemoteConfigLoader::Initialize([&](DependencyStatus s) { seen.push_back(s); });
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(platform->checkCount, 2) << "known: answered at once";
}

// No controller is ever started here, so the session has none when the values are applied.
TEST_F(RemoteConfigLoaderTest, WithoutAnAdControllerOnlyItsValuesAreSkipped) {
    config->remoteValues = {
        {"bonus_level_offer", "3"}, {"hint_start_balance", "5"}, {"sharing_hint", "true"}};
    int calls = 0;
    Log::ScopedCapture log;
    RemoteConfigLoader::RemoteConfigActivateFetched([&] { ++calls; }, true);
    engine->Step(0.0f);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(log.Contains("no ad controller"));
    EXPECT_EQ(Session().tuning.countToBonus, 3);
    EXPECT_EQ(SaveManager::GetHintCount(*storage), 5);
    EXPECT_TRUE(Session().tuning.sharingHint);
}

TEST(RemoteConfigParse, FlagTexts) {
    struct Case {
        const char* text;
        std::optional<bool> value;
    };
    // Case and surrounding white space are ignored, but the whole word must match, so "truee" is
    // refused. An unreadable text gives nullopt and not false, which lets the apply tell a bad
    // value from a real "off".
    for (const Case& c : {Case{"true", true}, Case{" YES ", true}, Case{"1", true}, Case{"On", true},
                          Case{"false", false}, Case{"0", false}, Case{"\tno\n", false}, Case{"OFF", false},
                          Case{"", std::nullopt}, Case{"maybe", std::nullopt}, Case{"2", std::nullopt},
                          Case{"truee", std::nullopt}, Case{"NaN", std::nullopt}}) {
        EXPECT_EQ(RemoteConfigLoader::ParseFlag(c.text), c.value) << '"' << c.text << '"';
        // Only texts the parser accepts are compared with the service's own reading.
        if (c.value) {
            EXPECT_EQ(*c.value, ConfigValue{c.text}.BooleanValue()) << "as the service reads it";
        }
    }
}

TEST(RemoteConfigParse, Int32Texts) {
    struct Case {
        const char* text;
        std::optional<int32_t> value;
    };
    // A single leading sign and outer spaces are allowed, and the whole text must be digits after
    // that: "12a" is refused, not cut to 12. 2147483647 passes and one more gives nullopt, with no
    // wrapping.
    for (const Case& c : {Case{"20", 20}, Case{" -5 ", -5}, Case{"+7", 7}, Case{"2147483647", 2147483647},
                          Case{"2147483648", std::nullopt}, Case{"abc", std::nullopt},
                          Case{"12a", std::nullopt}, Case{"1.5", std::nullopt}, Case{"", std::nullopt},
                          Case{"+", std::nullopt}, Case{"--1", std::nullopt}, Case{"+-5", std::nullopt}}) {
        EXPECT_EQ(RemoteConfigLoader::ParseInt32(c.text), c.value) << '"' << c.text << '"';
    }
}

}  // namespace
}  // namespace hueleaf
