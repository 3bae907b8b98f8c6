// The desktop ad, analytics, install-tracker and remote-config services, made and installed in one
// place for src/app:
//
//     DesktopAdsServices services(settings, poster);  // poster: posts a task to the main thread
//     OverlayWindow window(sdlWindow, {&services.AdNetwork()});        // input taken by adverts
//     OverlayRenderer renderer(glRenderer, {&services.AdNetwork()});   // banner and adverts drawn
//     Engine engine(engineSettings, &window, &renderer);
//
// While the object lives its services are the installed ones (AdService, AnalyticsService,
// InstallTrackerService, RemoteConfigService, PlatformServices); destroying it, after the engine,
// puts the do-nothing ones back. It also owns the libcurl client, which the cloud downloads may
// share through Http().
#pragma once

#include <memory>
#include <string>

#include "backends/desktop_ads/desktop_ad_network.h"
#include "platform/assets.h"
#include "platform/http.h"

namespace hueleaf {

class AnalyticsLog;

struct DesktopAdsServicesSettings {
    std::string dataDir;          // the data folder: analytics.jsonl, install.json, remote_config.json
    std::string remoteConfigUrl;  // http(s)://, file:// or assets: document; empty: none (defaults only)
    std::shared_ptr<const IAssets> assets;  // answers the assets: URLs (the bundled document); null: none
    std::string analyticsCollectorUrl;      // batches of events are posted here; empty: the log file only
    std::string analyticsAuthorization;     // sent as the collector's Authorization header; empty: none
    bool analyticsNdjson = false;           // post one event per line instead of a batch object
    bool offline = false;   // no network: remote config keeps its kept values and defaults, no advert fills
    DesktopAdSettings ads;  // fill rate, load delay, countdowns
};

class DesktopAdsServices {
  public:
    DesktopAdsServices(const DesktopAdsServicesSettings& settings, MainThreadPoster postToMain);
    ~DesktopAdsServices();
    DesktopAdsServices(const DesktopAdsServices&) = delete;
    DesktopAdsServices& operator=(const DesktopAdsServices&) = delete;

    DesktopAdNetwork& AdNetwork() const { return *adNetwork_; }
    const std::shared_ptr<IHttpClient>& Http() const { return http_; }
    AnalyticsLog& Analytics() const { return *analytics_; }

    // file:// URL of the bundled bucket's remote config, next to its "colorings/" folder.
    static std::string BundledRemoteConfigUrl(const std::string& bucketFolder);
    // The same read through the game's assets (with `assets` set).
    static constexpr const char* kBundledRemoteConfig = "assets:bucket/remote_config.json";

  private:
    std::shared_ptr<IHttpClient> http_;
    std::shared_ptr<DesktopAdNetwork> adNetwork_;
    std::shared_ptr<AnalyticsLog> analytics_;
};

}  // namespace hueleaf
