#include "ads/remote_config_loader.h"

#include <charconv>

#include "ads/ads_controller.h"
#include "catalog/save_manager.h"
#include "engine/main_thread.h"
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

RemoteConfigState& RemoteConfigLoader::State() {
    return *Session().remoteConfig;
}

void RemoteConfigLoader::RemoteConfigActivateFetched(ActivateFetchCallback callback, bool forceRefresh) {
    const StatePtr state = Session().remoteConfig;
    std::lock_guard lock(state->activateFetchLock);
    if (state->activateFetched && !forceRefresh) {
        if (callback) callback();
        return;
    }
    state->activateFetchCallbacks.push_back(std::move(callback));

    // Taken here, on the caller's thread: the continuations run on the service's threads, which
    // must not read the service slot while the main thread may be replacing it.
    IRemoteConfig* config = &RemoteConfigService::Get();
    config->SetConfigSettings(ConfigSettings{5000, 0});
    ConfigDefaults defaults = Defaults();
    Initialize(state, [state, config, defaults = std::move(defaults)](DependencyStatus) {
        config->SetDefaultsAsync(defaults, [state, config] {
            config->FetchAndActivateAsync(
                [state](bool) { MainThread::Post([state] { ApplyFetched(state); }); });
        });
    });
}

void RemoteConfigLoader::Initialize(InitializedCallback callback) {
    Initialize(Session().remoteConfig, std::move(callback));
}

void RemoteConfigLoader::Initialize(const StatePtr& state, InitializedCallback callback) {
    std::lock_guard lock(state->initializedLock);
    if (state->initialized) {
        if (callback) callback(state->dependencyStatus);
        return;
    }
    state->initializedCallbacks.push_back(std::move(callback));
    PlatformServices::Get().CheckAndFixDependenciesAsync([state](DependencyStatus status) {
        std::lock_guard lock(state->initializedLock);
        state->dependencyStatus = status;
        state->initialized = true;
        CallInitializedCallbacks(*state);
    });
}

void RemoteConfigLoader::CallInitializedCallbacks() {
    CallInitializedCallbacks(State());
}

void RemoteConfigLoader::CallActivateFetchedCallbacks() {
    CallActivateFetchedCallbacks(State());
}

void RemoteConfigLoader::CallInitializedCallbacks(RemoteConfigState& state) {
    std::lock_guard lock(state.initializedLock);
    // Taken out first: a callback may append to the list (re-entering on this thread).
    std::vector<InitializedCallback> waiting;
    waiting.swap(state.initializedCallbacks);
    for (auto& callback : waiting) {
        if (callback) callback(state.dependencyStatus);
    }
}

void RemoteConfigLoader::CallActivateFetchedCallbacks(RemoteConfigState& state) {
    std::lock_guard lock(state.activateFetchLock);
    std::vector<ActivateFetchCallback> waiting;
    waiting.swap(state.activateFetchCallbacks);
    for (auto& callback : waiting) {
        if (callback) callback();
    }
}

void RemoteConfigLoader::ApplyFetched(const StatePtr& state) {
    std::lock_guard lock(state->activateFetchLock);
    state->activateFetched = true;
    CallActivateFetchedCallbacks(*state);
    Log::Info(std::string("RemoteConfig fetch status : ") +
              LastFetchStatusName(RemoteConfigService::Get().GetLastFetchStatus()));
    // A completion that outlived its session (a run that has ended) writes nothing.
    GameSession* session = FindSession();
    if (!session || session->remoteConfig != state) return;
    ApplyValues(*session);
    // Listeners hear of every apply, also of one that stopped part-way.
    session->tuning.Changed.Emit();
}

void RemoteConfigLoader::ApplyValues(GameSession& session) {
    const IRemoteConfig& config = RemoteConfigService::Get();
    auto text = [&](const char* key) { return config.GetValue(key).StringValue(); };
    auto flag = [&](const char* key) { return config.GetValue(key).BooleanValue(); };

    AdsController* ads = session.singletons.ads.get();
    if (!ads) return;
    ads->isInterstitialEnableLevelEnd = flag("interstitial_level_end");
    ads->isInterstitialEnableMainMenu = flag("interstitial_main_menu");
    ads->isInterstitialEnableLevelStart = flag("interstitial_level_start");
    GameTuning& tuning = session.tuning;
    const std::optional<int32_t> interval = ParseInt32(text("interstitial_min_interval"));
    if (!interval) return;
    ads->interstitialMINInterval = *interval;

    const std::optional<int32_t> bonus = ParseInt32(text("bonus_level_offer"));
    if (!bonus) return;
    tuning.countToBonus = *bonus;
    // A balance is a count: a negative one does not parse.
    const std::optional<int32_t> startBalance = ParseInt32(text("hint_start_balance"));
    if (!startBalance || *startBalance < 0) return;
    SaveManager::AddFirstHints(*startBalance);
    const std::optional<int32_t> icon = ParseInt32(text("hint_icon_option"));
    if (!icon) return;
    tuning.iconNum = *icon;
    tuning.sharingHint = flag("sharing_hint");
}

}  // namespace hueleaf
