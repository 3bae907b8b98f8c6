// The browser's HTTP client behind platform/http.h: emscripten's fetch (XMLHttpRequest under it),
// so requests follow the page's rules (same origin or CORS, the browser's cache and cookies).
//
//     auto http = std::make_shared<FetchHttpClient>(postToMain);
//     http->PerformAsync(request, [](const HttpResponse& r) { ... });   // on the main thread
//
// Asynchronous calls start on the main thread and end there; Perform blocks, and serves worker
// threads only (a synchronous fetch in a web worker): on the main thread, or in a build without
// threads, it fails at once with a logged reason. Relative URLs resolve against the page.
// Downloads to a file take the cloud store's rules (a size cap, a check) and, like the desktop
// client's, replace the local file only when whole: written aside, then renamed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/http.h"

namespace hueleaf {

struct FetchDownloadRules {
    uint64_t maxBytes = 0;  // the largest body accepted; 0: no cap
    // Runs on the file written aside before it replaces the local one: why it is refused, or empty.
    std::function<std::string(const std::string& path)> check;
    std::string ifNoneMatch;  // sent as If-None-Match when not empty
    std::string ifModifiedSince;
};

struct FetchDownloadResult {
    bool ok = false;
    bool answered = false;     // a status came back
    bool refused = false;      // too large, or refused by the check
    bool notModified = false;  // a 304: the local file stays
    long status = 0;
    std::string error;
    std::string etag, lastModified;
};

class FetchHttpClient final : public IHttpClient {
  public:
    explicit FetchHttpClient(MainThreadPoster postToMain);
    ~FetchHttpClient() override;
    FetchHttpClient(const FetchHttpClient&) = delete;
    FetchHttpClient& operator=(const FetchHttpClient&) = delete;

    HttpResponse Perform(const HttpRequest& request) override;
    void PerformAsync(HttpRequest request, ResponseDone done) override;
    void DownloadToFile(const std::string& url, const std::string& localPath, DownloadDone done) override;

    using FileDone = std::function<void(const FetchDownloadResult&)>;
    // Main thread. `done` runs once on the main thread; after the client is destroyed, never.
    void DownloadFile(const std::string& url, const std::string& localPath, FetchDownloadRules rules,
                      FileDone done);

  private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

}  // namespace hueleaf
