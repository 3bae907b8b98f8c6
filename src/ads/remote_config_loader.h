// The remote configuration: registers the game's defaults, has the remote-config service fetch
// and activate its values, and writes them into the game (the ad controller's interstitial
// switches and interval, the bonus-offer period, the starting hint balance, the hint icon and the
// share-for-a-hint switch). It also serialises the platform services' dependency check.
//
// Only static members. The service completes on its own threads; the apply step, which writes
// game state and the preference store, is posted to the main thread (MainThread::Post) and runs
// at the start of a frame. Each callback list has its own re-entrant lock, which also guards its
// flag; the fetch path takes the fetch lock and then the check lock, never the other way round.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/remote_config.h"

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
    // Call the waiting callbacks of one list in order, then empty it (with its lock held).
    static void CallInitializedCallbacks();
    static void CallActivateFetchedCallbacks();

    // The ten keys with their defaults, in registration order.
    static ConfigDefaults Defaults();
    // A remote integer as the game reads it: optional white space, an optional sign, decimal
    // digits, within 32 bits; none otherwise.
    static std::optional<int32_t> ParseInt32(const std::string& text);

    // State (guarded by the lists' locks).
    static inline std::vector<InitializedCallback> initializedCallbacks;
    static inline std::vector<ActivateFetchCallback> activateFetchCallbacks;
    static inline DependencyStatus dependencyStatus = DependencyStatus::UnavailableOther;
    static inline bool initialized = false;
    static inline bool activateFetched = false;

    // Back to a fresh run's state (tests). Nothing may be in flight.
    static void ResetForTests();

  private:
    // The apply step, on the main thread.
    static void ApplyFetched();
    // Writes the values in their order; stops at the first that cannot be written.
    static void ApplyValues();

    static inline std::recursive_mutex initializedLock_;    // the lock of initializedCallbacks
    static inline std::recursive_mutex activateFetchLock_;  // the lock of activateFetchCallbacks
};

}  // namespace hueleaf
