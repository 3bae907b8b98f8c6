// A headless engine with scripted ad, analytics and remote-config services installed, a fresh
// preference store and a fresh game session (every run-wide value at its start-of-run state).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ads/ads_controller.h"
#include "ads/anal_manager.h"
#include "ads/remote_config_loader.h"
#include "catalog/catalog_storage.h"
#include "catalog/save_manager.h"
#include "engine/engine.h"
#include "platform/application.h"
#include "platform/preferences.h"
#include "recording_analytics.h"
#include "scripted_ad_network.h"
#include "scripted_remote_config.h"
#include "session/game_session.h"

namespace hueleaf::test {

class AdsSceneTest : public ::testing::Test {
  protected:
    void SetUp() override {
        AdService::Install(network);
        AnalyticsService::Install(analytics);
        InstallTrackerService::Install(tracker);
        RemoteConfigService::Install(config);
        PlatformServices::Install(platform);
        storage->SetStore(std::make_shared<MemoryPreferenceStore>());
        Application::Set(&app);
        NewRun();
    }
    void TearDown() override {
        engine.reset();
        session.reset();
        MainThread::Drain();
        AdService::Install(nullptr);
        AnalyticsService::Install(nullptr);
        InstallTrackerService::Install(nullptr);
        RemoteConfigService::Install(nullptr);
        PlatformServices::Install(nullptr);
        Application::Set(nullptr);
    }

    // A fresh engine with a fresh session: every run-wide value back at its start-of-run state.
    void NewRun() {
        engine.reset();
        engine = std::make_unique<Engine>();
        session = ProvideFreshSession();
        ProvideService(storage);
    }

    // A controller on its own object, started (its first frame has run).
    AdsController* StartController() {
        AdsController* ads = GameObject::Create("Ads")->AddComponent<AdsController>();
        engine->Step(0.0f);
        return ads;
    }

    // "Type/Placement/State" of every "Ads_Shown" sent so far.
    std::vector<std::string> AdsShown() const {
        std::vector<std::string> out;
        for (const RecordedEvent& e : analytics->events) {
            if (e.name != "Ads_Shown") continue;
            std::string text;
            for (const AnalyticsParameter& p : e.parameters) {
                text += (text.empty() ? "" : "/") + std::get<std::string>(p.value);
            }
            out.push_back(text);
        }
        return out;
    }

    std::shared_ptr<ScriptedAdNetwork> network = std::make_shared<ScriptedAdNetwork>();
    std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
    std::shared_ptr<RecordingInstallTracker> tracker = std::make_shared<RecordingInstallTracker>();
    std::shared_ptr<ScriptedRemoteConfig> config = std::make_shared<ScriptedRemoteConfig>();
    std::shared_ptr<ScriptedPlatformServices> platform = std::make_shared<ScriptedPlatformServices>();
    HeadlessApplication app;
    std::unique_ptr<Engine> engine;
    std::shared_ptr<GameSession> session;
    // The test's catalog storage, handed to every engine with its session.
    std::shared_ptr<CatalogStorage> storage = std::make_shared<CatalogStorage>();
};

}  // namespace hueleaf::test
