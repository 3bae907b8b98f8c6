// A small HTTP(S) client: blocking requests for worker threads, and downloads of a URL to a local
// file that report one boolean on the main thread. The libcurl backend is CurlHttpClient
// (src/backends/curl/curl_http.h); file:// URLs work too.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace hueleaf {

// Hands a task to the main thread (the engine's main-thread queue, drained once per frame).
using MainThreadPoster = std::function<void(std::function<void()>)>;

struct HttpRequest {
    std::string method = "GET";  // "GET" or "POST"
    std::string url;             // http://, https:// or file://
    std::string body;            // sent with POST
    std::vector<std::pair<std::string, std::string>> headers;
    long timeoutMs = 30000;  // whole transfer; 0: no limit
};

struct HttpResponse {
    bool ok = false;  // a 2xx answer (or a readable file) arrived whole
    long status = 0;  // HTTP status; 0 when none arrived
    std::string body;
    std::string error;  // why it failed; empty when ok
};

class IHttpClient {
  public:
    using DownloadDone = std::function<void(bool ok)>;
    using ResponseDone = std::function<void(const HttpResponse&)>;

    virtual ~IHttpClient() = default;

    // Blocks until the request ends. Any thread but the main one (it would stall a frame).
    virtual HttpResponse Perform(const HttpRequest& request) = 0;

    // Runs the request on the client's workers; `done` runs once, on the main thread.
    virtual void PerformAsync(HttpRequest request, ResponseDone done) = 0;

    // Downloads `url` to `localPath`: the file appears whole (written aside and renamed over the
    // old one) or not at all, and an earlier file at that path survives a failed download.
    // `done` runs once, on the main thread, true when the file is in place.
    virtual void DownloadToFile(const std::string& url, const std::string& localPath, DownloadDone done) = 0;
};

// `url` with any "user:password@" removed, for log lines.
inline std::string RedactUrl(const std::string& url) {
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos) return url;
    const size_t hostStart = scheme + 3;
    const size_t hostEnd = url.find_first_of("/?#", hostStart);
    const size_t at = url.rfind('@', hostEnd == std::string::npos ? url.size() : hostEnd);
    if (at == std::string::npos || at < hostStart) return url;
    return url.substr(0, hostStart) + url.substr(at + 1);
}

}  // namespace hueleaf
