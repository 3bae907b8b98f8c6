/*
 * Fetches a JSON document of settings, keeps it on disk and answers lookups from memory. Fetches
 * and new defaults are posted to the worker, and FetchNow hands its result to FinishFetch, which
 * saves the values and then activates them. Lookups can come from other threads meanwhile, so the
 * shared values, status and counters are used under mutex_ once the constructor is done. Network
 * calls, file writes and callbacks run with the mutex released.
 */
#include "backends/remote_config/desktop_remote_config.h"

#include <chrono>
#include <nlohmann/json.hpp>

#include "platform/files.h"
#include "platform/log.h"

namespace hueleaf {

namespace {

// Uses the wall clock, not a steady one, because the time is stored and compared again in a later
// run.
int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

DesktopRemoteConfig::DesktopRemoteConfig(DesktopRemoteConfigSettings settings,
                                         std::shared_ptr<IHttpClient> http)
    : settings_(std::move(settings)), http_(std::move(http)) {
    // An empty dataDir leaves storePath_ empty, which turns both LoadStore and SaveStore into
    // no-ops.
    if (!settings_.dataDir.empty()) storePath_ = settings_.dataDir + "/remote_config.json";
    // No lock is needed here: no job has been posted yet, so no other thread uses the fields.
    LoadStore();
}

DesktopRemoteConfig::~DesktopRemoteConfig() = default;

// Turns {"a": 45, "b": true, "c": null} into "45" for a and "true" for b, and skips c with a
// warning. `values` is cleared only after the document proves to be an object, so a failed parse
// leaves it as it was.
bool DesktopRemoteConfig::ParseDocument(const std::string& text, std::map<std::string, std::string>& values,
                                        std::string& error) {
    // The false turns exceptions off: broken text gives a discarded value, tested next.
    const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded()) {
        error = "not valid JSON";
        return false;
    }
    if (!document.is_object()) {
        error = "not a JSON object";
        return false;
    }
    values.clear();
    for (const auto& [key, value] : document.items()) {
        if (value.is_string()) {
            values[key] = value.get<std::string>();
        } else if (value.is_number() || value.is_boolean()) {
            values[key] = value.dump();
        } else {
            Log::Warning("Remote config: ignoring \"" + key + "\": not a text, number or boolean");
        }
    }
    return true;
}

void DesktopRemoteConfig::LoadStore() {
    if (storePath_.empty()) return;
    // Missing: nothing kept yet. A symlink, FIFO or folder in its place is logged and read as
    // nothing (never followed nor waited on); the next fetch replaces it with a file.
    const std::optional<std::string> text = Files::ReadText(storePath_, {.followLinks = false});
    if (!text) return;
    const nlohmann::json stored = nlohmann::json::parse(*text, nullptr, false);
    std::map<std::string, std::string> values;
    std::string error;
    // The order of the tests matters: reading a missing key of a const JSON object with [] is
    // undefined, so contains() must come first.
    if (!stored.is_object() || !stored.contains("values") ||
        !ParseDocument(stored["values"].dump(), values, error)) {
        Log::Warning("Remote config: ignoring the broken kept values in " + storePath_);
        return;
    }
    activated_ = std::move(values);
    const auto fetchedAt = stored.find("fetchedAtMs");
    // A missing or non-integer time becomes 0, meaning no earlier fetch. The kept values are still
    // used, but the next fetch is not held back by the interval.
    lastSuccessMs_ =
        fetchedAt != stored.end() && fetchedAt->is_number_integer() ? fetchedAt->get<int64_t>() : 0;
}

void DesktopRemoteConfig::SaveStore(const std::map<std::string, std::string>& values, int64_t fetchedAtMs) {
    if (storePath_.empty()) return;
    nlohmann::json stored;
    stored["fetchedAtMs"] = fetchedAtMs;
    stored["values"] = values;
    // The replace handler swaps invalid UTF-8 for a replacement character, where the default would
    // throw. A failed write is only logged, and the caller still activates the values for this
    // run.
    if (!Files::WriteAtomic(storePath_,
                            stored.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n"))
        Log::Error("Remote config: the fetched values are not kept for the next run");
}

void DesktopRemoteConfig::SetConfigSettings(const ConfigSettings& settings) {
    std::lock_guard lock(mutex_);
    configSettings_ = settings;
}

void DesktopRemoteConfig::SetDefaultsAsync(const ConfigDefaults& defaults, Done done) {
    std::map<std::string, std::string> texts;
    // Converted on the caller's thread, so the job does not refer to `defaults` after this method
    // has returned.
    for (const auto& [key, value] : defaults) texts[key] = ConfigDefaultText(value);
    worker_.Post([this, texts = std::move(texts), done = std::move(done)]() mutable {
        {
            std::lock_guard lock(mutex_);
            // The new set replaces the old one as a whole; keys missing from it lose their
            // default.
            defaults_ = std::move(texts);
        }
        if (done) done();
    });
}

void DesktopRemoteConfig::FetchAndActivateAsync(FetchDone done) {
    worker_.Post([this, done = std::move(done)] { FetchNow(done); });
}

void DesktopRemoteConfig::FetchNow(const FetchDone& done) {
    HttpRequest request;
    request.url = settings_.url;
    bool throttled = false;
    {
        std::lock_guard lock(mutex_);
        // With the last success at 1,000,000 ms, an interval of 60,000 and a clock of 1,030,000,
        // 30,000 ms have passed and the fetch is throttled. If the clock was set back the
        // difference is negative, and the fetch goes ahead rather than waiting for the clock to
        // catch up.
        const int64_t sinceLast = NowMs() - lastSuccessMs_;
        throttled = lastSuccessMs_ != 0 && sinceLast >= 0 &&
                    static_cast<uint64_t>(sinceLast) < configSettings_.minimumFetchIntervalInMilliseconds;
        if (throttled) {
            // Within the minimum interval: the kept values stand, nothing new is activated.
            status_ = LastFetchStatus::Success;
        } else {
            request.timeoutMs = configSettings_.fetchTimeoutInMilliseconds > 0
                                    ? static_cast<long>(configSettings_.fetchTimeoutInMilliseconds)
                                    : settings_.defaultFetchTimeoutMs;
            ++networkFetches_;
        }
    }
    if (throttled) {
        if (done) done(false);
        return;
    }

    // With no response to hand over, FinishFetch gets a null pointer and uses the error text given
    // here.
    if (request.url.empty() || !http_) {
        FinishFetch(request.url, nullptr, request.url.empty() ? "no remote config URL set" : "no HTTP client",
                    done);
        return;
    }
    if constexpr (!kThreadsAvailable) {
        // No worker to wait on: the request ends on the main loop, which finishes the fetch.
        std::weak_ptr<const int> alive = alive_;
        // Copied first because the request is moved into the call, while the callback still needs
        // the URL for its log line.
        const std::string url = request.url;
        http_->PerformAsync(std::move(request), [this, alive, url, done](const HttpResponse& response) {
            if (alive.lock()) FinishFetch(url, &response, std::string(), done);
        });
        return;
    }
    // Blocks the worker until the answer is in. The mutex is not held, so GetValue does not wait
    // for the network.
    const HttpResponse response = http_->Perform(request);
    FinishFetch(request.url, &response, std::string(), done);
}

// Common end of the threaded, threadless and unsent paths. A failure changes only the status: the
// active values and the time of the last success stay, so a retry is not throttled on account of
// the failed attempt.
void DesktopRemoteConfig::FinishFetch(const std::string& url, const HttpResponse* response, std::string error,
                                      const FetchDone& done) {
    std::map<std::string, std::string> values;
    bool fetched = false;
    if (response) {
        if (!response->ok) {
            error = response->error;
        } else {
            fetched = ParseDocument(response->body, values, error);
        }
    }

    if (!fetched) {
        Log::Warning("Remote config fetch from " + RedactUrl(url) + " failed: " + error);
        {
            std::lock_guard lock(mutex_);
            status_ = LastFetchStatus::Failure;
        }
        if (done) done(false);
        return;
    }
    const int64_t now = NowMs();
    // Saved before taking the lock, so lookups do not wait for the disk.
    SaveStore(values, now);
    {
        std::lock_guard lock(mutex_);
        activated_ = std::move(values);
        lastSuccessMs_ = now;
        status_ = LastFetchStatus::Success;
    }
    // Called after the lock is released, since a callback that reads a value would otherwise
    // deadlock on the non-recursive mutex.
    if (done) done(true);
}

// Fetched values win over defaults, and a key found in neither gives a default-constructed
// ConfigValue. The text is copied under the lock, so a later activation cannot change it for the
// caller.
ConfigValue DesktopRemoteConfig::GetValue(const std::string& key) const {
    std::lock_guard lock(mutex_);
    if (auto it = activated_.find(key); it != activated_.end())
        return {it->second, ConfigValueSource::Remote};
    if (auto it = defaults_.find(key); it != defaults_.end()) return {it->second, ConfigValueSource::Default};
    return {};
}

LastFetchStatus DesktopRemoteConfig::GetLastFetchStatus() const {
    std::lock_guard lock(mutex_);
    return status_;
}

int DesktopRemoteConfig::NetworkFetchCount() const {
    std::lock_guard lock(mutex_);
    return networkFetches_;
}

}  // namespace hueleaf
