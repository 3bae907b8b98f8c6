// The libcurl HTTP client: blocking requests for worker threads, and a few workers of its own for
// PerformAsync and DownloadToFile, whose completions are posted to the main thread.
//
//     CurlHttpClient http({}, [](std::function<void()> task) { MainThread::Post(std::move(task)); });
//     http.DownloadToFile("https://host/colorings/info.json", dataDir + "/info.json",
//                         [](bool ok) { ... main thread ... });
//
// Destroying the client waits for the transfers running now (bounded by their time limits) and
// drops the queued ones without calling them back.
#pragma once

#include <functional>
#include <string>

#include "backends/curl/worker_pool.h"
#include "platform/http.h"

namespace hueleaf {

struct CurlHttpSettings {
    int workerThreads = 4;          // transfers run at once by PerformAsync and DownloadToFile
    long connectTimeoutMs = 10000;  // giving up on a host that does not answer, in milliseconds
    long downloadTimeoutMs = 0;     // one whole download, in milliseconds; 0: no limit
    std::string userAgent = "Hueleaf/0.1";
};

class CurlHttpClient final : public IHttpClient {
  public:
    CurlHttpClient(CurlHttpSettings settings, MainThreadPoster postToMain);
    ~CurlHttpClient() override;
    CurlHttpClient(const CurlHttpClient&) = delete;
    CurlHttpClient& operator=(const CurlHttpClient&) = delete;

    HttpResponse Perform(const HttpRequest& request) override;
    void PerformAsync(HttpRequest request, ResponseDone done) override;
    void DownloadToFile(const std::string& url, const std::string& localPath, DownloadDone done) override;

    // Initialises libcurl for the process. Call once on the main thread before any thread starts;
    // later calls do nothing. The constructor calls it too.
    static void GlobalInit();

    // A blocking download to a file with the same all-or-nothing rule; any thread but the main one.
    bool DownloadToFileNow(const std::string& url, const std::string& localPath);

  private:
    CurlHttpSettings settings_;
    MainThreadPoster postToMain_;
    WorkerPool workers_;  // last: its threads stop before the fields above go
};

}  // namespace hueleaf
