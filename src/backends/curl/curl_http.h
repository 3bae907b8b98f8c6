// The libcurl HTTP client: blocking requests for worker threads, and a few workers of its own for
// PerformAsync and the downloads, whose completions are posted to the main thread.
//
//     CurlHttpClient http({}, [](std::function<void()> task) { MainThread::Post(std::move(task)); });
//     http.DownloadToFile("https://host/colorings/info.json", dataDir + "/info.json",
//                         [](bool ok) { ... main thread ... });
//
// A download is written to a file of its own beside the target and renamed over the target only
// when it arrived whole with a 2xx status (for file:// URLs: when the URL names a readable file).
// A transfer that receives nothing for `stallTimeoutSeconds` fails. At most
// `maxConnectionsPerHost` transfers of this client run to one host (scheme, host and port) at
// once, the blocking ones counted; every transfer opens a connection of its own and closes it
// when it ends, so that is also the most connections it has open to the host.
//
// Destroying the client aborts the transfers running now (within about a second) and waits for
// them. Queued PerformAsync and DownloadToFile requests are dropped without a call back; queued
// and aborted DownloadFileAsync requests report `canceled`.
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "backends/curl/worker_pool.h"
#include "platform/http.h"

namespace hueleaf {

struct CurlHttpSettings {
    int workerThreads = 4;          // transfers run at once by PerformAsync and the downloads
    int maxConnectionsPerHost = 4;  // transfers to one host at once; 0: no cap
    long connectTimeoutMs = 10000;  // giving up on a host that does not answer, in milliseconds
    long downloadTimeoutMs = 0;     // one whole download, in milliseconds; 0: no limit
    long stallTimeoutSeconds = 30;  // a transfer that receives nothing this long fails; 0: never
    std::string userAgent = "Hueleaf/0.1";
};

// How one download to a file ended.
struct FileDownloadResult {
    bool ok = false;        // the whole file is at the local path
    bool canceled = false;  // the client closed before it could end
    long status = 0;        // HTTP status; 0 for file:// URLs and when none arrived
    bool answered = false;  // a status arrived (whatever it was), or the file:// URL was looked up
    std::string error;      // why it failed; empty when ok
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
    FileDownloadResult DownloadFile(const std::string& url, const std::string& localPath);
    // The same on the client's workers; `done` runs once, on the main thread.
    void DownloadFileAsync(const std::string& url, const std::string& localPath,
                           std::function<void(const FileDownloadResult&)> done);

    // What the per-host cap counts a URL under: "scheme://host:port" in lower case ("file://" for
    // every file URL).
    static std::string HostKey(const std::string& url);

  private:
    HttpResponse PerformHere(const HttpRequest& request);
    FileDownloadResult DownloadHere(const std::string& url, const std::string& localPath);

    CurlHttpSettings settings_;
    MainThreadPoster postToMain_;
    std::atomic<bool> closing_{false};  // set by the destructor: running transfers abort
    WorkerPool workers_;                // last: its threads stop before the fields above go
};

}  // namespace hueleaf
