#include "ads/remote_config_loader.h"

#include <charconv>

#include "ads/ads_controller.h"
#include "catalog/save_manager.h"
#include "coloring/main_controller.h"
#include "engine/main_thread.h"
#include "menu/menu_controller.h"
#include "platform/log.h"

namespace hueleaf {

ConfigDefaults RemoteConfigLoader::Defaults() {
    return {
        {"interstitial_level_end", std::string("false")},
        {"interstitial_main_menu", std::string("false")},
        {"interstitial_level_start", std::string("false")},
        {"interstitial_min_interval", int64_t{20}},
        {"hint_start_balance", int64_t{2}},
        {"hint_icon_option", int64_t{0}},
        {"bonus_level_offer", int64_t{0}},
        {"sharing_hint", std::string("false")},
        {"idfa_permission_ask_placement", std::string("1")},
        {"idfa_permission_ask", std::string("true")},
    };
}

std::optional<int32_t> RemoteConfigLoader::ParseInt32(const std::string& text) {
    const size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) return std::nullopt;
    const size_t end = text.find_last_not_of(" \t\r\n") + 1;
    const char* first = text.data() + begin;
    const char* last = text.data() + end;
    // from_chars takes '-' but not '+'; "+-5" is no number.
    if (*first == '+') {
        ++first;
        if (first != last && *first == '-') return std::nullopt;
    }
    int32_t value = 0;
    const auto [stop, error] = std::from_chars(first, last, value);
    if (error != std::errc() || stop != last || first == last) return std::nullopt;
    return value;
}

void RemoteConfigLoader::RemoteConfigActivateFetched(ActivateFetchCallback callback, bool forceRefresh) {
    std::lock_guard lock(activateFetchLock_);
    if (activateFetched && !forceRefresh) {
        if (callback) callback();
        return;
    }
    activateFetchCallbacks.push_back(std::move(callback));

    // Taken here, on the caller's thread: the continuations run on the service's threads, which
    // must not read the service slot while the main thread may be replacing it.
    IRemoteConfig* config = &RemoteConfigService::Get();
    config->SetConfigSettings(ConfigSettings{5000, 0});
    ConfigDefaults defaults = Defaults();
    Initialize([config, defaults = std::move(defaults)](DependencyStatus) {
        config->SetDefaultsAsync(defaults, [config] {
            config->FetchAndActivateAsync([](bool) { MainThread::Post(ApplyFetched); });
        });
    });
}

void RemoteConfigLoader::Initialize(InitializedCallback callback) {
    std::lock_guard lock(initializedLock_);
    if (initialized) {
        if (callback) callback(dependencyStatus);
        return;
    }
    initializedCallbacks.push_back(std::move(callback));
    PlatformServices::Get().CheckAndFixDependenciesAsync([](DependencyStatus status) {
        std::lock_guard lock(initializedLock_);
        dependencyStatus = status;
        initialized = true;
        CallInitializedCallbacks();
    });
}

void RemoteConfigLoader::CallInitializedCallbacks() {
    std::lock_guard lock(initializedLock_);
    // Taken out first: a callback may append to the list (re-entering on this thread).
    std::vector<InitializedCallback> waiting;
    waiting.swap(initializedCallbacks);
    for (auto& callback : waiting) {
        if (callback) callback(dependencyStatus);
    }
}

void RemoteConfigLoader::CallActivateFetchedCallbacks() {
    std::lock_guard lock(activateFetchLock_);
    std::vector<ActivateFetchCallback> waiting;
    waiting.swap(activateFetchCallbacks);
    for (auto& callback : waiting) {
        if (callback) callback();
    }
}

void RemoteConfigLoader::ApplyFetched() {
    std::lock_guard lock(activateFetchLock_);
    activateFetched = true;
    CallActivateFetchedCallbacks();
    Log::Info(std::string("RemoteConfig fetch status : ") +
              LastFetchStatusName(RemoteConfigService::Get().GetLastFetchStatus()));
    ApplyValues();
}

void RemoteConfigLoader::ApplyValues() {
    const IRemoteConfig& config = RemoteConfigService::Get();
    auto text = [&](const char* key) { return config.GetValue(key).StringValue(); };
    auto flag = [&](const char* key) { return config.GetValue(key).BooleanValue(); };

    AdsController* ads = AdsController::Instance.get();
    if (!ads) return;
    ads->isInterstitialEnableLevelEnd = flag("interstitial_level_end");
    ads->isInterstitialEnableMainMenu = flag("interstitial_main_menu");
    ads->isInterstitialEnableLevelStart = flag("interstitial_level_start");
    const std::optional<int32_t> interval = ParseInt32(text("interstitial_min_interval"));
    if (!interval) return;
    ads->interstitialMINInterval = *interval;

    const std::optional<int32_t> bonus = ParseInt32(text("bonus_level_offer"));
    if (!bonus) return;
    MenuController::countToBonus = *bonus;
    const std::optional<int32_t> startBalance = ParseInt32(text("hint_start_balance"));
    if (!startBalance) return;
    SaveManager::AddFirstHints(*startBalance);
    const std::optional<int32_t> icon = ParseInt32(text("hint_icon_option"));
    if (!icon) return;
    MainController::iconNum = *icon;
    MainController::sharingHint = flag("sharing_hint");
}

void RemoteConfigLoader::ResetForTests() {
    std::scoped_lock locks(activateFetchLock_, initializedLock_);
    initializedCallbacks.clear();
    activateFetchCallbacks.clear();
    dependencyStatus = DependencyStatus::UnavailableOther;
    initialized = false;
    activateFetched = false;
}

}  // namespace hueleaf
