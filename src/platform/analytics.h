// The analytics service: named events with an ordered list of parameters.
//
// Game code sends every event through AnalManager (src/ads/anal_manager.h), which forwards here.
// src/app installs the backend (the analytics log with its optional collector upload); tests
// install a recording one. Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/service_slot.h"

namespace hueleaf {

// One parameter: a name and a value that is a text or a 64-bit signed integer.
struct AnalyticsParameter {
    std::string name;
    std::variant<std::string, int64_t> value;

    AnalyticsParameter(std::string name_, std::string text)
        : name(std::move(name_)), value(std::move(text)) {}
    AnalyticsParameter(std::string name_, const char* text)
        : name(std::move(name_)), value(std::string(text)) {}
    AnalyticsParameter(std::string name_, int64_t number) : name(std::move(name_)), value(number) {}

    bool IsInteger() const { return std::holds_alternative<int64_t>(value); }
    bool operator==(const AnalyticsParameter&) const = default;
};

using AnalyticsParameters = std::vector<AnalyticsParameter>;

class IAnalytics {
  public:
    virtual ~IAnalytics() = default;
    // Records one event; the parameters in the order given. Never blocks on the network.
    virtual void LogEvent(const std::string& eventName, const AnalyticsParameters& parameters) = 0;
};

class NoAnalytics final : public IAnalytics {
  public:
    void LogEvent(const std::string&, const AnalyticsParameters&) override {}
};

// The installed backend; drops every event until one is installed.
class AnalyticsService : public ServiceSlot<IAnalytics, NoAnalytics> {};

}  // namespace hueleaf
