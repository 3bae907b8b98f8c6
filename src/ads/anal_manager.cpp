/*
 * Builds the named analytics events and passes them to the analytics service, and lets the first
 * logger to wake start the remote configuration and the install tracker. Each named event goes
 * through LogEvent, which uses no component state, so logging does not depend on a living logger.
 */
#include "ads/anal_manager.h"

#include "ads/remote_config_loader.h"
#include "platform/install_tracker.h"

namespace hueleaf {

void AnalyticsEvents::LogEvent(const std::string& eventName, const AnalyticsParameters& parameters) const {
    AnalyticsService::Get().LogEvent(eventName, parameters);
}

void AnalyticsEvents::LogLevelStart(const std::string& number, const std::string& category,
                                    const std::string& state, int32_t hintBalance) const {
    // The balance is widened to 64 bits to give the parameter an explicit integer type; the others
    // are text.
    LogEvent("Level_Start", {{"Number", number},
                             {"State", state},
                             {"Category", category},
                             {"HintBalance", int64_t{hintBalance}}});
}

void AnalyticsEvents::LogLevelEnd(const std::string& number, const std::string& category,
                                  const std::string& state) const {
    LogEvent("Level_End", {{"Number", number}, {"Category", category}, {"State", state}});
}

void AnalyticsEvents::LogAdsShown(const std::string& type, const std::string& placement,
                                  const std::string& state) const {
    LogEvent("Ads_Shown", {{"Type", type}, {"Placement", placement}, {"State", state}});
}

void AnalyticsEvents::LogIdfaStatus(const std::string& status) const {
    LogEvent("IDFAPermission", {{"State", status}});
}

AnalManagerInstance AnalManager::Instance() {
    // Without a session this stays a null logger that reads false, yet its logging operations
    // still reach the service.
    AnalManagerInstance instance;
    if (const GameSession* session = FindSession()) {
        instance.logger_ = session->singletons.analytics;
        instance.started_ = session->singletons.analyticsStarted;
    }
    return instance;
}

void AnalManager::Awake() {
    // A second logger while the first lives stays idle: it is not removed, it starts nothing.
    Singletons& singletons = Session().singletons;
    if (singletons.analytics) return;
    // Registered before the services start, so code they call can already find this logger through
    // Instance().
    singletons.analytics = this;
    singletons.analyticsStarted = true;
    // Forced, so a new logger fetches again even when an earlier fetch has completed.
    RemoteConfigLoader::RemoteConfigActivateFetched([] {}, true);
    InstallTrackerService::Get().Init(trackerSdkKey);
}

}  // namespace hueleaf
