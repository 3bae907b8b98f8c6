// The remote-config service and the platform services' dependency check.
//
// The service holds three layers of values per key: the defaults the game registers, the values
// activated from the last successful fetch (kept across runs), and nothing else: GetValue answers
// the activated value when there is one, else the default, else an empty static value.
//
// Completions run on whatever thread the service finishes on (the desktop backend: its worker
// thread), never inside the call that started them unless the service says so. Every operation may
// be called from any thread.
#pragma once

#include <cctype>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/service_slot.h"

namespace hueleaf {

enum class DependencyStatus {
    Available,
    UnavailableDisabled,
    UnavailableInvalid,
    UnavailableMissing,
    UnavailableUpdateRequired,
    UnavailableOther,
};

inline const char* DependencyStatusName(DependencyStatus status) {
    switch (status) {
        case DependencyStatus::Available:
            return "Available";
        case DependencyStatus::UnavailableDisabled:
            return "UnavailableDisabled";
        case DependencyStatus::UnavailableInvalid:
            return "UnavailableInvalid";
        case DependencyStatus::UnavailableMissing:
            return "UnavailableMissing";
        case DependencyStatus::UnavailableUpdateRequired:
            return "UnavailableUpdateRequired";
        case DependencyStatus::UnavailableOther:
            return "UnavailableOther";
    }
    return "UnavailableOther";
}

enum class LastFetchStatus {
    Success,  // the last fetch got a document, or was answered from the kept values within the
              // minimum fetch interval
    Failure,  // the last fetch failed (network, HTTP error, bad document)
    Pending,  // no fetch has finished in this run
};

inline const char* LastFetchStatusName(LastFetchStatus status) {
    switch (status) {
        case LastFetchStatus::Success:
            return "Success";
        case LastFetchStatus::Failure:
            return "Failure";
        case LastFetchStatus::Pending:
            return "Pending";
    }
    return "Pending";
}

enum class ConfigValueSource { Static, Default, Remote };

// One key's value as the service holds it: always a text underneath.
struct ConfigValue {
    std::string text;
    ConfigValueSource source = ConfigValueSource::Static;

    const std::string& StringValue() const { return text; }
    // The service's boolean reading: true for "true", "1", "yes" or "on" in any letter case, with
    // surrounding white space ignored; every other text (including "") reads false.
    bool BooleanValue() const {
        size_t begin = text.find_first_not_of(" \t\r\n");
        if (begin == std::string::npos) return false;
        size_t end = text.find_last_not_of(" \t\r\n");
        std::string word = text.substr(begin, end - begin + 1);
        for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return word == "true" || word == "1" || word == "yes" || word == "on";
    }
};

// A default for one key: a text or an integer (stored by the service as its decimal text).
using ConfigDefault = std::variant<std::string, int64_t>;
using ConfigDefaults = std::vector<std::pair<std::string, ConfigDefault>>;

// The text a default is held as: the text itself, or the integer in decimal.
inline std::string ConfigDefaultText(const ConfigDefault& value) {
    if (const auto* number = std::get_if<int64_t>(&value)) return std::to_string(*number);
    return std::get<std::string>(value);
}

struct ConfigSettings {
    uint64_t minimumFetchIntervalInMilliseconds = 43200000;  // a fetch sooner than this after the last
                                                             // successful one is answered from the cache
    uint64_t fetchTimeoutInMilliseconds = 0;  // one fetch's time limit; 0: the service's own limit
};

class IRemoteConfig {
  public:
    using Done = std::function<void()>;
    // true when a fetched document was activated (new values or the same ones).
    using FetchDone = std::function<void(bool activated)>;

    virtual ~IRemoteConfig() = default;

    // Takes effect for the next fetch; nothing to wait for.
    virtual void SetConfigSettings(const ConfigSettings& settings) = 0;
    // Replaces the registered defaults; `done` runs when they are in place.
    virtual void SetDefaultsAsync(const ConfigDefaults& defaults, Done done) = 0;
    // Fetches the remote document (or reuses the last one within the minimum fetch interval) and
    // activates it; `done` runs once, whatever the outcome.
    virtual void FetchAndActivateAsync(FetchDone done) = 0;
    virtual ConfigValue GetValue(const std::string& key) const = 0;
    virtual LastFetchStatus GetLastFetchStatus() const = 0;
};

class IPlatformServices {
  public:
    virtual ~IPlatformServices() = default;
    // Checks (and where possible repairs) what the services need; `done` runs once with the result.
    virtual void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) = 0;
};

// No remote document: every fetch fails at once, values are the defaults.
// Completions run inside the call.
class OfflineRemoteConfig final : public IRemoteConfig {
  public:
    void SetConfigSettings(const ConfigSettings&) override {}
    void SetDefaultsAsync(const ConfigDefaults& defaults, Done done) override {
        {
            std::lock_guard lock(mutex_);
            defaults_ = defaults;
        }
        if (done) done();
    }
    void FetchAndActivateAsync(FetchDone done) override {
        {
            std::lock_guard lock(mutex_);
            status_ = LastFetchStatus::Failure;
        }
        if (done) done(false);
    }
    ConfigValue GetValue(const std::string& key) const override {
        std::lock_guard lock(mutex_);
        for (const auto& [name, value] : defaults_) {
            if (name == key) return {ConfigDefaultText(value), ConfigValueSource::Default};
        }
        return {};
    }
    LastFetchStatus GetLastFetchStatus() const override {
        std::lock_guard lock(mutex_);
        return status_;
    }

  private:
    mutable std::mutex mutex_;
    ConfigDefaults defaults_;
    LastFetchStatus status_ = LastFetchStatus::Pending;
};

class AlwaysAvailableServices final : public IPlatformServices {
  public:
    void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) override {
        done(DependencyStatus::Available);
    }
};

// The installed services: offline config and an always-available check until others are installed.
class RemoteConfigService : public ServiceSlot<IRemoteConfig, OfflineRemoteConfig> {};
class PlatformServices : public ServiceSlot<IPlatformServices, AlwaysAvailableServices> {};

}  // namespace hueleaf
