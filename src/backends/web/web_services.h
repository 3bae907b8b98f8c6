// The browser's ad, analytics, install-tracker and remote-config services, made and installed in
// one place for src/app, as DesktopAdsServices does on the desktop but over the fetch client:
//
//     WebServices services(settings, poster);
//     OverlayWindow window(sdlWindow, {&services.AdNetwork()});
//
// The adverts are the desktop ad network's, drawn by the game; every analytics event is also
// written to the console as one line, "analytics " and its JSON object, for the page's tests and
// for anyone watching the browser's console. Destroying the object puts the do-nothing services
// back.
#pragma once

#include <memory>
#include <string>

#include "backends/desktop_ads/desktop_ad_network.h"
#include "platform/http.h"

namespace hueleaf {

class AnalyticsLog;

struct WebServicesSettings {
    std::string dataDir;                // analytics.jsonl, install.json, remote_config.json
    std::string remoteConfigUrl;        // the remote config document (the bundled one beside the page)
    std::string analyticsCollectorUrl;  // batches are posted here; empty: the log file only
    DesktopAdSettings ads;              // fill rate, load delay, countdowns
};

class WebServices {
  public:
    WebServices(const WebServicesSettings& settings, MainThreadPoster postToMain);
    ~WebServices();
    WebServices(const WebServices&) = delete;
    WebServices& operator=(const WebServices&) = delete;

    DesktopAdNetwork& AdNetwork() const { return *adNetwork_; }

  private:
    std::shared_ptr<IHttpClient> http_;
    std::shared_ptr<DesktopAdNetwork> adNetwork_;
    std::shared_ptr<AnalyticsLog> analytics_;
};

}  // namespace hueleaf
