// An HTTP client that also reads the game's assets: a URL "assets:NAME" is answered from the
// assets (platform/assets.h) with the file NAME, as a file:// URL is answered from a file; any
// other URL goes to the client it wraps. The bundled remote configuration is read through it, so
// a platform whose assets are no files of their own (an Android package's) serves it too.
//
//     auto http = std::make_shared<AssetsHttpClient>(assets, curl, postToMain);
//     http->Perform({.url = "assets:bucket/remote_config.json"});
#pragma once

#include <memory>
#include <string>

#include "platform/assets.h"
#include "platform/http.h"

namespace hueleaf {

class AssetsHttpClient final : public IHttpClient {
  public:
    static constexpr const char* kScheme = "assets:";
    // The most bytes an asset read as an answer may have, as the HTTP client caps bodies.
    static constexpr uint64_t kMaxBytes = 16u << 20;

    AssetsHttpClient(std::shared_ptr<const IAssets> assets, std::shared_ptr<IHttpClient> network,
                     MainThreadPoster postToMain);

    static bool IsAssetUrl(const std::string& url) { return url.rfind(kScheme, 0) == 0; }

    HttpResponse Perform(const HttpRequest& request) override;
    void PerformAsync(HttpRequest request, ResponseDone done) override;
    void DownloadToFile(const std::string& url, const std::string& localPath, DownloadDone done) override;

  private:
    HttpResponse Answer(const std::string& url) const;

    std::shared_ptr<const IAssets> assets_;
    std::shared_ptr<IHttpClient> network_;
    MainThreadPoster postToMain_;
};

}  // namespace hueleaf
