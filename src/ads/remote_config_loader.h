// The remote configuration: registers the game's defaults, has the remote-config service fetch
// and activate its values, and writes them into the game (the ad controller's interstitial
// switches and interval, the bonus-offer period, the starting hint balance, the hint icon and the
// share-for-a-hint switch). It also serialises the platform services' dependency check.
//
// Only static operations; its state (the two callback lists, their flags and locks) is the game
// session's RemoteConfigState, shared with the service's completions. The service completes on
// its own threads; the apply step, which writes game state and the preference store, is posted
// to the main thread (MainThread::Post) and runs at the start of a frame. Each callback list has
// its own lock, which also guards its flag; a lock is held only to read or change its list and
// flag, never while a callback, a service call or a signal runs, so a callback may call back into
// the loader (or wait for a thread that does) from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/remote_config.h"
#include "session/game_session.h"

namespace hueleaf {

class RemoteConfigLoader {
  public:
    using InitializedCallback = std::function<void(DependencyStatus)>;
    using ActivateFetchCallback = std::function<void()>;

    // Has the values fetched and activated, calls `callback` once that is done, then applies
    // them (on the main thread). With `forceRefresh` false after a completed fetch, only calls
    // `callback`, at once.
    static void RemoteConfigActivateFetched(ActivateFetchCallback callback, bool forceRefresh);
    // Runs the dependency check once and calls `callback(dependencyStatus)` when it is known; at
    // once when it already is.
    static void Initialize(InitializedCallback callback);
    // Call the waiting callbacks of one list in order, taken out of it first (the lock is
    // released before the first one runs).
    static void CallInitializedCallbacks();
    static void CallActivateFetchedCallbacks();

    // "hint_start_balance" when the service holds no usable value.
    static constexpr int32_t kDefaultHintStartBalance = 2;

    // The ten keys with their defaults, in registration order.
    static ConfigDefaults Defaults();
    // A remote integer as the game reads it: optional white space, an optional sign, decimal
    // digits, within 32 bits; none otherwise.
    static std::optional<int32_t> ParseInt32(const std::string& text);
    // A remote switch: what the service reads as true (ConfigValue::BooleanValue) is true;
    // "false", "0", "no" or "off" (any letter case, white space around) is false; none otherwise.
    static std::optional<bool> ParseFlag(const std::string& text);

    // The running session's state (tests read its flags).
    static RemoteConfigState& State();

  private:
    using StatePtr = std::shared_ptr<RemoteConfigState>;
    static void Initialize(const StatePtr& state, InitializedCallback callback);
    static void CallInitializedCallbacks(RemoteConfigState& state);
    static void CallActivateFetchedCallbacks(RemoteConfigState& state);
    // The apply step, on the main thread.
    static void ApplyFetched(const StatePtr& state);
    // Writes the values in their order into the session and the ad controller. A value that
    // cannot be used (not a switch, not a whole number from 0 up) is logged with its key and
    // leaves its target as it was; a bad starting balance grants the default, one over
    // SaveManager::kMaxHintStartBalance the cap. Every later value is still written, and without
    // an ad controller only its four values are skipped.
    static void ApplyValues(GameSession& session);
};

}  // namespace hueleaf
