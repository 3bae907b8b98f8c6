// The analytics logger: the game's single door to the analytics service. When it is created it
// also starts the remote configuration and the install tracker.
//
//     AnalManager::Instance()->LogLevelEnd(item.id, category, "Win");
//     AnalManager::Instance()->LogEvent("Hint_Use", {{"HintBalance", int64_t{count}}});
//
// `Instance()` keeps delivering after the logger's scene is gone: the logging operations only
// forward to the analytics service, so it reaches them through AnalyticsEvents, which is no scene
// object, never through the (possibly destroyed) component. Which logger started is kept in the
// session. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "engine/handle.h"
#include "engine/object.h"
#include "platform/analytics.h"
#include "session/game_session.h"

namespace hueleaf {

// The logging operations, as the game calls them.
class AnalyticsEvents {
  public:
    // Forwards both, unchanged, to the analytics service.
    void LogEvent(const std::string& eventName, const AnalyticsParameters& parameters) const;
    // "Level_Start": "Number", "State", "Category", "HintBalance" (an integer), in this order.
    void LogLevelStart(const std::string& number, const std::string& category, const std::string& state,
                       int32_t hintBalance) const;
    // "Level_End": "Number", "Category", "State", in this order.
    void LogLevelEnd(const std::string& number, const std::string& category, const std::string& state) const;
    // "Ads_Shown": "Type", "Placement", "State", in this order.
    void LogAdsShown(const std::string& type, const std::string& placement, const std::string& state) const;
    // "IDFAPermission": "State".
    void LogIdfaStatus(const std::string& status) const;
};

class AnalManager;

// What AnalManager::Instance() gives: the door to the logging operations, valid for the whole run.
class AnalManagerInstance {
  public:
    const AnalyticsEvents* operator->() const { return &events_; }
    // A logger has started in this run.
    explicit operator bool() const { return started_; }
    // The logger itself while it lives, else null.
    AnalManager* live() const { return logger_.get(); }

  private:
    friend class AnalManager;
    Handle<AnalManager> logger_;
    bool started_ = false;
    AnalyticsEvents events_;
};

class AnalManager : public Component, public AnalyticsEvents {
  public:
    // The logger that started. Reads true once one has started, and keeps forwarding events
    // after that logger's scene is unloaded.
    static AnalManagerInstance Instance();

    // The install tracker's SDK key, 20 decimal digits; the scene sets it from the app's settings.
    std::string trackerSdkKey = "00000000000000000000";

    void Awake() override;
};

// Three component types with no fields and no behaviour of their own.
class AdsManager : public Component {};
class IDFAManager : public Component {};
class Screenshot : public Component {};

}  // namespace hueleaf
