// The install tracker: attributes the app's installs; initialised with an SDK key when the
// analytics logger starts. On the desktop it records the first launch in the data folder.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "platform/service_slot.h"

namespace hueleaf {

class IInstallTracker {
  public:
    virtual ~IInstallTracker() = default;
    // Starts tracking with `sdkKey`. May be called more than once per run; later calls only
    // confirm the first.
    virtual void Init(const std::string& sdkKey) = 0;
};

class NoInstallTracker final : public IInstallTracker {
  public:
    void Init(const std::string&) override {}
};

class InstallTrackerService : public ServiceSlot<IInstallTracker, NoInstallTracker> {};

}  // namespace hueleaf
