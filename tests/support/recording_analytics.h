// Headless analytics for tests: keeps every event in memory, in order.
#pragma once

#include <string>
#include <vector>

#include "platform/analytics.h"
#include "platform/install_tracker.h"

namespace hueleaf {

struct RecordedEvent {
    std::string name;
    AnalyticsParameters parameters;
};

class RecordingAnalytics final : public IAnalytics {
  public:
    void LogEvent(const std::string& eventName, const AnalyticsParameters& parameters) override {
        events.push_back({eventName, parameters});
    }
    // How many recorded events have this name.
    int Count(const std::string& eventName) const {
        int n = 0;
        for (const RecordedEvent& e : events) n += e.name == eventName ? 1 : 0;
        return n;
    }

    std::vector<RecordedEvent> events;
};

class RecordingInstallTracker final : public IInstallTracker {
  public:
    void Init(const std::string& sdkKey) override { keys.push_back(sdkKey); }
    std::vector<std::string> keys;  // one per Init call
};

}  // namespace hueleaf
