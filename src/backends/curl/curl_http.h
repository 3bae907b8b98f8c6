// The libcurl HTTP client: blocking requests for worker threads, and a few workers of its own for
// PerformAsync and the downloads, whose completions are posted to the main thread.
//
//     CurlHttpClient http({}, [](std::function<void()> task) { MainThread::Post(std::move(task)); });
//     http.DownloadToFile("https://host/colorings/info.json", dataDir + "/info.json",
//                         [](bool ok) { ... main thread ... });
//
// A download is written to a file of its own beside the target (created anew, never through a
// link: "<target>.part<pid>-<n>") and renamed over the target only when it arrived whole with a
// 2xx status (for file:// URLs: when the URL names a readable file), within its size cap and
// accepted by its check; the rename replaces whatever entry has the target's name, a symbolic
// link included, and never writes through one. Otherwise the partial file is removed and the
// target left as it was. A transfer that receives nothing for `stallTimeoutSeconds` fails; a
// download that receives less than `minBytesPerSecond` over any `slowWindowSeconds` fails the
// same way, so a trickling server cannot hold a slot for ever. At most
// `maxConnectionsPerHost` transfers of this client run to one host (scheme, host and port) at
// once, the blocking ones counted. The client keeps the connections its transfers leave open
// (with their transfer handles) and gives them to the next transfers to that host, and shares DNS
// and TLS session caches between them: a start that fetches dozens of files opens a few
// connections, not one per file, and HTTP/2 is used where a TLS server offers it. Every transfer accepts gzip
// and deflate bodies, unpacked before they reach a cap or a file.
//
// A download may carry the validators of the file kept from before (FileDownloadRules); a 304
// answer then reports `notModified`, and the kept file stays as it is.
//
// Destroying the client aborts the transfers running now (within about a second) and waits for
// them. Queued PerformAsync and DownloadToFile requests are dropped without a call back; queued
// and aborted DownloadFileAsync requests report `canceled`.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backends/curl/worker_pool.h"
#include "platform/http.h"

namespace hueleaf {

struct CurlHttpSettings {
    int workerThreads = 4;                 // transfers run at once by PerformAsync and the downloads
    int maxConnectionsPerHost = 4;         // transfers to one host at once; 0: no cap
    long connectTimeoutMs = 10000;         // giving up on a host that does not answer, in milliseconds
    long downloadTimeoutMs = 0;            // one whole download, in milliseconds; 0: no limit
    long stallTimeoutSeconds = 30;         // a transfer that receives nothing this long fails; 0: never
    long minBytesPerSecond = 1024;         // a download slower than this over a window fails; 0: no floor
    long slowWindowSeconds = 30;           // the window of that floor, in seconds
    uint64_t maxResponseBytes = 8u << 20;  // a Perform answer's body larger than this fails; 0: no cap
    std::string userAgent = DefaultUserAgent();

    // "Hueleaf/<the build's version> (<system>)".
    static std::string DefaultUserAgent();
};

// How one download to a file ended.
struct FileDownloadResult {
    bool ok = false;           // the whole file is at the local path
    bool canceled = false;     // the client closed before it could end
    bool refused = false;      // it arrived, but too large or refused by its check
    long status = 0;           // HTTP status; 0 for file:// URLs and when none arrived
    bool answered = false;     // a status arrived (whatever it was), or the file:// URL was looked up
    std::string error;         // why it failed; empty when ok
    bool notModified = false;  // ok, answered 304 to the validators given: the kept file stays
    // The answer's validators (its ETag and Last-Modified headers), as sent; empty when absent.
    std::string etag;
    std::string lastModified;
};

// What one download must meet before its file replaces the target.
struct FileDownloadRules {
    uint64_t maxBytes = 0;  // announced (Content-Length) or received beyond this: refused; 0: no cap
    // On the worker, once the whole file is at `path` (the partial file): why it is refused, or
    // empty to accept it.
    std::function<std::string(const std::string& path)> check = {};
    // The kept file's validators, sent as If-None-Match and If-Modified-Since; empty: not sent.
    std::string ifNoneMatch = {};
    std::string ifModifiedSince = {};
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
    FileDownloadResult DownloadFile(const std::string& url, const std::string& localPath,
                                    const FileDownloadRules& rules = {});
    // The same on the client's workers; `done` runs once, on the main thread.
    void DownloadFileAsync(const std::string& url, const std::string& localPath,
                           std::function<void(const FileDownloadResult&)> done, FileDownloadRules rules = {});

    // What the per-host cap counts a URL under: "scheme://host:port" in lower case ("file://" for
    // every file URL).
    static std::string HostKey(const std::string& url);

    // Removes from `folder` the partial files ("NAME.part<pid>-<n>", NAME starting with one of
    // `prefixes`) that downloads of processes no longer running left behind: a process killed
    // mid-download cannot remove its own. Files of a live process (this one included) stay, and
    // so does anything that is not a regular file. Logs each removal; returns how many went.
    static int RemoveStalePartFiles(const std::string& folder, const std::vector<std::string>& prefixes);

  private:
    HttpResponse PerformHere(const HttpRequest& request);
    FileDownloadResult DownloadHere(const std::string& url, const std::string& localPath,
                                    const FileDownloadRules& rules);

    struct SharedCaches;

    CurlHttpSettings settings_;
    MainThreadPoster postToMain_;
    std::unique_ptr<SharedCaches> shared_;  // connections, DNS and TLS sessions of every transfer
    std::atomic<bool> closing_{false};      // set by the destructor: running transfers abort
    WorkerPool workers_;                    // last: its threads stop before the fields above go
};

}  // namespace hueleaf
