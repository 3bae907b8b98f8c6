// The desktop services wired as the app wires them, on a scratch data folder: the logger's start
// runs the whole remote-config chain against the bundled config file and leaves the kept values,
// the install record and the analytics log in the data folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "ads_scene_fixture.h"
#include "backends/ads_services/desktop_ads_services.h"
#include "http_test_server.h"
#include "test_support.h"

namespace hueleaf {
namespace {

class AdsDesktopServices : public test::AdsSceneTest {
  protected:
    DesktopAdsServicesSettings Settings(std::string remoteConfigUrl) {
        DesktopAdsServicesSettings s;
        s.dataDir = folder.path();
        s.remoteConfigUrl = std::move(remoteConfigUrl);
        return s;
    }
    static MainThreadPoster Main() {
        return [](std::function<void()> task) { MainThread::Post(std::move(task)); };
    }
    // Runs frames until the remote values have been applied.
    void RunUntilApplied() {
        ASSERT_TRUE(test::WaitUntil([&] {
            engine->Step(1.0f / 60);
            return RemoteConfigLoader::State().activateFetched;
        }));
    }

    test::ScratchFolder folder{"ads-services"};
};

TEST_F(AdsDesktopServices, LoggerStartAppliesTheBundledConfigAndFillsTheDataFolder) {
    DesktopAdsServices services(Settings(DesktopAdsServices::BundledRemoteConfigUrl(
                                    std::string(HUELEAF_SOURCE_DIR) + "/assets/bucket")),
                                Main());
    AdsController* ads = StartController();
    GameObject::Create("Analytics")->AddComponent<AnalManager>();
    RunUntilApplied();

    EXPECT_TRUE(ads->isInterstitialEnableLevelEnd);
    EXPECT_EQ(ads->interstitialMINInterval, 60);
    EXPECT_EQ(SaveManager::GetHintCount(*storage), 3);
    EXPECT_EQ(Session().tuning.countToBonus, 3);
    EXPECT_TRUE(Session().tuning.sharingHint);
    EXPECT_TRUE(std::filesystem::exists(folder.File("install.json")));
    EXPECT_NE(test::ReadText(folder.File("remote_config.json")).find("\"interstitial_min_interval\": \"60\""),
              std::string::npos);

    AnalManager::Instance()->LogLevelStart("7", "Animals", "Start", SaveManager::GetHintCount(*storage));
    EXPECT_NE(test::ReadText(folder.File("analytics.jsonl")).find("{\"name\":\"HintBalance\",\"value\":3}"),
              std::string::npos);
}

// Without a network the desktop ad network fills nothing, as a phone's would: every load stays
// empty however sure the fill rate.
TEST_F(AdsDesktopServices, OfflineNoAdvertEverLoads) {
    for (const bool offline : {false, true}) {
        SCOPED_TRACE(offline);
        DesktopAdsServicesSettings settings = Settings("");
        settings.offline = offline;
        settings.ads.fillRate = 1.0f;
        settings.ads.loadDelaySeconds = 0.1f;
        DesktopAdsServices services(settings, Main());
        DesktopAdNetwork& network = services.AdNetwork();
        network.LoadInterstitial();
        network.LoadBanner(BannerSize::Smart, BannerPosition::Bottom, "2600001");
        for (int i = 0; i < 30; ++i) network.Update(0.05f);
        EXPECT_EQ(network.IsInterstitialReady(), !offline);
        EXPECT_EQ(network.IsRewardedVideoAvailable(), !offline);
    }
}

TEST_F(AdsDesktopServices, AServerAnswering500LeavesTheDefaultsOnAFirstRun) {
    test::HttpTestServer server([](const test::HttpTestServer::Request&) {
        return test::HttpTestServer::Reply{500, "{\"interstitial_min_interval\":\"5\"}"};
    });
    DesktopAdsServices services(Settings(server.Url("/remote_config.json")), Main());
    AdsController* ads = StartController();
    ads->interstitialMINInterval = 99;
    GameObject::Create("Analytics")->AddComponent<AnalManager>();
    RunUntilApplied();
    EXPECT_EQ(ads->interstitialMINInterval, 20);
    EXPECT_EQ(SaveManager::GetHintCount(*storage), 2);
    EXPECT_FALSE(std::filesystem::exists(folder.File("remote_config.json")));
}

}  // namespace
}  // namespace hueleaf
