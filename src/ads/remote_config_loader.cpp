/*
 * Fetches the remote configuration and writes it into the running game through a chain of
 * completions: dependency check, defaults, fetch and activation, then ApplyFetched on the main
 * thread. Each completion holds a shared pointer to the session's RemoteConfigState, so the lists
 * and flags stay alive when the session ends midway. Values are read as text; ParseFlag and
 * ParseInt32 answer unusable text with an empty optional, and ApplyValues picks the fallback. The
 * waiting callbacks run before ApplyValues, so they still see the tuning from before this fetch.
 */
#include "ads/remote_config_loader.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "ads/ads_controller.h"
#include "catalog/catalog_storage.h"
#include "catalog/save_manager.h"
#include "engine/main_thread.h"
#include "platform/log.h"

namespace hueleaf {

// The switches are texts that ParseFlag can read: "false" gives false, not none. A key must be
// spelled here as ApplyValues asks for it, or it has no default to fall back on when the fetch
// brings nothing.
ConfigDefaults RemoteConfigLoader::Defaults() {
    return {
        {"interstitial_level_end", std::string("false")},
        {"interstitial_main_menu", std::string("false")},
        {"interstitial_level_start", std::string("false")},
        {"interstitial_min_interval", int64_t{20}},
        {"hint_start_balance", int64_t{kDefaultHintStartBalance}},
        {"hint_icon_option", int64_t{0}},
        {"bonus_level_offer", int64_t{0}},
        {"sharing_hint", std::string("false")},
        {"idfa_permission_ask_placement", std::string("1")},
        {"idfa_permission_ask", std::string("true")},
    };
}

// The whole trimmed text must be the number: " +7 " gives 7, while "12.5" stops at the point,
// "2147483648" overflows and a lone "+" leaves no digits, so these three give none.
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

// Calls made before the first fetch completes each start a chain of their own. The first
// ApplyFetched to run takes the whole list, so it serves the callbacks of all of them; a later one
// finds only those added since, but applies the values again.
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
    // The dependency status is ignored, so the fetch goes ahead whatever the check found. Each
    // step starts in the completion of the one before it, which has the defaults registered before
    // any value is fetched or read.
    Initialize(state, [state, config, defaults = std::move(defaults)](DependencyStatus) {
        config->SetDefaultsAsync(defaults, [state, config] {
            // The completion's bool is dropped: ApplyFetched is posted whatever the result, so the
            // waiting callbacks are still called and the values the service then holds are
            // applied.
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
        // Status and flag change under the lock that guards the list, so another caller has either
        // queued its callback before this point, and is served from the list, or finds the flag
        // set and reads a known status.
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
        // An empty callback is queued like any other and skipped here, so a caller with nothing to
        // run may pass none.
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
    // Set whatever the fetch status was: from here on only a call with forceRefresh starts another
    // fetch.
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

namespace {

// A remote text as a log line shows it: quoted, at most about 40 bytes (cut between UTF-8
// characters), control bytes as '?'.
std::string Shown(const std::string& text) {
    size_t shown = std::min<size_t>(text.size(), 40);
    // When the byte after the cut continues a character, the cut moves back to that character's
    // start. One ASCII letter followed by twenty two-byte letters is 41 bytes; byte 40 is a
    // continuation, so 39 bytes are kept. A text of 40 bytes or fewer never enters the loop.
    while (shown < text.size() && shown > 0 && (static_cast<unsigned char>(text[shown]) & 0xC0) == 0x80)
        --shown;
    std::string out = "\"";
    for (size_t i = 0; i < shown; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        out += c < 0x20 || c == 0x7f ? '?' : static_cast<char>(c);
    }
    out += shown < text.size() ? "\"..." : "\"";
    return out;
}

}  // namespace

// Three answers, so that the caller can tell a switch turned off from a text it cannot use: " Off
// " gives false, "maybe" and a blank text give none.
std::optional<bool> RemoteConfigLoader::ParseFlag(const std::string& text) {
    if (ConfigValue{text}.BooleanValue()) return true;
    const size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) return std::nullopt;
    std::string word = text.substr(begin, text.find_last_not_of(" \t\r\n") + 1 - begin);
    // The cast to unsigned char is required: std::tolower is undefined for the negative values
    // that non-ASCII bytes have where char is signed.
    for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (word == "false" || word == "0" || word == "no" || word == "off") return false;
    return std::nullopt;
}

void RemoteConfigLoader::ApplyValues(GameSession& session) {
    const IRemoteConfig& config = RemoteConfigService::Get();
    // Each value on its own: one that cannot be used is logged with its key and leaves its target
    // as it was, and the values after it are still written.
    auto ignored = [](const char* key, const std::string& text, const char* wanted, const std::string& kept) {
        Log::Warning(std::string("Remote config: ") + key + " " + Shown(text) + " is not " + wanted + "; " +
                     kept);
    };
    // `current` serves twice, as the value named in the warning and as the result when the text is
    // unusable, so assigning the result back leaves the target unchanged.
    auto flag = [&](const char* key, bool current) {
        const std::string text = config.GetValue(key).StringValue();
        const std::optional<bool> value = ParseFlag(text);
        if (!value)
            ignored(key, text, "true or false", std::string("it keeps ") + (current ? "true" : "false"));
        return value.value_or(current);
    };
    // Every integer key counts or numbers something: a whole number from 0 up.
    auto count = [&](const char* key) -> std::optional<int32_t> {
        // Logs nothing itself, which lets hint_start_balance use it with a fallback and a message
        // of its own; `number` adds the usual warning. "-1" parses but gives none.
        const std::optional<int32_t> value = ParseInt32(config.GetValue(key).StringValue());
        return value && *value >= 0 ? value : std::nullopt;
    };
    constexpr const char* kCount = "a whole number from 0 to 2147483647";
    auto number = [&](const char* key, int32_t current) {
        const std::optional<int32_t> value = count(key);
        if (!value)
            ignored(key, config.GetValue(key).StringValue(), kCount, "it keeps " + std::to_string(current));
        return value.value_or(current);
    };

    if (AdsController* ads = session.singletons.ads.get()) {
        ads->isInterstitialEnableLevelEnd = flag("interstitial_level_end", ads->isInterstitialEnableLevelEnd);
        ads->isInterstitialEnableMainMenu = flag("interstitial_main_menu", ads->isInterstitialEnableMainMenu);
        ads->isInterstitialEnableLevelStart =
            flag("interstitial_level_start", ads->isInterstitialEnableLevelStart);
        ads->interstitialMINInterval = number("interstitial_min_interval", ads->interstitialMINInterval);
    } else {
        Log::Warning(
            "Remote config: no ad controller; the interstitial switches and interstitial_min_interval are "
            "not "
            "applied");
    }

    GameTuning& tuning = session.tuning;
    tuning.countToBonus = number("bonus_level_offer", tuning.countToBonus);

    // A starting balance that cannot be used grants the default one, so that a first run still
    // starts with hints; one over the cap grants the cap.
    std::optional<int32_t> startBalance = count("hint_start_balance");
    if (!startBalance) {
        ignored("hint_start_balance", config.GetValue("hint_start_balance").StringValue(), kCount,
                "the default " + std::to_string(kDefaultHintStartBalance) + " is used");
        startBalance = kDefaultHintStartBalance;
    } else if (*startBalance > SaveManager::kMaxHintStartBalance) {
        const std::string cap = std::to_string(SaveManager::kMaxHintStartBalance);
        Log::Warning("Remote config: hint_start_balance " + std::to_string(*startBalance) + " is over " +
                     cap + "; " + cap + " is used");
        startBalance = SaveManager::kMaxHintStartBalance;
    }
    // The balance passed on is a usable remote value, the cap or the default: "5" passes as 5 if
    // the cap allows it, "-1" becomes 2.
    SaveManager::AddFirstHints(Storage(), *startBalance);

    tuning.iconNum = number("hint_icon_option", tuning.iconNum);
    tuning.sharingHint = flag("sharing_hint", tuning.sharingHint);
}

}  // namespace hueleaf
