/*
 * Answers "assets:" URLs from the game's assets and forwards other URLs unchanged to the wrapped
 * client. Perform and DownloadToFile both read through Answer, and PerformAsync goes through
 * Perform. The two callback methods do their reading on the calling thread and post only the
 * callback to the main thread.
 */
#include "backends/assets/assets_http_client.h"

#include <utility>

#include "platform/files.h"
#include "platform/log.h"

namespace hueleaf {

AssetsHttpClient::AssetsHttpClient(std::shared_ptr<const IAssets> assets,
                                   std::shared_ptr<IHttpClient> network, MainThreadPoster postToMain)
    : assets_(std::move(assets)), network_(std::move(network)), postToMain_(std::move(postToMain)) {}

// Expects a URL already checked with IsAssetUrl, since it cuts off the scheme's length unseen:
// "assets:bucket/a.json" reads "bucket/a.json". A failed read leaves ok unset and passes on the
// asset's error.
HttpResponse AssetsHttpClient::Answer(const std::string& url) const {
    HttpResponse response;
    const AssetBytes file =
        assets_->Read(std::string_view(url).substr(std::string_view(kScheme).size()), kMaxBytes);
    if (!file.ok()) {
        response.error = file.error;
        return response;
    }
    response.ok = true;
    response.body.assign(file.bytes.begin(), file.bytes.end());
    return response;
}

HttpResponse AssetsHttpClient::Perform(const HttpRequest& request) {
    if (!IsAssetUrl(request.url)) return network_->Perform(request);
    if (request.method != "GET") {
        HttpResponse refused;
        refused.error = "the game's files are read only: " + request.method + " " + request.url;
        return refused;
    }
    return Answer(request.url);
}

void AssetsHttpClient::PerformAsync(HttpRequest request, ResponseDone done) {
    if (!IsAssetUrl(request.url)) {
        network_->PerformAsync(std::move(request), std::move(done));
        return;
    }
    // An asset is read at once: the answer still arrives on the main thread, later, as promised.
    HttpResponse response = Perform(request);
    // The callback and the response are moved into the task, as both locals are gone when it runs.
    postToMain_([done = std::move(done), response = std::move(response)] {
        if (done) done(response);
    });
}

void AssetsHttpClient::DownloadToFile(const std::string& url, const std::string& localPath,
                                      DownloadDone done) {
    if (!IsAssetUrl(url)) {
        network_->DownloadToFile(url, localPath, std::move(done));
        return;
    }
    const HttpResponse response = Answer(url);
    bool ok = response.ok;
    if (ok) {
        // Reached only after a successful read, so a missing asset leaves an existing file at
        // localPath as it was.
        ok = Files::WriteAtomic(localPath, std::string_view(response.body));
    } else {
        Log::Warning("Download of " + url + " failed: " + response.error);
    }
    postToMain_([done = std::move(done), ok] {
        if (done) done(ok);
    });
}

}  // namespace hueleaf
