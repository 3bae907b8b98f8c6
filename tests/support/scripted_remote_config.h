// Headless remote config and dependency check for tests. Completions run inside the call, or, in
// held mode, wait until the test runs them with RunHeld() (from any thread, like a real service's
// worker).
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/remote_config.h"

namespace hueleaf {

// Runs completions at once or keeps them for RunHeld().
class HeldCompletions {
  public:
    bool hold = false;  // keep completions until RunHeld()

    void Complete(std::function<void()> completion) {
        {
            std::lock_guard lock(mutex_);
            if (hold) {
                held_.push_back(std::move(completion));
                return;
            }
        }
        completion();
    }
    // Runs the completions kept so far, in order (and those they cause, while holding stays on, next time).
    int RunHeld() {
        std::vector<std::function<void()>> now;
        {
            std::lock_guard lock(mutex_);
            now.swap(held_);
        }
        for (auto& completion : now) completion();
        return static_cast<int>(now.size());
    }
    size_t HeldCount() const {
        std::lock_guard lock(mutex_);
        return held_.size();
    }

  private:
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> held_;
};

class ScriptedRemoteConfig final : public IRemoteConfig {
  public:
    // What the next fetches find: on success these values are activated.
    std::map<std::string, std::string> remoteValues;
    bool fetchSucceeds = true;
    HeldCompletions completions;

    void SetConfigSettings(const ConfigSettings& s) override {
        std::lock_guard lock(mutex_);
        settings = s;
    }
    void SetDefaultsAsync(const ConfigDefaults& d, Done done) override {
        {
            std::lock_guard lock(mutex_);
            defaults = d;
            ++setDefaultsCount;
        }
        completions.Complete([done] {
            if (done) done();
        });
    }
    void FetchAndActivateAsync(FetchDone done) override {
        {
            std::lock_guard lock(mutex_);
            ++fetchCount;
        }
        completions.Complete([this, done] {
            bool ok;
            {
                std::lock_guard lock(mutex_);
                ok = fetchSucceeds;
                status_ = ok ? LastFetchStatus::Success : LastFetchStatus::Failure;
                if (ok) activated_ = remoteValues;
            }
            if (done) done(ok);
        });
    }
    ConfigValue GetValue(const std::string& key) const override {
        std::lock_guard lock(mutex_);
        if (auto it = activated_.find(key); it != activated_.end())
            return {it->second, ConfigValueSource::Remote};
        for (const auto& [name, value] : defaults) {
            if (name == key) return {ConfigDefaultText(value), ConfigValueSource::Default};
        }
        return {};
    }
    LastFetchStatus GetLastFetchStatus() const override {
        std::lock_guard lock(mutex_);
        return status_;
    }

    // What the loader handed over, for tests to read.
    ConfigSettings settings;
    ConfigDefaults defaults;
    int setDefaultsCount = 0;
    int fetchCount = 0;

  private:
    mutable std::mutex mutex_;
    std::map<std::string, std::string> activated_;
    LastFetchStatus status_ = LastFetchStatus::Pending;
};

class ScriptedPlatformServices final : public IPlatformServices {
  public:
    DependencyStatus status = DependencyStatus::Available;
    HeldCompletions completions;
    int checkCount = 0;

    void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) override {
        ++checkCount;
        completions.Complete([this, done] { done(status); });
    }
};

}  // namespace hueleaf
