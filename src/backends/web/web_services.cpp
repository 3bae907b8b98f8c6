/*
 * Builds the browser's ad, analytics, install tracking and remote config services from one
 * settings object and installs them in the global service slots, which the destructor empties
 * again. Analytics and remote config are given the same HTTP client, so their completions go
 * through one poster.
 */
#include "backends/web/web_services.h"

#include <cstdio>

#include "backends/analytics/analytics_log.h"
#include "backends/analytics/file_install_tracker.h"
#include "backends/remote_config/desktop_remote_config.h"
#include "backends/web/fetch_http.h"
#include "platform/analytics.h"
#include "platform/install_tracker.h"
#include "platform/remote_config.h"

namespace hueleaf {

WebServices::WebServices(const WebServicesSettings& settings, MainThreadPoster postToMain)
    : http_(std::make_shared<FetchHttpClient>(std::move(postToMain))),
      adNetwork_(std::make_shared<DesktopAdNetwork>(settings.ads)) {
    // Made before the analytics settings, which need its install id.
    auto tracker = std::make_shared<FileInstallTracker>(settings.dataDir);
    AnalyticsLogSettings analyticsSettings;
    analyticsSettings.dataDir = settings.dataDir;
    analyticsSettings.collector.url = settings.analyticsCollectorUrl;
    analyticsSettings.collector.installId = tracker->InstallId();
    analyticsSettings.collector.platform = "web";
    // One console line each (stdout is the console's log level in the browser).
    analyticsSettings.echo = [](const std::string& json) {
        std::printf("analytics %s\n", json.c_str());
        // Pushes the line out at once, even where stdout is buffered.
        std::fflush(stdout);
    };
    analytics_ = std::make_shared<AnalyticsLog>(analyticsSettings, http_);

    DesktopRemoteConfigSettings configSettings;
    configSettings.dataDir = settings.dataDir;
    configSettings.url = settings.remoteConfigUrl;

    AdService::Install(adNetwork_);
    AnalyticsService::Install(analytics_);
    InstallTrackerService::Install(tracker);
    RemoteConfigService::Install(std::make_shared<DesktopRemoteConfig>(configSettings, http_));
    PlatformServices::Install(std::make_shared<AlwaysAvailableServices>());
}

// The slots are emptied before the members are released. This happens whoever filled them last, so
// two instances must not overlap: destroying one would also clear the other's services.
WebServices::~WebServices() {
    AdService::Install(nullptr);
    AnalyticsService::Install(nullptr);
    InstallTrackerService::Install(nullptr);
    RemoteConfigService::Install(nullptr);
    PlatformServices::Install(nullptr);
}

}  // namespace hueleaf
