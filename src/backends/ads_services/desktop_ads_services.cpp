/*
 * Builds the desktop's advert, analytics, install-tracking and remote-config backends from one
 * settings struct, then registers them with the global service holders until destruction.
 * Analytics and remote config share one HTTP client, so that is made first. Running offline
 * changes the settings handed to the backends, not which backends are made.
 */
#include "backends/ads_services/desktop_ads_services.h"

#include <filesystem>

#include "backends/analytics/analytics_log.h"
#include "backends/analytics/file_install_tracker.h"
#include "backends/assets/assets_http_client.h"
#include "backends/curl/curl_http.h"
#include "backends/remote_config/desktop_remote_config.h"
#include "platform/analytics.h"
#include "platform/install_tracker.h"
#include "platform/remote_config.h"

namespace hueleaf {

namespace {

// Without a network an ad network has nothing to fill, as a phone's has not: no advert loads.
DesktopAdSettings NetworkSettings(const DesktopAdsServicesSettings& settings) {
    // Works on a copy, so the caller's settings keep their own fill rate.
    DesktopAdSettings ads = settings.ads;
    if (settings.offline) ads.fillRate = 0.0f;
    return ads;
}

}  // namespace

DesktopAdsServices::DesktopAdsServices(const DesktopAdsServicesSettings& settings,
                                       MainThreadPoster postToMain)
    : http_(std::make_shared<CurlHttpClient>(CurlHttpSettings{}, postToMain)),
      adNetwork_(std::make_shared<DesktopAdNetwork>(NetworkSettings(settings))) {
    // Made before analytics, whose collector settings need its install id.
    auto tracker = std::make_shared<FileInstallTracker>(settings.dataDir);
    AnalyticsLogSettings analyticsSettings;
    analyticsSettings.dataDir = settings.dataDir;
    if (!settings.offline) analyticsSettings.collector.url = settings.analyticsCollectorUrl;
    analyticsSettings.collector.authorization = settings.analyticsAuthorization;
    analyticsSettings.collector.ndjson = settings.analyticsNdjson;
    analyticsSettings.collector.installId = tracker->InstallId();
    analytics_ = std::make_shared<AnalyticsLog>(analyticsSettings, http_);

    DesktopRemoteConfigSettings configSettings;
    configSettings.dataDir = settings.dataDir;
    // Offline, a remote document is out of reach; a bundled file is not.
    const bool local = settings.remoteConfigUrl.rfind("file://", 0) == 0 ||
                       AssetsHttpClient::IsAssetUrl(settings.remoteConfigUrl);
    if (!settings.offline || local) configSettings.url = settings.remoteConfigUrl;
    std::shared_ptr<IHttpClient> configHttp = http_;
    // The wrapper also receives the shared client. The poster is moved only here, its last use;
    // http_ took a copy earlier.
    if (settings.assets)
        configHttp = std::make_shared<AssetsHttpClient>(settings.assets, http_, std::move(postToMain));

    AdService::Install(adNetwork_);
    AnalyticsService::Install(analytics_);
    InstallTrackerService::Install(tracker);
    RemoteConfigService::Install(std::make_shared<DesktopRemoteConfig>(configSettings, configHttp));
    PlatformServices::Install(std::make_shared<AlwaysAvailableServices>());
}

DesktopAdsServices::~DesktopAdsServices() {
    // The remote config's worker and the uploader stop with their objects, once uninstalled.
    AdService::Install(nullptr);
    // analytics_ still holds the log after this call. Members are destroyed in reverse order after
    // this body, so the log's reference goes before http_'s.
    AnalyticsService::Install(nullptr);
    InstallTrackerService::Install(nullptr);
    RemoteConfigService::Install(nullptr);
    PlatformServices::Install(nullptr);
}

std::string DesktopAdsServices::BundledRemoteConfigUrl(const std::string& bucketFolder) {
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::absolute(bucketFolder, ec);
    return "file://" + (folder / "remote_config.json").lexically_normal().string();
}

}  // namespace hueleaf
