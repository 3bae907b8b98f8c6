// The desktop remote-config service: fetches a JSON object of keys to string values from a URL
// (http://, https:// or file://) on its own worker thread and activates it.
//
//     {"interstitial_level_end": "true", "interstitial_min_interval": "45", ...}
//
// Numbers and booleans in the document are taken as their text; other values are ignored with a
// warning. A document that is not a JSON object fails the fetch and keeps the values activated
// earlier. Activated values are kept in "remote_config.json" in the data folder and used from the
// next start until a fetch activates new ones. A fetch within the minimum fetch interval of the
// last successful one is answered from those kept values without touching the network.
//
// Completions of SetDefaultsAsync and FetchAndActivateAsync run on the worker thread. In a build
// without threads (platform/threads.h) the worker runs its jobs inline and a fetch goes through
// the client's PerformAsync: its completion runs on the main loop.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "backends/curl/worker_pool.h"
#include "platform/http.h"
#include "platform/remote_config.h"
#include "platform/threads.h"

namespace hueleaf {

struct DesktopRemoteConfigSettings {
    std::string url;                     // the remote document; empty: every fetch fails (offline)
    std::string dataDir;                 // where activated values are kept; empty: not kept
    long defaultFetchTimeoutMs = 30000;  // the fetch time limit when the settings give 0, in milliseconds
};

class DesktopRemoteConfig final : public IRemoteConfig {
  public:
    // Reads the values kept by an earlier run. `http` performs the fetches.
    DesktopRemoteConfig(DesktopRemoteConfigSettings settings, std::shared_ptr<IHttpClient> http);
    ~DesktopRemoteConfig() override;
    DesktopRemoteConfig(const DesktopRemoteConfig&) = delete;
    DesktopRemoteConfig& operator=(const DesktopRemoteConfig&) = delete;

    void SetConfigSettings(const ConfigSettings& settings) override;
    void SetDefaultsAsync(const ConfigDefaults& defaults, Done done) override;
    void FetchAndActivateAsync(FetchDone done) override;
    ConfigValue GetValue(const std::string& key) const override;
    LastFetchStatus GetLastFetchStatus() const override;

    // Fetches that reached the network (or the file) in this run.
    int NetworkFetchCount() const;
    const std::string& StorePath() const { return storePath_; }

    // Parses a remote document into key/value texts; false (with `error` set) when it is not a
    // JSON object.
    static bool ParseDocument(const std::string& text, std::map<std::string, std::string>& values,
                              std::string& error);

  private:
    void FetchNow(const FetchDone& done);
    // Activates the document `response` carries (none: the fetch failed with `error`).
    void FinishFetch(const std::string& url, const HttpResponse* response, std::string error,
                     const FetchDone& done);
    void LoadStore();
    void SaveStore(const std::map<std::string, std::string>& values, int64_t fetchedAtMs);

    DesktopRemoteConfigSettings settings_;
    std::shared_ptr<IHttpClient> http_;
    std::string storePath_;

    mutable std::mutex mutex_;  // guards the values, the settings and the status below
    ConfigSettings configSettings_;
    std::map<std::string, std::string> defaults_;
    std::map<std::string, std::string> activated_;
    int64_t lastSuccessMs_ = 0;  // wall clock of the last successful fetch, kept with the values; 0: none
    LastFetchStatus status_ = LastFetchStatus::Pending;
    int networkFetches_ = 0;
    // Held while the object lives: an asynchronous answer arriving after it is dropped.
    std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);

    WorkerPool worker_{1};  // last: its thread stops before the fields above go
};

}  // namespace hueleaf
